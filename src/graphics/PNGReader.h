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
bool LoadPNG(const char* path, CCanvas& canvas, int32_t format,
             Basic::CCharString* reason = nullptr, bool* hasAlpha = nullptr);
/// The same on an open stream positioned at the start of the PNG data.
bool LoadPNG(Basic::CFileStream& stream, CCanvas& canvas, int32_t format,
             Basic::CCharString* reason = nullptr, bool* hasAlpha = nullptr);

} // namespace Graphics
