/*
 * Reduces 8-bit RGBA images to packed 16-bit texels by one of four rules, and maps the rules to
 * and from their names. QuantizeTexels finds a level per channel for each texel, then packs the
 * levels into one word. Diffusion has its own loop, because a texel depends on the error left by
 * those before it; the other rules treat each texel by itself. Alpha goes through the rule only on
 * request and where the format has it.
 */
#include "graphics/Quantize.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Graphics {

namespace {

constexpr std::array<std::array<uint8_t, 8>, 8> kBayer8 = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

constexpr int32_t kFixed = 256; ///< diffusion works in 1/256 of an 8-bit step

/// The channels of one format: levels per channel (r, g, b, a) and their bit positions.
struct SLayout {
    std::array<int32_t, 4> bits;
    std::array<int32_t, 4> max;
    std::array<int32_t, 4> shift;
    int32_t channels; ///< 4 with alpha, else 3
};

// Any format other than R5G6B5 gets the A4R4G4B4 layout, so callers must pass one of these two.
SLayout LayoutOf(EPixelFormat format) {
    if (format == EPixelFormat::R5G6B5) {
        return {{5, 6, 5, 0}, {31, 63, 31, 0}, {11, 5, 0, 0}, 3};
    }
    return {{4, 4, 4, 4}, {15, 15, 15, 15}, {8, 4, 0, 12}, 4};
}

uint8_t Channel(const SRgba& c, int i) {
    return i == 0 ? c.r : i == 1 ? c.g : i == 2 ? c.b : c.a;
}

/// Nearest level to v / kFixed (v in 0 .. 255 * kFixed).
int32_t NearestLevel(int32_t v, int32_t max) {
    // v * max stays below 2^22; the divisor is a constant, so this is a multiplication.
    const uint32_t q = (static_cast<uint32_t>(v) * static_cast<uint32_t>(max) + 255u * kFixed / 2) /
                       (255u * kFixed);
    return std::min(static_cast<int32_t>(q), max);
}

/// Alpha keeps the visibility of the cut: 0 exactly when the 8-bit alpha is below 16.
int32_t VisibleAlpha(int32_t q, uint8_t a) {
    // Rounding alone would turn alpha 10 into level 1, and a low ordered threshold would turn
    // alpha 16 into level 0; both would change which texels are visible.
    return a < 16 ? 0 : std::max(q, 1);
}

void Store(uint8_t* out, uint32_t word) {
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
}

} // namespace

const char* QuantizeName(EQuantize rule) {
    switch (rule) {
    case EQuantize::Truncate:
        break;
    case EQuantize::Round:
        return "round";
    case EQuantize::Ordered:
        return "ordered";
    case EQuantize::Diffusion:
        return "diffusion";
    }
    return "truncate";
}

std::optional<EQuantize> ParseQuantize(std::string_view word) {
    // Matching against QuantizeName keeps the two directions in step; a new rule must also join
    // this list to be parsed.
    for (const EQuantize rule :
         {EQuantize::Truncate, EQuantize::Round, EQuantize::Ordered, EQuantize::Diffusion}) {
        if (word == QuantizeName(rule)) {
            return rule;
        }
    }
    return std::nullopt;
}

int32_t BayerThreshold(int32_t x, int32_t y) {
    // The mask repeats the matrix every 8 texels in both directions.
    return kBayer8[static_cast<size_t>(y & 7)][static_cast<size_t>(x & 7)];
}

