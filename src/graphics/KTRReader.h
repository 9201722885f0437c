#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace Graphics {

class CCanvas;

/// Reads a planar KTR file ("Kestrone", "Kes_V2" or "Kes_V3") into a 16-bit A4R4G4B4
/// canvas and writes the image's origin in pixels. Returns false when the file cannot be
/// opened, has an unknown magic, or ends before its planes do; then reason (when given)
/// says why and the canvas is left empty (untouched when the file cannot be opened).
bool LoadKTR(const char* path, CCanvas& canvas, int32_t& originX, int32_t& originY,
             Basic::CCharString* reason = nullptr);
/// The same on an open stream positioned at the start of the KTR data.
bool LoadKTR(Basic::CFileStream& stream, CCanvas& canvas, int32_t& originX, int32_t& originY,
             Basic::CCharString* reason = nullptr);

} // namespace Graphics
