/*
 * Writes uncompressed TGA files into memory, an 18-byte header and then the pixels, from a
 * function of the position or from a single colour.
 */
#include "support/SourceImages.h"

namespace ZentabTest {

std::vector<unsigned char> MakeTga(int w, int h, const PixelFunction& pixel, int bitsPerPixel) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2; // uncompressed true colour
    // Sizes are stored low byte first: a width of 300 becomes 2C 01.
    bytes[12] = static_cast<unsigned char>(w & 0xFF);
    bytes[13] = static_cast<unsigned char>(w >> 8);
    bytes[14] = static_cast<unsigned char>(h & 0xFF);
    bytes[15] = static_cast<unsigned char>(h >> 8);
    bytes[16] = static_cast<unsigned char>(bitsPerPixel);
    bytes[17] = bitsPerPixel == 32 ? 8 : 0; // alpha bits
    // The descriptor leaves the origin at the bottom left, so the last row is stored first, while
    // pixel still counts y from the top.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = pixel(x, y);
            // TGA stores blue, green, red and then alpha, which is the order of a 0xAARRGGBB value
            // from its low byte up.
            bytes.push_back(static_cast<unsigned char>(c));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
            bytes.push_back(static_cast<unsigned char>(c >> 16));
            if (bitsPerPixel == 32) {
                bytes.push_back(static_cast<unsigned char>(c >> 24));
            }
        }
    }
    return bytes;
}

std::vector<unsigned char> MakeTga(int w, int h, uint32_t argb, int bitsPerPixel) {
    return MakeTga(
        w, h, [argb](int, int) { return argb; }, bitsPerPixel);
}

} // namespace ZentabTest
