#pragma once

// Writers of small PNG files for the reader, build and command-line tests and the fuzz
// seeds, through libpng.

#include "support/SourceImages.h"

#include <cstdint>
#include <vector>

namespace ZentabTest {

/// A PNG as stored: colour type and depth as libpng names them, rows top-down packed at
/// that depth (16-bit samples big-endian), without filter bytes.
struct SPngPicture {
    int width = 1;
    int height = 1;
    int colourType = 6; ///< PNG_COLOR_TYPE_RGB_ALPHA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint8_t> rows;
    std::vector<uint8_t> palette;      ///< R, G, B triples (colour type 3)
    std::vector<uint8_t> paletteAlpha; ///< the tRNS chunk of a palette image
};

/// The PNG file of picture; empty when libpng refuses it.
std::vector<uint8_t> MakePng(const SPngPicture& picture);
/// An 8-bit PNG of the picture pixel gives (0xAARRGGBB, from the top-left corner): RGBA, or
/// RGB with the alpha byte dropped.
std::vector<uint8_t> MakePng(int w, int h, const PixelFunction& pixel, bool alpha = true);

/// An 8-bit PNG of width x height zero samples of colourType (a palette image gets one black
/// entry), with a tRNS chunk when transparency is set (colour types 0, 2 and 3), its rows
/// compressed as they are written: a picture of hundreds of megabytes in a small file.
std::vector<uint8_t> MakeBlankPng(int width, int height, int colourType, bool transparency = false);

/// Offset of the first byte of the data of the first chunk of type (e.g. "IDAT"), or 0.
size_t FindPngChunk(const std::vector<uint8_t>& png, const char* type);
/// Sets the CRC of the chunk whose data begins at dataOffset to match its type and data.
void FixPngCrc(std::vector<uint8_t>& png, size_t dataOffset);
/// Sets the CRC of every whole chunk after the signature, so that damage reaches the
/// decoder instead of stopping at the checksum.
void FixAllPngCrcs(std::vector<uint8_t>& png);

} // namespace ZentabTest
