#include "graphics/SourceRows.h"

#include <cstring>

namespace Graphics {

namespace {

uint32_t Word(const uint8_t* b) {
    return static_cast<uint32_t>(b[0] | b[1] << 8);
}

void Put16(uint8_t* out, uint32_t word) {
    out[0] = static_cast<uint8_t>(word);
    out[1] = static_cast<uint8_t>(word >> 8);
}

void Put0RGB(uint8_t* out, uint8_t r, uint8_t g, uint8_t b) {
    out[0] = 0;
    out[1] = r;
    out[2] = g;
    out[3] = b;
}

/// Converts one row of source pixels (Depth bits each, in file order) into Format.
/// 16-bit sources: red bits 10-14, green 5-9, blue 0-4, bit 15 not used. 24-bit: B, G, R.
/// 32-bit: B, G, R, A. Only a 32-bit source gives CF_16_ALPHA an alpha and keeps its four
/// bytes in CF_32_ALPHA; every other 32-bit result is the bytes 0, R, G, B.
template <int Depth, int32_t Format> void ConvertRow(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += Depth / 8) {
        if constexpr (Depth == 16) {
            const uint32_t w = Word(in);
            const uint32_t r5 = w >> 10 & 0x1F;
            const uint32_t g5 = w >> 5 & 0x1F;
            const uint32_t b5 = w & 0x1F;
            if constexpr (Format == CF_16_OPAQUE) {
                Put16(out + 2 * x, r5 << 11 | g5 << 6 | b5);
            } else if constexpr (Format == CF_16_ALPHA) {
                Put16(out + 2 * x, (r5 >> 1) << 8 | (g5 >> 1) << 4 | b5 >> 1);
            } else {
                Put0RGB(out + 4 * x, static_cast<uint8_t>(r5 << 3), static_cast<uint8_t>(g5 << 3),
                        static_cast<uint8_t>(b5 << 3));
            }
        } else {
            const uint32_t b = in[0];
            const uint32_t g = in[1];
            const uint32_t r = in[2];
            if constexpr (Format == CF_16_OPAQUE) {
                Put16(out + 2 * x, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            } else if constexpr (Format == CF_16_ALPHA) {
                const uint32_t a = Depth == 32 ? in[3] : 0;
                Put16(out + 2 * x, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
            } else if constexpr (Format == CF_32_ALPHA && Depth == 32) {
                std::memcpy(out + 4 * x, in, 4);
            } else {
                Put0RGB(out + 4 * x, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                        static_cast<uint8_t>(b));
            }
        }
    }
}

template <int Depth> FConvertRow PickForFormat(int32_t format) {
    switch (format) {
    case CF_16_OPAQUE:
        return ConvertRow<Depth, CF_16_OPAQUE>;
    case CF_16_ALPHA:
        return ConvertRow<Depth, CF_16_ALPHA>;
    case CF_32_OPAQUE:
        return ConvertRow<Depth, CF_32_OPAQUE>;
    case CF_32_ALPHA:
        return ConvertRow<Depth, CF_32_ALPHA>;
    default:
        return nullptr;
    }
}

} // namespace

FConvertRow PickRowConverter(int depth, int32_t format) {
    switch (depth) {
    case 16:
        return PickForFormat<16>(format);
    case 24:
        return PickForFormat<24>(format);
    case 32:
        return PickForFormat<32>(format);
    default:
        return nullptr;
    }
}

} // namespace Graphics
