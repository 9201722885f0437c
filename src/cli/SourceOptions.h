#pragma once

#include "editor/BuildDriver.h"
#include "editor/CConfiguration.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ZentabCli {

/// The names of the source formats, lower-case, for --source.
std::vector<std::string> SourceNames();

/// Sets the source formats of settings (whose library kind is set) from --source source,
/// --ktr/--tga ktr and the configuration; false, with a message that starts with
/// "zentab <command>: ", when the options contradict each other or the library kind.
bool ChooseSourceFormats(const char* command, const std::string& source, std::optional<bool> ktr,
                         const EditorBrin::SConfiguration& configuration,
                         EditorBrin::SBuildSettings& settings, std::ostream& err);

} // namespace ZentabCli
