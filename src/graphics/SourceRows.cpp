#include "graphics/SourceRows.h"

namespace Graphics {

namespace {

uint32_t Word(const uint8_t* b) {
    return static_cast<uint32_t>(b[0] | b[1] << 8);
}

/// A source pixel (Depth bits, in file order) as 8-bit channels. 16-bit: red bits 10-14,
/// green 5-9, blue 0-4, bit 15 not used; each 5-bit field becomes the top of its byte.
/// 24-bit: B, G, R. 32-bit: B, G, R, A. Only a 32-bit source has alpha; the others give 0.
template <int Depth> SRgba SourcePixel(const uint8_t* in) {
    if constexpr (Depth == 16) {
        const uint32_t w = Word(in);
        return {static_cast<uint8_t>((w >> 10 & 0x1F) << 3),
                static_cast<uint8_t>((w >> 5 & 0x1F) << 3), static_cast<uint8_t>((w & 0x1F) << 3),
                0};
    } else {
        return {in[2], in[1], in[0], Depth == 32 ? in[3] : uint8_t{0}};
    }
}

/// Converts one row of source pixels into Format.
template <int Depth, EPixelFormat Format>
void ConvertRow(const uint8_t* in, uint8_t* out, int width) {
    for (int x = 0; x < width; ++x, in += Depth / 8, out += BytesPerPixel(Format)) {
        Encode(Format, SourcePixel<Depth>(in), out);
    }
}

template <int Depth> FConvertRow PickForFormat(EPixelFormat target) {
    if (CanvasDepth(target) == 0) {
        return nullptr;
    }
    switch (StoredFormat(target, Depth == 32)) {
    case EPixelFormat::A4R4G4B4:
        return ConvertRow<Depth, EPixelFormat::A4R4G4B4>;
    case EPixelFormat::R5G6B5:
        return ConvertRow<Depth, EPixelFormat::R5G6B5>;
    case EPixelFormat::BytesBGRA:
        return ConvertRow<Depth, EPixelFormat::BytesBGRA>;
    case EPixelFormat::Bytes0RGB:
        return ConvertRow<Depth, EPixelFormat::Bytes0RGB>;
    }
    return nullptr;
}

} // namespace

FConvertRow PickRowConverter(int depth, EPixelFormat format) {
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
