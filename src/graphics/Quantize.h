#pragma once

#include "graphics/PixelFormat.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Graphics {

/// How 8-bit channels become the 4-, 5- or 6-bit channels of a 16-bit texture.
enum class EQuantize : uint8_t {
    Truncate,  ///< keep the top bits (the readers' own conversion)
    Round,     ///< the nearest level
    Ordered,   ///< 8 x 8 Bayer threshold by the texel's position in its image
    Diffusion, ///< serpentine error diffusion (weights 7, 3, 5, 1 of 16)
};

/// "truncate", "round", "ordered", "diffusion".
const char* QuantizeName(EQuantize rule);
/// The rule of that name (lower case, as QuantizeName gives it); none for another word.
std::optional<EQuantize> ParseQuantize(std::string_view word);

/// The 8-bit value a level q of a channel with levels 0 .. max stands for: q * 255 / max,
/// rounded (a 4-bit level x 17).
constexpr int32_t LevelValue(int32_t q, int32_t max) {
    return (q * 255 + max / 2) / max;
}

/// The 8 x 8 Bayer matrix, thresholds 0 .. 63.
int32_t BayerThreshold(int32_t x, int32_t y);

/// Converts the width x height texels of source (rows top to bottom) into words of format
/// (A4R4G4B4 or R5G6B5, little-endian) in out, 2 bytes per texel. Colour channels follow
/// rule; alpha (A4R4G4B4 only) is cut to its top bits unless quantizeAlpha is set. Whatever
/// the rule, a texel's alpha nibble is 0 exactly when its 8-bit alpha is below 16, so the
/// visible texels are those of Truncate. Truncate gives the bytes of Encode.
void QuantizeTexels(const SRgba* source, int32_t width, int32_t height, EPixelFormat format,
                    EQuantize rule, bool quantizeAlpha, uint8_t* out);

} // namespace Graphics
