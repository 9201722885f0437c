#include "editor/TexturePacker.h"

#include "basic/CRect.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <climits>
#include <string>
#include <string_view>

namespace EditorBrin {

namespace {

using Basic::CRect;

constexpr int32_t kWordsPerRow = kTextureSize / 64;
constexpr int32_t kSizeSteps = kTextureSize + 1; // widths and heights 0 .. 256
constexpr int32_t kNone = -1;
constexpr int32_t kNoHead = INT32_MAX;
constexpr size_t kReservedCorners = 1024;

/// A candidate top-left point. Its staircase says, for every height h, how wide a free
/// rectangle with its top-left pixel at the corner can be; it is kept exact for the used
/// pixels (zero-sized used rectangles are tested separately).
struct SCorner {
    int32_t x = 0;
    int32_t y = 0;
    int32_t key = 0;         ///< trial order: y * 256 + x, then insertion order
    int32_t stairLength = 0; ///< heights 1 .. stairLength have a free width above 0
    /// Position of the first unplaced image whose size fits the staircase, or kNoHead.
    int32_t firstImage = kNoHead;
    bool alive = true; ///< false once the corner was used
};

/// All images of one width and height: they give identical fit results, so they share
/// what they have already learnt about the corners of the current texture.
struct SSizeClass {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t textureEpoch = 0; ///< the texture for which testedUpTo holds
    /// Every corner appended before this one has been used or fails for this size (a
    /// corner that fails once fails for the rest of the texture: the used pixels only grow).
    int32_t testedUpTo = 0;
};

const char* PathText(const SPackItem& item) {
    return item.path != nullptr ? item.path->GetText() : "";
}

bool Overlap(const CRect& r, const CRect& u) {
    return r.left < u.right && u.left < r.right && r.top < u.bottom && u.top < r.bottom;
}

/// First-fit corner-point packing. The trial order of images and corners is that of the
/// straightforward search; what is faster is how the first fitting pair is found:
/// - images of one size give identical fit results, so only the first unplaced image of each
///   size class matters;
/// - the fit test is a table look-up in the corner's staircase, which is recomputed from an
///   occupancy bitmap only when a placed image cuts into it;
/// - every corner keeps the first unplaced image that fits its staircase, found through a
///   table of the first unplaced image by height and largest width; it changes only when
///   the staircase is cut or when that very image is placed;
/// - once zero-sized rectangles are used, which the bitmap does not hold, the scan goes over
///   the size classes: a class tests only the corners appended since it last failed, and
///   areas above the largest free rectangle at the corners in question are skipped whole.
class CCornerPacker {
public:
    explicit CCornerPacker(const std::vector<SPackItem>& items);
    std::vector<SPlacement> Run();

private:
    struct SFound {
        int32_t position = kNone;
        int32_t corner = kNone;
    };

    void StartTexture();
    void Place(int32_t position, int32_t corner, int32_t x, int32_t y);
    SFound Scan(int32_t lastPlaced);
    SFound ScanHeads(int32_t from, int32_t end);
    void SetHead(int32_t w, int32_t h, int32_t position);
    int32_t TestClass(int32_t sizeClass);
    bool Fits(const SSizeClass& sizeClass, int32_t corner) const;
    bool FitsEmpty(const CRect& r) const;
    bool PixelsOnBothSides(const CRect& r) const;
    bool Used(int32_t x, int32_t y) const { return (rows_[y][x / 64] >> (x % 64) & 1) != 0; }
    void MarkUsed(const CRect& r);
    void UpdateStairs(const CRect& r, int32_t placedPosition);
    void AddCorner(int32_t x, int32_t y);
    void ComputeStair(int32_t corner, int32_t fromRow, const CRect* cut, int32_t placedPosition);
    int32_t MaxArea(size_t corner) const;
    int16_t* Stair(int32_t corner) {
        return stairs_.data() + static_cast<size_t>(corner) * static_cast<size_t>(maxHeight_);
    }
    const int16_t* Stair(int32_t corner) const {
        return stairs_.data() + static_cast<size_t>(corner) * static_cast<size_t>(maxHeight_);
    }
    void ComputeFirstImage(int32_t corner);
    int32_t FreeRun(int32_t y, int32_t x, int32_t limit) const;
    int32_t NextHead(int32_t from, int32_t end) const;
    int32_t FirstPositionWithAreaAtMost(int32_t area) const;

