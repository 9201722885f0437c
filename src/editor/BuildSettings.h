#pragma once

#include "basic/CCharString.h"
#include "editor/LibraryKind.h"
#include "editor/SourceFormats.h"
#include "graphics/Quantize.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace EditorBrin {

/// What a build reads and how: handed once to the texture builder, which keeps it for every
/// stage. New options go here as fields with their default, so that callers that do not know
/// them build as before.
struct SBuildSettings {
    Basic::CCharString directory; ///< searched for source files, sub-directories first
    ELibraryKind libraryKind = ELibraryKind::Interface;
    /// The format of the sources this build lists and reads. A large-image build takes only
    /// one whose reader converts into the target format; any other is refused per file.
    EImageKind sourceKind = EImageKind::Tga;
    /// The textures hold 32-bit pixels. GenerateTextures takes it from the library it fills;
    /// the texture builder and the source checks take it from here.
    bool is32Bit = false;
    bool interfaceAnalyse = false; ///< interface builds crop their images
    int threads = 0;               ///< read-stage workers; 0 = one per hardware thread
    /// Bytes of source files the read workers hold at the same time (one file is always
    /// allowed); bounds the memory of the read stage when the sources are big pictures.
    int64_t readBudget = int64_t{256} << 20;
    /// How a 16-bit build turns the 8-bit channels of sources whose reader converts into the
    /// target into its texels; 32-bit builds and KTR sources (16-bit already) are not affected.
    Graphics::EQuantize quantize = Graphics::EQuantize::Truncate;
    bool quantizeAlpha = false; ///< alpha of A4R4G4B4 follows quantize too (else it is cut)
    bool densePack = false;     ///< pack with PackTexturesDense instead of PackTextures
    /// Interface images whose cropped pixels and size are identical are packed once; the
    /// objects using them share one texture place, each keeping its own origin.
    bool aliasIdentical = false;
    /// Called with the gathered source files before anything is read or changed; false ends
    /// the build there and leaves the library as it was. Unset: the build always goes on.
    std::function<bool(const std::vector<Basic::CCharString>& files)> confirmSources;

    bool IsInterface() const { return libraryKind != ELibraryKind::LargeImage; }
    /// Whether the read stage crops: interface builds that ask for it.
    bool Analyses() const { return interfaceAnalyse && IsInterface(); }
};

} // namespace EditorBrin
