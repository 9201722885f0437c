#pragma once

#include "basic/CCharString.h"
#include "graphics/PixelFormat.h"

#include <cstdint>
#include <string>

namespace Basic {
class CFileStream;
}

namespace Graphics {

class CCanvas;

// LoadPNG checks its arguments, DecodePng decodes; the refusals below are shared by the
// decoder and the header probe, so that both give the same words.

/// Reads the PNG at the stream's position into canvas as LoadPNG does; the stream is open
/// and format is one the row converters know.
bool DecodePng(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
               Basic::CCharString* reason, bool* hasAlpha);

/// Empties canvas and gives text as the reason; false.
bool FailPng(CCanvas& canvas, Basic::CCharString* reason, const std::string& text);

/// "width x height".
std::string PngSize(uint32_t width, uint32_t height);

/// Why an image of these sides is refused (one above kMaxPngSide); empty when it is not.
std::string CheckPngSides(uint32_t width, uint32_t height);

/// Why stored bytes of pixel rows are refused when remaining bytes of the file are left to
/// hold them: even at the best compression deflate can reach, the rest of the file must
/// hold the rows as stored. Empty when they fit.
std::string CheckPngStoredSize(uint32_t width, uint32_t height, int64_t stored, int64_t remaining);

} // namespace Graphics
