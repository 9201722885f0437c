#include "editor/DensePacker.h"

#include "editor/LibraryConstants.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

namespace EditorBrin {

namespace {

/// A run of the skyline: columns x .. x + width - 1 are filled up to row y.
struct SSegment {
    int32_t x = 0;
    int32_t width = 0;
    int32_t y = 0;
};

struct SEntry {
    int32_t height = 0;
    int32_t item = 0;
};

class CDensePacker {
public:
    explicit CDensePacker(const std::vector<SPackItem>& items);
    std::vector<SPlacement> Run();

private:
    /// The best unplaced image for a gap of width w with room h above: its width and its
    /// index in that width's bucket; width 0 when none fits.
    struct SChoice {
        int32_t width = 0;
        size_t index = 0;
    };

    /// One way of filling a texture: variant 0 takes the best-looking image every time, the
    /// others sometimes a narrower or lower one, driven by a generator seeded by the variant
    /// and the texture number (so the result is reproducible).
    struct SVariant {
        uint32_t state = 0;
        bool plain = true;
        uint32_t Next() {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        }
    };

    SChoice Choose(size_t segment, SVariant& variant) const;
    /// Fills the current texture by variant; returns the area filled.
    int64_t Fill(SVariant variant);
    /// Puts back the images the last Fill placed.
    void Undo(size_t placementsBefore);
    void Place(size_t segment, const SChoice& choice);
    void Raise(size_t segment);
    void Merge();
    int32_t SmallestWidth(int32_t room) const;

    const std::vector<SPackItem>& items_;
    /// By width: the unplaced images of that width, tallest first, then in packing order.
    std::vector<std::vector<SEntry>> byWidth_;
    size_t left_ = 0;
    std::vector<SSegment> skyline_;
    std::vector<SPlacement> placements_;
    /// Per placement of the current texture: where its entry was in its bucket.
    std::vector<std::pair<int32_t, size_t>> taken_;
    int32_t texture_ = 0;
};

int32_t Side(int32_t v) {
    return std::clamp(v, 0, kTextureSize);
}

CDensePacker::CDensePacker(const std::vector<SPackItem>& items)
    : items_(items), byWidth_(static_cast<size_t>(kTextureSize + 1)) {
    // Ties between equal sizes go by path (case-folded), tie-break and input order, so the
    // result does not depend on how the items were listed beyond that.
    std::vector<std::string> folded(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].path != nullptr) {
            for (const char* p = items[i].path->GetText(); *p != 0; ++p) {
                folded[i] += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            }
        }
    }
    std::vector<int32_t> order(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        order[i] = static_cast<int32_t>(i);
    }
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const SPackItem& x = items[static_cast<size_t>(a)];
        const SPackItem& y = items[static_cast<size_t>(b)];
        if (Side(x.height) != Side(y.height)) {
            return Side(x.height) > Side(y.height);
        }
        const int byPath = folded[static_cast<size_t>(a)].compare(folded[static_cast<size_t>(b)]);
        if (byPath != 0) {
            return byPath < 0;
        }
        if (x.tieBreak != y.tieBreak) {
            return x.tieBreak < y.tieBreak;
        }
        return a < b;
    });
    for (const int32_t i : order) {
        const SPackItem& item = items[static_cast<size_t>(i)];
        if (Side(item.width) == 0 || Side(item.height) == 0) {
            placements_.push_back({i, 0, 0, 0});
            continue;
        }
        byWidth_[static_cast<size_t>(Side(item.width))].push_back({Side(item.height), i});
        ++left_;
    }
}

int32_t CDensePacker::SmallestWidth(int32_t room) const {
    for (int32_t w = 1; w <= kTextureSize; ++w) {
        const auto& bucket = byWidth_[static_cast<size_t>(w)];
        if (!bucket.empty() && bucket.back().height <= room) {
            return w;
        }
    }
    return kTextureSize + 1;
}

/// The first (tallest) entry of bucket, sorted tallest first, that is at most room high.
size_t TallestFitting(const std::vector<SEntry>& bucket, int32_t room) {
    return static_cast<size_t>(
        std::partition_point(bucket.begin(), bucket.end(),
                             [room](const SEntry& e) { return e.height > room; }) -
        bucket.begin());
}

CDensePacker::SChoice CDensePacker::Choose(size_t segment, SVariant& variant) const {
    const SSegment& s = skyline_[segment];
    const int32_t room = kTextureSize - s.y;
    // Levels of the neighbours: an image that reaches one of them closes a step of the
    // skyline instead of making a new one.
    const int32_t leftStep = segment > 0 ? skyline_[segment - 1].y - s.y : -1;
    const int32_t rightStep = segment + 1 < skyline_.size() ? skyline_[segment + 1].y - s.y : -1;
    const int32_t smallest = SmallestWidth(room);
    // A gap beside the image that no image could take is waste: such widths are taken only
    // when nothing else fits.
    SChoice chosen;
    SChoice fallback;
    int64_t bestScore = -1;
    for (int32_t w = s.width; w >= 1; --w) {
        const int32_t rest = s.width - w;
        const auto& bucket = byWidth_[static_cast<size_t>(w)];
        if (bucket.empty() || bucket.back().height > room) {
            continue;
        }
        if (rest != 0 && rest < smallest) {
            if (fallback.width == 0) {
                fallback = {w, TallestFitting(bucket, room)};
            }
            continue;
        }
        if (!variant.plain && variant.Next() % 4 == 0) {
            if (fallback.width == 0) {
                fallback = {w, TallestFitting(bucket, room)};
            }
            continue;
        }
        // Tallest that fits, unless one closes a step exactly.
        const size_t best0 = TallestFitting(bucket, room);
        size_t best = best0;
        for (size_t i = best0; i < bucket.size(); ++i) {
            const int32_t h = bucket[i].height;
            if (h == leftStep || h == rightStep) {
                best = i;
                break;
            }
            if (h < std::max(leftStep, rightStep)) {
                break;
            }
        }
        // The largest image first, an image that fills the gap's whole width counting twice:
        // it leaves no sliver beside it.
        const int64_t score = int64_t{w} * bucket[best].height * (rest == 0 ? 2 : 1);
        if (score > bestScore) {
            bestScore = score;
            chosen = {w, best};
        }
    }
    return chosen.width != 0 ? chosen : fallback;
}