    int32_t count_ = 0;
    std::vector<int32_t> order_;       ///< position -> item index
    std::vector<int32_t> area_;        ///< position -> area, never increasing
    std::vector<int32_t> classOf_;     ///< position -> size class
    std::vector<int32_t> nextInClass_; ///< position -> next position of the class, or kNone
    std::vector<uint64_t> heads_;      ///< bit per position: first unplaced image of its class
    std::vector<SSizeClass> classes_;
    /// Staircases reach no further than the widest and the tallest image: nothing beyond
    /// could take one.
    int32_t maxWidth_ = 0;
    int32_t maxHeight_ = 0;
    /// [h - 1][w]: position of the first unplaced w x h image, or kNoHead (w, h >= 1);
    /// rows of maxWidth_ + 1 entries.
    std::vector<int32_t> headBySize_;
    /// [h - 1][w]: the smallest headBySize_ of widths 1 .. w at that height.
    std::vector<int32_t> firstUpToWidth_;

    std::vector<SPlacement> placements_;
    int32_t texture_ = 0;
    uint32_t epoch_ = 0;
    std::array<std::array<uint64_t, kWordsPerRow>, kTextureSize> rows_{};
    std::vector<SCorner> corners_;
    std::vector<int32_t> sortedCorners_; ///< the corners alive in trial order
    /// The corners alive with a staircase (the only ones an image with pixels can take), in
    /// insertion order; dead ones are dropped on the next update.
    std::vector<int32_t> stairCorners_;
    std::vector<int16_t> stairs_; ///< maxHeight_ entries per corner: free width for h - 1
    std::vector<CRect> usedRects_;
    std::vector<CRect> emptyRects_;   ///< used rectangles of zero width or height
    int32_t firstAnywhere_ = kNoHead; ///< the smallest firstImage of the corners alive
    /// The corner first in trial order among those whose firstImage is firstAnywhere_: every
    /// corner that fits that image has it as its firstImage, so this is where it goes.
    int32_t firstCorner_ = kNone;
    void NoteFirstImage(int32_t corner);
};

CCornerPacker::CCornerPacker(const std::vector<SPackItem>& items)
    : count_(static_cast<int32_t>(items.size())) {
    const auto side = [](int32_t v) { return std::clamp(v, 0, kTextureSize); };
    // Paths folded to upper case once, so that the sort compares plain bytes: the same
    // order as CCharString::Compare, which folds every byte with toupper and compares the
    // folded bytes as unsigned values.
    std::vector<size_t> pathStart(items.size() + 1, 0);
    std::string folded;
    for (size_t i = 0; i < items.size(); ++i) {
        for (const char* p = PathText(items[i]); *p != 0; ++p) {
            folded += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        }
        pathStart[i + 1] = folded.size();
    }
    struct SOrderKey {
        int32_t area;
        int32_t tieBreak;
        int32_t item;
        std::string_view path;
    };
    std::vector<SOrderKey> keys(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        keys[i] = {side(items[i].width) * side(items[i].height), items[i].tieBreak,
                   static_cast<int32_t>(i),
                   std::string_view(folded).substr(pathStart[i], pathStart[i + 1] - pathStart[i])};
    }
    std::sort(keys.begin(), keys.end(), [](const SOrderKey& a, const SOrderKey& b) {
        if (a.area != b.area) {
            return a.area > b.area;
        }
        const int byPath = a.path.compare(b.path);
        if (byPath != 0) {
            return byPath < 0;
        }
        if (a.tieBreak != b.tieBreak) {
            return a.tieBreak < b.tieBreak;
        }
        return a.item < b.item;
    });
    order_.resize(items.size());
    for (size_t pos = 0; pos < keys.size(); ++pos) {
        order_[pos] = keys[pos].item;
    }

    area_.resize(items.size());
    classOf_.resize(items.size());
    nextInClass_.assign(items.size(), kNone);
    heads_.assign((items.size() + 63) / 64, 0);
    std::vector<int32_t> classBySize(static_cast<size_t>(kSizeSteps * kSizeSteps), kNone);
    std::vector<int32_t> lastOfClass;
    for (int32_t pos = 0; pos < count_; ++pos) {
        const SPackItem& item = items[order_[pos]];
        const int32_t w = side(item.width);
        const int32_t h = side(item.height);
        area_[pos] = w * h;
        int32_t& sizeClass = classBySize[static_cast<size_t>(w * kSizeSteps + h)];
        if (sizeClass == kNone) {
            sizeClass = static_cast<int32_t>(classes_.size());
            SSizeClass added;
            added.width = w;
            added.height = h;
            classes_.push_back(added);
            lastOfClass.push_back(pos);
            heads_[pos / 64] |= uint64_t{1} << (pos % 64);
        } else {
            nextInClass_[lastOfClass[sizeClass]] = pos;
            lastOfClass[sizeClass] = pos;
        }
        classOf_[pos] = sizeClass;
    }
    for (const SSizeClass& k : classes_) {
        if (k.width > 0 && k.height > 0) {
            maxWidth_ = std::max(maxWidth_, k.width);
            maxHeight_ = std::max(maxHeight_, k.height);
        }
    }
    headBySize_.assign(static_cast<size_t>(maxHeight_ * (maxWidth_ + 1)), kNoHead);
    firstUpToWidth_.assign(headBySize_.size(), kNoHead);
    for (int32_t pos = NextHead(0, count_); pos < count_; pos = NextHead(pos + 1, count_)) {
        const SSizeClass& k = classes_[classOf_[pos]];
        SetHead(k.width, k.height, pos);
    }
    placements_.reserve(items.size());
    corners_.reserve(kReservedCorners);
}

void CCornerPacker::SetHead(int32_t w, int32_t h, int32_t position) {
    if (w == 0 || h == 0) {
        return;
    }
    const size_t row = static_cast<size_t>((h - 1) * (maxWidth_ + 1));
    int32_t* heads = &headBySize_[row];
    int32_t* first = &firstUpToWidth_[row];
    heads[w] = position;
    // Once an entry keeps its value, so do all wider ones.
    for (int32_t x = w; x <= maxWidth_; ++x) {
        const int32_t value = std::min(first[x - 1], heads[x]);
        if (value == first[x]) {
            break;
        }
        first[x] = value;
    }
}

std::vector<SPlacement> CCornerPacker::Run() {
    for (int32_t first = NextHead(0, count_); first < count_; first = NextHead(0, count_)) {
        StartTexture();
        Place(first, kNone, 0, 0);
        for (int32_t last = first;;) {
            const SFound found = Scan(last);
            if (found.position == kNone) {
                break;
            }
            const SCorner& corner = corners_[found.corner];
            Place(found.position, found.corner, corner.x, corner.y);
            last = found.position;
        }
        ++texture_;
    }
    return std::move(placements_);
}

void CCornerPacker::StartTexture() {
    ++epoch_;
    for (auto& row : rows_) {
        row.fill(0);
    }
    corners_.clear();
    sortedCorners_.clear();
    stairCorners_.clear();
    stairs_.clear();
    usedRects_.clear();
    emptyRects_.clear();
}

void CCornerPacker::Place(int32_t position, int32_t corner, int32_t x, int32_t y) {
    const int32_t sizeClass = classOf_[position];
    const int32_t w = classes_[sizeClass].width;
    const int32_t h = classes_[sizeClass].height;
    placements_.push_back({order_[position], texture_, x, y});

    heads_[position / 64] &= ~(uint64_t{1} << (position % 64));
    const int32_t next = nextInClass_[position];
    if (next != kNone) {
        heads_[next / 64] |= uint64_t{1} << (next % 64);
    }
    SetHead(w, h, next == kNone ? kNoHead : next);
    if (corner != kNone) {
        corners_[corner].alive = false;
        const int32_t key = corners_[corner].key;
        auto it = std::lower_bound(sortedCorners_.begin(), sortedCorners_.end(), key,
                                   [&](int32_t id, int32_t k) { return corners_[id].key < k; });
        sortedCorners_.erase(std::find(it, sortedCorners_.end(), corner));
    }

    const CRect r(x, y, x + w, y + h);
    usedRects_.push_back(r);
    if (w == 0 || h == 0) {
        emptyRects_.push_back(r);
    } else {
        MarkUsed(r);
    }
    UpdateStairs(r, position);
    AddCorner(x + w, y);
    AddCorner(x, y + h);
}

CCornerPacker::SFound CCornerPacker::Scan(int32_t lastPlaced) {
    if (emptyRects_.empty()) {
        if (firstAnywhere_ != kNoHead) {
            return {firstAnywhere_, firstCorner_};
        }
        // Images of zero width or height come last; only they can still fit.
        return ScanHeads(FirstPositionWithAreaAtMost(0), count_);
    }
    // Every class whose first image lies before the one placed last failed at every corner
    // that existed then, so only the two corners just appended can take it.
    const size_t newest = corners_.size() - 2;
    const int32_t newArea = std::max(MaxArea(newest), MaxArea(newest + 1));
    const SFound early = ScanHeads(FirstPositionWithAreaAtMost(newArea), lastPlaced);
    if (early.position != kNone) {
        return early;
    }
    int32_t allArea = 0;
    for (const int32_t id : stairCorners_) {
        if (corners_[id].alive) {
            allArea = std::max(allArea, MaxArea(static_cast<size_t>(id)));
        }
    }
    return ScanHeads(std::max(lastPlaced, FirstPositionWithAreaAtMost(allArea)), count_);
}

CCornerPacker::SFound CCornerPacker::ScanHeads(int32_t from, int32_t end) {
    for (int32_t pos = NextHead(from, end); pos < end; pos = NextHead(pos + 1, end)) {
        const int32_t corner = TestClass(classOf_[pos]);
        if (corner != kNone) {
            return {pos, corner};
        }
    }
    return {};
}

int32_t CCornerPacker::TestClass(int32_t sizeClass) {
    SSizeClass& k = classes_[sizeClass];
    if (k.textureEpoch != epoch_) {
        k.textureEpoch = epoch_;
        k.testedUpTo = 0;
    }
    const int32_t cornerCount = static_cast<int32_t>(corners_.size());
    if (k.width == 0 || k.height == 0) {
        // Images without pixels can pile up on one corner by the thousand: try the corners
        // in their order and stop at the first that fits.
        for (const int32_t id : sortedCorners_) {
            if (id >= k.testedUpTo && Fits(k, id)) {
                return id;
            }
        }
        k.testedUpTo = cornerCount;
        return kNone;
    }
    int32_t best = kNone;
    int32_t otherPassing = cornerCount;
    for (int32_t id = k.testedUpTo; id < cornerCount; ++id) {
        if (!corners_[id].alive || !Fits(k, id)) {
            continue;
        }
        if (best == kNone) {
            best = id;
        } else if (corners_[id].key < corners_[best].key) {
            otherPassing = std::min(otherPassing, best);
            best = id;
        } else {
            otherPassing = std::min(otherPassing, id);
        }
    }
    // After a placement the corners that passed besides the used one must be tried again.
    k.testedUpTo = best == kNone ? cornerCount : otherPassing;
    return best;
}

bool CCornerPacker::Fits(const SSizeClass& k, int32_t corner) const {
    const SCorner& c = corners_[corner];
    const CRect r(c.x, c.y, c.x + k.width, c.y + k.height);
    if (k.width == 0 || k.height == 0) {
        return FitsEmpty(r);
    }
    if (k.height > c.stairLength || k.width > Stair(corner)[k.height - 1]) {
        return false;
    }
    return std::none_of(emptyRects_.begin(), emptyRects_.end(),
                        [&](const CRect& u) { return Overlap(r, u); });
}

bool CCornerPacker::FitsEmpty(const CRect& r) const {
    if (r.left < 0 || r.top < 0 || r.right > kTextureSize || r.bottom > kTextureSize) {
        return false;
    }
    const auto overlaps = [&](const CRect& u) { return Overlap(r, u); };
    if (PixelsOnBothSides(r)) {
        return std::none_of(usedRects_.begin(), usedRects_.end(), overlaps);
    }
    // No image holds pixels on both sides of r; only another empty rectangle can cross it.
    return (r.left == r.right && r.top == r.bottom) ||
           std::none_of(emptyRects_.begin(), emptyRects_.end(), overlaps);
}

bool CCornerPacker::PixelsOnBothSides(const CRect& r) const {
    // An image of w x h pixels overlaps an empty rectangle only by holding the pixels on
    // both sides of it: left and right of a vertical line, above and below a horizontal one,
    // all four around a point.
    if (r.left == r.right) {
        if (r.left < 1 || r.left >= kTextureSize) {
            return false;
        }
        if (r.top == r.bottom) {
            return r.top >= 1 && r.top < kTextureSize && Used(r.left - 1, r.top - 1) &&
                   Used(r.left, r.top - 1) && Used(r.left - 1, r.top) && Used(r.left, r.top);
        }
        for (int32_t y = r.top; y < r.bottom; ++y) {
            if (Used(r.left - 1, y) && Used(r.left, y)) {
                return true;
            }
        }
        return false;
    }
    if (r.top < 1 || r.top >= kTextureSize) {
        return false;
    }
    for (int32_t x = r.left; x < r.right; ++x) {
        if (Used(x, r.top - 1) && Used(x, r.top)) {
            return true;
        }
    }
    return false;
}

void CCornerPacker::MarkUsed(const CRect& r) {
    std::array<uint64_t, kWordsPerRow> mask{};
    for (int32_t word = 0; word < kWordsPerRow; ++word) {
        const int32_t lo = std::max(r.left, word * 64);
        const int32_t hi = std::min(r.right, word * 64 + 64);
        if (lo < hi) {
            const int32_t bits = hi - lo;
            const uint64_t run = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
            mask[word] = run << (lo - word * 64);
        }
    }
    for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t word = 0; word < kWordsPerRow; ++word) {
            rows_[y][word] |= mask[word];
        }
    }
}

