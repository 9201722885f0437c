#pragma once

#include "basic/CCharString.h"
#include "graphics/PixelFormat.h"

#include <cstdint>

namespace Basic {
class CFileStream;
}

namespace Graphics {

class CCanvas;

/// What a TGA header says about the file beside its pixels.
struct STGAInfo {
    int32_t depth = 0;    ///< pixel depth; 0 when there is no header. Only 32 bits carry alpha.
    bool topDown = false; ///< the descriptor says the first row is the top one
    int32_t width = 0;
    int32_t height = 0;
    /// ProbeTGA only: the header checks were all the reader would make (raw pixels); a
    /// run-length-encoded file can still fail while it is decoded.
    bool pixelsChecked = false;
};

/// Reads a TGA file (true colour, raw or run-length encoded, 16, 24 or 32 bits) into canvas,
/// converting every pixel to the target format (StoredFormat names the layout the
/// canvas then holds). The first row of the file becomes the bottom row of
/// the canvas whatever the descriptor says. Returns false when the file cannot be opened
/// or read; then reason (when given) says why, naming no path, and the canvas is left
/// empty (a file that cannot be opened leaves it untouched). info (when given) gets what
/// the header says, also when the pixels cannot be read.
bool LoadTGA(const char* path, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason = nullptr, STGAInfo* info = nullptr);
/// Reads only the header of the TGA file at path into info and makes every check LoadTGA
/// makes before it reads pixels; false, with reason (as LoadTGA gives it), when one fails.
bool ProbeTGA(const char* path, STGAInfo& info, Basic::CCharString* reason = nullptr);
/// The same on an open stream positioned at the start of the TGA data.
bool LoadTGA(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason = nullptr, STGAInfo* info = nullptr);

} // namespace Graphics
