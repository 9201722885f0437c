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
/// Reads only the header of the KTR file at path and makes every check LoadKTR makes; all
/// of them need no pixel, so a file that passes is read. false, with reason (as LoadKTR
/// gives it), when one fails; else width and height are the image's.
bool ProbeKTR(const char* path, int32_t& width, int32_t& height,
              Basic::CCharString* reason = nullptr);
/// The same on an open stream positioned at the start of the KTR data.
bool LoadKTR(Basic::CFileStream& stream, CCanvas& canvas, int32_t& originX, int32_t& originY,
             Basic::CCharString* reason = nullptr);

} // namespace Graphics
