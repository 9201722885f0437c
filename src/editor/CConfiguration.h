#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace EditorBrin {

/// The settings of "zentab_config.txt".
struct SConfiguration {
    Basic::CCharString outputPath;  ///< where new libraries are created
    uint8_t interfaceImageKind = 0; ///< EImageKind
    bool interfaceAnalyse = false;
    Basic::CCharString defaultPassword; ///< for libraries of format version 1
};

/// Reads the configuration file at path. Without a file, or for keys it does not hold,
/// the defaults apply: outputPath = startDirectory, TGA sources, no analysis, the default
/// package password.
SConfiguration ReadConfiguration(const char* path, const Basic::CCharString& startDirectory);

} // namespace EditorBrin