void CCornerPacker::UpdateStairs(const CRect& r, int32_t placedPosition) {
    const bool cutsPixels = r.right > r.left && r.bottom > r.top;
    firstAnywhere_ = kNoHead;
    firstCorner_ = kNone;
    size_t kept = 0;
    for (const int32_t id : stairCorners_) {
        const SCorner& c = corners_[id];
        if (!c.alive) {
            continue;
        }
        // The staircase is the region {cy <= y < cy + length, cx <= x < cx + stair[y - cy]};
        // since its widths never grow downwards, r cuts it exactly when it does so in its
        // topmost row inside the staircase. Rows above that stay as they are.
        bool cut = false;
        if (cutsPixels && r.right > c.x && r.bottom > c.y) {
            const int32_t row = std::max(r.top, c.y) - c.y;
            if (row < c.stairLength && r.left < c.x + Stair(id)[row]) {
                ComputeStair(id, row, &r, placedPosition);
                cut = true;
            }
        }
        if (!cut && c.firstImage == placedPosition) {
            ComputeFirstImage(id);
        }
        if (c.stairLength > 0) {
            stairCorners_[kept++] = id;
            NoteFirstImage(id);
        }
    }
    stairCorners_.resize(kept);
}

void CCornerPacker::AddCorner(int32_t x, int32_t y) {
    SCorner corner;
    corner.x = x;
    corner.y = y;
    corner.key = y * kTextureSize + x;
    corners_.push_back(corner);
    const auto id = static_cast<int32_t>(corners_.size() - 1);
    sortedCorners_.insert(
        std::upper_bound(sortedCorners_.begin(), sortedCorners_.end(), corner.key,
                         [&](int32_t k, int32_t other) { return k < corners_[other].key; }),
        id);
    stairs_.resize(corners_.size() * static_cast<size_t>(maxHeight_));
    ComputeStair(id, 0, nullptr, kNone);
    if (corners_.back().stairLength > 0) {
        stairCorners_.push_back(id);
    }
    NoteFirstImage(id);
}

