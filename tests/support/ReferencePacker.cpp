/*
 * Packs images onto square textures greedily, one texture at a time, starting with the largest
 * area. Each placed image uses up a corner and offers two new ones, at its top right and its
 * bottom left. After each success the search starts again from the largest image left, and a
 * texture is finished when no image fits any corner. Placements are returned in the order they
 * were made.
 */
#include "support/ReferencePacker.h"

#include "basic/CPoint.h"
#include "basic/CRect.h"

#include <algorithm>
#include <numeric>

namespace ReferencePacking {

using Basic::CCharString;
using Basic::CPoint;
using Basic::CRect;
using EditorBrin::kTextureSize;
using EditorBrin::SPackItem;
using EditorBrin::SPlacement;

namespace {

const char* PathText(const SPackItem& item) {
    return item.path != nullptr ? item.path->GetText() : "";
}

// Right and bottom edges are exclusive, so images may touch: one that starts at x = 16 does not
// overlap one that ends at 16.
bool Fits(const SPackItem& item, const CPoint& corner, const std::vector<CRect>& usedRects) {
    const CRect r(corner.x, corner.y, corner.x + item.width, corner.y + item.height);
    if (r.left < 0 || r.top < 0 || r.right > kTextureSize || r.bottom > kTextureSize) {
        return false;
    }
    for (const CRect& u : usedRects) {
        if (r.left < u.right && u.left < r.right && r.top < u.bottom && u.top < r.bottom) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<SPlacement> PackTexturesReference(const std::vector<SPackItem>& items) {
    std::vector<int32_t> images(items.size());
    std::iota(images.begin(), images.end(), 0);
    // The index as last key leaves no two images equal, so the result does not depend on how
    // std::sort treats ties.
    std::sort(images.begin(), images.end(), [&](int32_t a, int32_t b) {
        const SPackItem& ia = items[a];
        const SPackItem& ib = items[b];
        const int32_t areaA = ia.width * ia.height;
        const int32_t areaB = ib.width * ib.height;
        if (areaA != areaB) {
            return areaA > areaB;
        }
        const int byPath = CCharString::Compare(PathText(ia), PathText(ib));
        if (byPath != 0) {
            return byPath < 0;
        }
        if (ia.tieBreak != ib.tieBreak) {
            return ia.tieBreak < ib.tieBreak;
        }
        return a < b;
    });

    std::vector<SPlacement> placements;
    std::vector<CPoint> corners;
    std::vector<CRect> usedRects;
    int32_t texture = 0;

    // Equal keys keep the order in which the corners were appended (the sort is stable).
    const auto sortCorners = [&] {
        std::stable_sort(corners.begin(), corners.end(), [](const CPoint& a, const CPoint& b) {
            // Orders by y, then x. A corner on the right edge has x equal to kTextureSize and ties
            // with x = 0 one line below, which is where the order of appending decides.
            return a.y * kTextureSize + a.x < b.y * kTextureSize + b.x;
        });
    };
    // The entry leaves images last, because its index is still needed for the placement. Every
    // index after it then moves down by one.
    const auto place = [&](size_t imageIndex, CPoint p) {
        const SPackItem& item = items[images[imageIndex]];
        corners.emplace_back(p.x + item.width, p.y);
        corners.emplace_back(p.x, p.y + item.height);
        usedRects.emplace_back(p.x, p.y, p.x + item.width, p.y + item.height);
        placements.push_back({images[imageIndex], texture, p.x, p.y});
        images.erase(images.begin() + static_cast<std::ptrdiff_t>(imageIndex));
    };

    while (!images.empty()) {
        corners.clear();
        usedRects.clear();
        // The first image is placed without a call to Fits, so each round removes at least one
        // image and the outer loop ends whatever the sizes are.
        place(0, CPoint(0, 0));
        sortCorners();
        size_t i = 0;
        while (i < images.size()) {
            bool placed = false;
            for (size_t c = 0; c < corners.size(); ++c) {
                if (Fits(items[images[i]], corners[c], usedRects)) {
                    const CPoint p = corners[c];
                    place(i, p);
                    // place appends its corners at the end, so c still refers to the corner just
                    // used.
                    corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(c));
                    placed = true;
                    break;
                }
            }
            // Sorting after an attempt that placed nothing would change nothing.
            if (placed) {
                sortCorners();
                // The new corners may take a larger image that found no room before.
                i = 0;
            } else {
                ++i;
            }
        }
        ++texture;
    }
    return placements;
}

} // namespace ReferencePacking
