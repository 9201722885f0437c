#pragma once

#include "basic/CCharString.h"
#include "graphics/PixelFormat.h"

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace Graphics {

class CCanvas;

/// Reads a TGA file (true colour, raw or run-length encoded, 16, 24 or 32 bits) into canvas,
/// converting every pixel to format, an ECanvasFormat (StoredFormat names the layout the
/// canvas then holds). The first row of the file becomes the bottom row of the canvas
/// whatever the descriptor says. Returns false when the file cannot be opened or read;
/// then reason (when given) says why, naming no path, and the canvas is left empty (a file
/// that cannot be opened leaves it untouched). sourceDepth (when given) gets the pixel
/// depth the header names, 0 when there is no header: only a 32-bit source has an alpha
/// channel.
bool LoadTGA(const char* path, CCanvas& canvas, int32_t format,
             Basic::CCharString* reason = nullptr, int32_t* sourceDepth = nullptr);
/// The same on an open stream positioned at the start of the TGA data.
bool LoadTGA(Basic::CFileStream& stream, CCanvas& canvas, int32_t format,
             Basic::CCharString* reason = nullptr, int32_t* sourceDepth = nullptr);

} // namespace Graphics