void CCornerPacker::NoteFirstImage(int32_t id) {
    // Corners come in insertion order, so of equal keys the one appended first stays.
    const SCorner& c = corners_[id];
    if (c.firstImage < firstAnywhere_ ||
        (c.firstImage == firstAnywhere_ && c.firstImage != kNoHead &&
         c.key < corners_[firstCorner_].key)) {
        firstAnywhere_ = c.firstImage;
        firstCorner_ = id;
    }
}

void CCornerPacker::ComputeStair(int32_t id, int32_t fromRow, const CRect* cut,
                                 int32_t placedPosition) {
    SCorner& c = corners_[id];
    int16_t* stair = Stair(id);
    const int32_t oldLength = c.stairLength;
    const int32_t rows = std::min(kTextureSize - c.y, maxHeight_);
    int32_t limit = fromRow > 0 ? stair[fromRow - 1] : std::min(kTextureSize - c.x, maxWidth_);
    int32_t length = fromRow;
    // Below the cutting rectangle the rows are free as before, so there the new widths are
    // the old ones capped by the width reached at its bottom edge.
    const int32_t unchangedFrom = cut != nullptr ? cut->bottom - c.y : rows;
    while (length < rows && limit > 0) {
        if (length >= unchangedFrom) {
            const auto cap = static_cast<int16_t>(limit);
            while (length < oldLength && stair[length] > cap) {
                stair[length++] = cap;
            }
            length = oldLength;
            break;
        }
        limit = FreeRun(c.y + length, c.x, limit);
        if (limit == 0) {
            break;
        }
        stair[length++] = static_cast<int16_t>(limit);
    }
    c.stairLength = length;
    // Fewer sizes fit and the first images only move on, so the first image that fits
    // stays when it is still unplaced and still fits.
    const int32_t first = c.firstImage;
    if (cut != nullptr && first != kNoHead && first != placedPosition) {
        const SSizeClass& k = classes_[classOf_[first]];
        if (k.height <= length && k.width <= stair[k.height - 1]) {
            return;
        }
    }
    ComputeFirstImage(id);
}

