#pragma once

#include "basic/CPoint.h"

#include <cstdint>

namespace Basic {

/// A rectangle whose right and bottom edges are exclusive: an image of w x h at (x, y)
/// is (x, y, x + w, y + h).
struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    CRect() = default;
    CRect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}

    void Offset(const CPoint& p) {
        left += p.x;
        right += p.x;
        top += p.y;
        bottom += p.y;
    }
    bool Contains(const CPoint& p) const {
        return left <= p.x && p.x < right && top <= p.y && p.y < bottom;
    }

    friend bool operator==(const CRect&, const CRect&) = default;
};

} // namespace Basic
