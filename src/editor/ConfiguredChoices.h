#pragma once

#include "editor/BuildDriver.h"
#include "editor/CConfiguration.h"

namespace EditorBrin {

/// Gives settings the output choices of configuration (quantize, its alpha, the packer,
/// identical images packed once), so that the editor and the command line, reading the same
/// file, build the same bytes.
void TakeConfiguredChoices(const SConfiguration& configuration, SBuildSettings& settings);

} // namespace EditorBrin