int32_t CCornerPacker::MaxArea(size_t id) const {
    const int16_t* stair = Stair(static_cast<int32_t>(id));
    int32_t maxArea = 0;
    for (int32_t i = 0; i < corners_[id].stairLength; ++i) {
        maxArea = std::max(maxArea, (i + 1) * stair[i]);
    }
    return maxArea;
}

void CCornerPacker::ComputeFirstImage(int32_t id) {
    SCorner& c = corners_[id];
    const int16_t* stair = Stair(id);
    int32_t first = kNoHead;
    for (int32_t i = 0; i < c.stairLength; ++i) {
        first =
            std::min(first, firstUpToWidth_[static_cast<size_t>(i * (maxWidth_ + 1) + stair[i])]);
    }
    c.firstImage = first;
}

int32_t CCornerPacker::FreeRun(int32_t y, int32_t x, int32_t limit) const {
    const auto& row = rows_[y];
    const int32_t end = x + limit;
    int32_t word = x / 64;
    uint64_t bits = row[word] & (~uint64_t{0} << (x % 64));
    for (;;) {
        if (bits != 0) {
            return std::min(word * 64 + std::countr_zero(bits), end) - x;
        }
        ++word;
        if (word * 64 >= end) {
            return limit;
        }
        bits = row[word];
    }
}

int32_t CCornerPacker::NextHead(int32_t from, int32_t end) const {
    if (from >= end) {
        return end;
    }
    int32_t word = from / 64;
    uint64_t bits = heads_[word] & (~uint64_t{0} << (from % 64));
    const int32_t lastWord = (end - 1) / 64;
    for (;;) {
        if (bits != 0) {
            return std::min(word * 64 + std::countr_zero(bits), end);
        }
        if (++word > lastWord) {
            return end;
        }
        bits = heads_[word];
    }
}

int32_t CCornerPacker::FirstPositionWithAreaAtMost(int32_t area) const {
    const auto it = std::partition_point(area_.begin(), area_.end(),
                                         [area](int32_t value) { return value > area; });
    return static_cast<int32_t>(it - area_.begin());
}

} // namespace

std::vector<SPlacement> PackTextures(const std::vector<SPackItem>& items) {
    CCornerPacker packer(items);
    return packer.Run();
}

} // namespace EditorBrin
