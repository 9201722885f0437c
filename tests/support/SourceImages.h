#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ZentabTest {

/// The colour of pixel (x, y), counted from the top-left corner, as 0xAARRGGBB.
using PixelFunction = std::function<uint32_t(int x, int y)>;

/// An uncompressed TGA file of w x h pixels at 32 (or 24) bits; its first row is the bottom
/// row of the picture, as the reader expects.
std::vector<unsigned char> MakeTga(int w, int h, const PixelFunction& pixel, int bitsPerPixel = 32);
/// A picture of one colour.
std::vector<unsigned char> MakeTga(int w, int h, uint32_t argb, int bitsPerPixel = 32);

} // namespace ZentabTest