void CDensePacker::Place(size_t segment, const SChoice& choice) {
    auto& bucket = byWidth_[static_cast<size_t>(choice.width)];
    const SEntry entry = bucket[choice.index];
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(choice.index));
    taken_.emplace_back(choice.width, choice.index);
    --left_;
    SSegment& s = skyline_[segment];
    placements_.push_back({entry.item, texture_, s.x, s.y});
    const SSegment placed{s.x, choice.width, s.y + entry.height};
    if (choice.width == s.width) {
        s = placed;
    } else {
        s.x += choice.width;
        s.width -= choice.width;
        skyline_.insert(skyline_.begin() + static_cast<std::ptrdiff_t>(segment), placed);
    }
    Merge();
}

void CDensePacker::Raise(size_t segment) {
    int32_t to = kTextureSize;
    if (segment > 0) {
        to = std::min(to, skyline_[segment - 1].y);
    }
    if (segment + 1 < skyline_.size()) {
        to = std::min(to, skyline_[segment + 1].y);
    }
    skyline_[segment].y = to;
    Merge();
}

void CDensePacker::Merge() {
    size_t kept = 0;
    for (size_t i = 1; i < skyline_.size(); ++i) {
        if (skyline_[i].y == skyline_[kept].y) {
            skyline_[kept].width += skyline_[i].width;
        } else {
            skyline_[++kept] = skyline_[i];
        }
    }
    skyline_.resize(kept + 1);
}

int64_t CDensePacker::Fill(SVariant variant) {
    skyline_.assign(1, {0, kTextureSize, 0});
    taken_.clear();
    int64_t area = 0;
    for (;;) {
        size_t lowest = 0;
        for (size_t i = 1; i < skyline_.size(); ++i) {
            if (skyline_[i].y < skyline_[lowest].y) {
                lowest = i;
            }
        }
        if (skyline_[lowest].y >= kTextureSize || left_ == 0) {
            break;
        }
        const SChoice choice = Choose(lowest, variant);
        if (choice.width == 0) {
            if (skyline_.size() == 1) {
                break; // nothing left fits the room above the whole texture
            }
            Raise(lowest);
            continue;
        }
        Place(lowest, choice);
        const SPackItem& item = items_[static_cast<size_t>(placements_.back().item)];
        area += int64_t{Side(item.width)} * Side(item.height);
    }
    return area;
}

void CDensePacker::Undo(size_t placementsBefore) {
    while (placements_.size() > placementsBefore) {
        const SPlacement& placement = placements_.back();
        const auto [width, index] = taken_.back();
        auto& bucket = byWidth_[static_cast<size_t>(width)];
        bucket.insert(bucket.begin() + static_cast<std::ptrdiff_t>(index),
                      {Side(items_[static_cast<size_t>(placement.item)].height), placement.item});
        ++left_;
        placements_.pop_back();
        taken_.pop_back();
    }
}

std::vector<SPlacement> CDensePacker::Run() {
    constexpr uint32_t kVariants = 12;
    while (left_ > 0) {
        const size_t before = placements_.size();
        // The variant that fills the texture most wins; ties go to the earlier one.
        int64_t bestArea = -1;
        uint32_t best = 0;
        for (uint32_t v = 0; v < kVariants && left_ > 0; ++v) {
            const int64_t area = Fill({v * 2654435761u + static_cast<uint32_t>(texture_), v == 0});
            Undo(before);
            if (area > bestArea) {
                bestArea = area;
                best = v;
            }
            if (area == int64_t{kTextureSize} * kTextureSize) {
                break;
            }
        }
        Fill({best * 2654435761u + static_cast<uint32_t>(texture_), best == 0});
        if (placements_.size() == before) {
            break; // cannot happen: every image fits an empty texture
        }
        ++texture_;
    }
    return std::move(placements_);
}

} // namespace

std::vector<SPlacement> PackTexturesDense(const std::vector<SPackItem>& items) {
    CDensePacker packer(items);
    std::vector<SPlacement> dense = packer.Run();
    // A few big images can go better by the default packer's corner points; it costs a
    // fraction of the dense search, so the fewer textures win (ties: the dense packing).
    std::vector<SPlacement> corners = PackTextures(items);
    const auto textures = [](const std::vector<SPlacement>& placements) {
        int32_t count = 0;
        for (const SPlacement& p : placements) {
            count = std::max(count, p.texture + 1);
        }
        return count;
    };
    return textures(corners) < textures(dense) ? corners : dense;
}

} // namespace EditorBrin
