#pragma once

#include "graphics/PixelFormat.h"

#include <cstdint>

namespace Graphics {

/// Converts width source pixels of one row into the canvas format it was picked for.
using FConvertRow = void (*)(const uint8_t* in, uint8_t* out, int width);

/// The converter of rows of depth-bit source pixels into format, or null when either is
/// not known. Source pixels in memory order: 16 bits a little-endian word with red in bits
/// 10-14, green 5-9, blue 0-4 (bit 15 not used); 24 bits the bytes B, G, R; 32 bits the
/// bytes B, G, R, A. Only a 32-bit source gives A4R4G4B4 an alpha and keeps its four
/// bytes in BytesBGRA; every other 32-bit result is the bytes 0, R, G, B.
FConvertRow PickRowConverter(int depth, EPixelFormat format);

} // namespace Graphics
