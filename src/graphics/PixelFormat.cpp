/*
 * Turns rows of texels into colours or into wider texels with the header's per-texel functions.
 * DecodeRow picks the DecodeAll instance for its format, whose loop then steps by that format's
 * texel size.
 */
#include "graphics/PixelFormat.h"

namespace Graphics {

namespace {

template <EPixelFormat Format> void DecodeAll(const uint8_t* texels, size_t count, SRgba* out) {
    for (size_t i = 0; i < count; ++i, texels += BytesPerPixel(Format)) {
        out[i] = DecodeToRgba(Format, texels);
    }
}

} // namespace

void DecodeRow(EPixelFormat format, const uint8_t* texels, size_t count, SRgba* out) {
    // The format is chosen once per row, not per texel.
    switch (format) {
    case EPixelFormat::A4R4G4B4:
        DecodeAll<EPixelFormat::A4R4G4B4>(texels, count, out);
        return;
    case EPixelFormat::R5G6B5:
        DecodeAll<EPixelFormat::R5G6B5>(texels, count, out);
        return;
    case EPixelFormat::BytesBGRA:
        DecodeAll<EPixelFormat::BytesBGRA>(texels, count, out);
        return;
    case EPixelFormat::Bytes0RGB:
        DecodeAll<EPixelFormat::Bytes0RGB>(texels, count, out);
        return;
    }
}

// Needs 4 * count bytes of output, twice the input. Widening in place would fail: texel 0 would
// overwrite texel 1 before it is read.
void WidenRow(const uint8_t* a4r4g4b4, size_t count, uint8_t* bytesBgra) {
    for (size_t i = 0; i < count; ++i) {
        Encode(EPixelFormat::BytesBGRA, WidenA4R4G4B4(a4r4g4b4 + 2 * i), bytesBgra + 4 * i);
    }
}

} // namespace Graphics
