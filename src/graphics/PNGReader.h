#pragma once

#include "basic/CCharString.h"
#include "graphics/SourceRows.h"

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace Graphics {

class CCanvas;

/// The largest width and height of a PNG source, those a TGA source can have.
inline constexpr uint32_t kMaxPngSide = 65535;

/// Reads a PNG file into canvas, converting every pixel to format as LoadTGA converts the
/// TGA of the same picture: a PNG with alpha (an alpha channel or a tRNS chunk) like a
/// 32-bit source, one without like a 24-bit source. Grey and palette images are expanded to
/// colour, 16-bit channels keep their high byte, interlaced images are read whole. Rows are
/// stored top-down in PNG, so the first row of the file is the top row of the canvas.
/// Returns false when the file cannot be opened or is damaged; then reason (when given)
/// says why, naming no path, and the canvas is left empty (a file that cannot be opened
/// leaves it untouched). hasAlpha (when given) tells whether the source has alpha.
bool LoadPNG(const char* path, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason = nullptr, bool* hasAlpha = nullptr);
/// The same on an open stream positioned at the start of the PNG data.
bool LoadPNG(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason = nullptr, bool* hasAlpha = nullptr);

/// What the chunks of a PNG before its pixels say.
struct SPNGInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    /// An alpha channel or a tRNS chunk: what LoadPNG gives as hasAlpha.
    bool hasAlpha = false;
    bool interlaced = false;
};

/// Reads the chunks of the PNG file at path up to its first IDAT into info, without
/// inflating anything, and makes the checks LoadPNG makes before it allocates: the
/// signature, a sound IHDR, the checksums of the critical chunks, both sides against
/// kMaxPngSide and the size the file needs to hold the rows. false, with reason, when one
/// fails (the texts of LoadPNG for its own checks). Passing says nothing of the pixel data:
/// only decoding tells whether it inflates.
bool ProbePNG(const char* path, SPNGInfo& info, Basic::CCharString* reason = nullptr);
/// The same on an open stream positioned at the start of the PNG data.
bool ProbePNG(Basic::CFileStream& stream, SPNGInfo& info, Basic::CCharString* reason = nullptr);

} // namespace Graphics
