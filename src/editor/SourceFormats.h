#pragma once

#include <cstdint>
#include <vector>

namespace Basic {
class CCharString;
}
namespace Graphics {
class CCanvas;
enum class EPixelFormat : int32_t;
} // namespace Graphics

namespace EditorBrin {

/// Kinds of source image file; each has one entry in SourceFormats().
enum class EImageKind : uint8_t {
    Tga = 0,
    Ktr = 1,
    Png = 2,
};

/// What a reader learns about a source beyond its pixels.
struct SSourceImageInfo {
    int32_t originX = 0; ///< formats that carry an origin only
    int32_t originY = 0;
    /// The source has an alpha channel. A build of 32-bit textures keeps the colour of a
    /// source without one where the alpha byte would be, so it must not read that as alpha.
    bool hasAlpha = false;
    int32_t depth = 0;    ///< bits per pixel of the source as stored; 0 when unknown
    bool flipped = false; ///< the build shows the picture upside down against the file
};

/// Reads the source file at path into canvas in the target format; false, with reason, when
/// the file cannot be read.
using FReadSourceImage = bool (*)(const char* path, Graphics::CCanvas& canvas,
                                  Graphics::EPixelFormat format, SSourceImageInfo& info,
                                  Basic::CCharString& reason);

/// What a source's header says, read without its pixels.
struct SSourceHeader {
    int32_t width = 0;
    int32_t height = 0;
    SSourceImageInfo info; ///< as the reader would give it, the origin aside
    /// The header checks were all the reader makes, so the file reads; else only decoding
    /// the pixels tells.
    bool complete = false;
};

/// Reads only the header of the source file at path and makes the reader's checks that need
/// no pixel; false, with the reader's reason, when one fails.
using FProbeSourceImage = bool (*)(const char* path, SSourceHeader& header,
                                   Basic::CCharString& reason);

/// One kind of source image file: everything the build, the configuration and the command
/// line need to know of it.
struct SSourceFormat {
    EImageKind kind;
    const char* name;    ///< "TGA": the word of the configuration and, lower-case, of --source
    const char* pattern; ///< "*.tga": the files a build lists
    FReadSourceImage read;
    /// The file carries the image's origin; images of other formats get (0, 0).
    bool hasOrigin;
    /// The reader converts into any target format. Otherwise it always gives 16-bit
    /// A4R4G4B4, which a 32-bit build widens and a large-image library cannot take.
    bool convertsToTarget;
    /// The header reader; null when only decoding the whole file tells its size and alpha.
    FProbeSourceImage probe;

    /// ".tga": the extension the pattern matches.
    const char* Extension() const { return pattern + 1; }
};

/// Every source format, in the order of EImageKind.
const std::vector<SSourceFormat>& SourceFormats();
/// The format of kind; TGA for a kind that names none.
const SSourceFormat& SourceFormatOf(EImageKind kind);
/// The format of that name, in any case; null when none has it.
const SSourceFormat* FindSourceFormat(const char* name);
/// The format whose extension path has, in any case; null when none has it.
const SSourceFormat* FindSourceFormatOfPath(const char* path);

} // namespace EditorBrin
