#pragma once

#include "basic/CCharString.h"
#include "editor/LibraryKind.h"
#include "editor/SourceFormats.h"
#include "graphics/Quantize.h"

#include <cstdint>

namespace EditorBrin {

/// The name of the configuration file that the editor reads from its start directory and the
/// command line from the current one.
inline constexpr const char* kConfigurationFileName = "zentab_config.txt";

/// The settings of "zentab_config.txt".
struct SConfiguration {
    Basic::CCharString outputPath; ///< where new libraries are created
    EImageKind interfaceImageKind = EImageKind::Tga;
    bool interfaceAnalyse = false;
    EImageKind largeImageKind = EImageKind::Tga; ///< of large-image builds, never KTR
    Basic::CCharString defaultPassword;          ///< for libraries of format version 1
    /// Opt-in output choices ("quantize: <rule>", "quantizealpha: true", "pack: dense",
    /// "aliasidentical: true"); readers that do not know these keys skip their words.
    Graphics::EQuantize quantize = Graphics::EQuantize::Truncate;
    bool quantizeAlpha = false;
    bool densePack = false;
    bool aliasIdentical = false;
    /// Why the file, or one of its values, was refused (naming the file, never showing a
    /// password); empty when it was read or is absent. What was refused keeps its default.
    Basic::CCharString problem;

    /// The source format of builds of a library of kind.
    EImageKind SourceKindFor(ELibraryKind kind) const {
        return kind == ELibraryKind::LargeImage ? largeImageKind : interfaceImageKind;
    }
};

/// Reads the configuration file at path. Without a file, or for keys it does not hold,
/// the defaults apply: outputPath = startDirectory, TGA sources of both kinds, no analysis, the
/// default package password. A path that is not a regular file (a directory, a FIFO, a device) is
/// refused without waiting for data, and so is a defaultpassword: longer than the library
/// can hold; both are told in problem.
SConfiguration ReadConfiguration(const char* path, const Basic::CCharString& startDirectory);

} // namespace EditorBrin