void QuantizeTexels(const SRgba* source, int32_t width, int32_t height, EPixelFormat format,
                    EQuantize rule, bool quantizeAlpha, uint8_t* out) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const SLayout layout = LayoutOf(format);
    const size_t w = static_cast<size_t>(width);
    const bool alphaFollows = quantizeAlpha && layout.channels == 4;
    const int channels = alphaFollows ? 4 : 3;

    auto word = [&](const std::array<int32_t, 4>& q, uint8_t a) {
        uint32_t value = 0;
        for (int i = 0; i < 3; ++i) {
            value |= static_cast<uint32_t>(q[i]) << layout.shift[i];
        }
        if (layout.channels == 4) {
            // When alpha does not follow the rule, q[3] was never computed and stays 0, so the
            // nibble comes straight from the 8-bit alpha.
            const int32_t alpha = alphaFollows ? VisibleAlpha(q[3], a) : a >> 4;
            value |= static_cast<uint32_t>(alpha) << layout.shift[3];
        }
        return value;
    };

    // The 8-bit value of every level of each channel.
    std::array<std::array<int32_t, 64>, 4> levelValue{};
    for (int i = 0; i < channels; ++i) {
        for (int32_t q = 0; q <= layout.max[i]; ++q) {
            levelValue[i][static_cast<size_t>(q)] = LevelValue(q, layout.max[i]);
        }
    }
    if (rule == EQuantize::Diffusion) {
        // Two rows of carried error per channel, with one spare texel each side.
        // Kept per thread: a build quantizes many small images on each read worker.
        thread_local std::array<std::vector<int32_t>, 4> current;
        thread_local std::array<std::vector<int32_t>, 4> next;
        for (int i = 0; i < channels; ++i) {
            // Sizes the rows for this image and clears what the previous image on this thread left
            // in them.
            current[i].assign(w + 2, 0);
            next[i].assign(w + 2, 0);
        }
        for (int32_t y = 0; y < height; ++y) {
            // Even rows run left to right and odd rows right to left; step turns the error weights
            // around with them.
            const bool leftToRight = (y & 1) == 0;
            const int32_t step = leftToRight ? 1 : -1;
            for (int32_t n = 0; n < width; ++n) {
                const int32_t x = leftToRight ? n : width - 1 - n;
                const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(x);
                const SRgba& c = source[at];
                std::array<int32_t, 4> q{};
                for (int i = 0; i < channels; ++i) {
                    const size_t e = static_cast<size_t>(x + 1);
                    // Carried error can push a value outside 0 to 255; the clamp keeps it in the
                    // range NearestLevel requires.
                    const int32_t wanted =
                        std::clamp(Channel(c, i) * kFixed + current[i][e], 0, 255 * kFixed);
                    q[i] = NearestLevel(wanted, layout.max[i]);
                    // For example, value 100 with 15 as the highest level gives level 6, which
                    // stands for 102, so the error is (100 - 102) * 256 = -512. It splits into
                    // -224 ahead, -96 behind below, -160 below and -32 ahead below.
                    const int32_t error =
                        wanted - levelValue[i][static_cast<size_t>(q[i])] * kFixed;
                    const int32_t ahead = error * 7 / 16;
                    const int32_t behindBelow = error * 3 / 16;
                    const int32_t below = error * 5 / 16;
                    // Taking the remainder instead of error / 16 makes the four parts add up to
                    // error exactly, whatever the divisions cut off.
                    const int32_t aheadBelow = error - ahead - behindBelow - below;
                    current[i][static_cast<size_t>(x + 1 + step)] += ahead;
                    next[i][static_cast<size_t>(x + 1 - step)] += behindBelow;
                    next[i][e] += below;
                    // At the row's ends this index reaches a spare texel, whose error is never
                    // read.
                    next[i][static_cast<size_t>(x + 1 + step)] += aheadBelow;
                }
                Store(out + at * 2, word(q, c.a));
            }
            for (int i = 0; i < channels; ++i) {
                // The row below becomes the current one, and the old row is cleared because errors
                // are added to it.
                std::swap(current[i], next[i]);
                std::fill(next[i].begin(), next[i].end(), 0);
            }
        }
        return;
    }

    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(x);
            const SRgba& c = source[at];
            std::array<int32_t, 4> q{};
            for (int i = 0; i < channels; ++i) {
                const int32_t v = Channel(c, i);
                const int32_t max = layout.max[i];
                switch (rule) {
                case EQuantize::Truncate:
                case EQuantize::Diffusion:
                    q[i] = v >> (8 - layout.bits[i]);
                    break;
                case EQuantize::Round:
                    q[i] = NearestLevel(v * kFixed, max);
                    break;
                case EQuantize::Ordered: {
                    // floor(v * max / 255 + (t + 0.5) / 64): the level below or above v,
                    // the threshold deciding by how far v lies between the two.
                    const int64_t t = BayerThreshold(x, y);
                    // Both terms are scaled by 255 * 128 to stay in integers. For v = 100 and max
                    // = 15 the exact level is 5.88, so thresholds 0 to 7 give 5 and 8 to 63 give
                    // 6.
                    const int64_t level =
                        (int64_t{v} * max * 128 + (2 * t + 1) * 255) / (255 * 128);
                    q[i] = static_cast<int32_t>(std::min<int64_t>(level, max));
                    break;
                }
                }
            }
            Store(out + at * 2, word(q, c.a));
        }
    }
}

} // namespace Graphics
