#pragma once

#include <cstdint>

namespace Basic {

/// A point, or a width and height, in 32-bit integers.
struct CPoint {
    int32_t x = 0;
    int32_t y = 0;

    CPoint() = default;
    CPoint(int32_t px, int32_t py) : x(px), y(py) {}

    friend bool operator==(const CPoint&, const CPoint&) = default;
};

} // namespace Basic
