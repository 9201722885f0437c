/*
 * Splits the reduction to 16 bits in two, so that cropping is decided before any colour is
 * quantized. TakeWideChannels moves the 8-bit channels into a vector and leaves a 16-bit canvas
 * with alpha only. The caller keeps that vector and its row width while the canvas is cropped,
 * then hands both to QuantizeInto with the left and top offsets of what remained.
 */
#include "editor/QuantizeImage.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace EditorBrin {

// R5G6B5 has no alpha bits, so its wide form carries none; other targets get a format with alpha.
Graphics::EPixelFormat WideTarget(Graphics::EPixelFormat target16) {
    return target16 == Graphics::EPixelFormat::R5G6B5 ? Graphics::EPixelFormat::Bytes0RGB
                                                      : Graphics::EPixelFormat::BytesBGRA;
}

bool TakeWideChannels(Graphics::CCanvas& canvas, Graphics::EPixelFormat target16,
                      bool sourceHasAlpha, std::vector<Graphics::SRgba>& wide) {
    const int32_t w = canvas.GetWidth();
    const int32_t h = canvas.GetHeight();
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    try {
        wide.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (count > 0) {
        Graphics::DecodeRow(Graphics::StoredFormat(WideTarget(target16), sourceHasAlpha),
                            canvas.GetPixels(), count, wide.data());
    }
    // Has to happen before the loop below, which takes the canvas's alpha nibble from wide.
    if (target16 == Graphics::EPixelFormat::A4R4G4B4 && !sourceHasAlpha) {
        for (Graphics::SRgba& c : wide) {
            c.a = 0;
        }
    }
    // The decoding above must be finished by now, since the canvas gives up its 32-bit pixels
    // here.
    if (!canvas.Create(w, h, 16)) {
        return false;
    }
    // Only the alpha nibble, which is all the analysis looks at; QuantizeInto writes the
    // texels of what the analysis keeps.
    uint8_t* words = canvas.Lock();
    const bool withAlpha = target16 == Graphics::EPixelFormat::A4R4G4B4;
    for (size_t i = 0; i < count; ++i) {
        words[2 * i] = 0;
        // The high byte of each little-endian word holds alpha in its upper four bits: alpha 0xB7
        // gives the word 0xB000, and alpha 0x0F gives 0.
        words[2 * i + 1] = withAlpha ? static_cast<uint8_t>(wide[i].a & 0xF0) : 0;
    }
    canvas.Unlock();
    return true;
}

void QuantizeInto(const std::vector<Graphics::SRgba>& wide, int32_t wideWidth, int32_t left,
                  int32_t top, Graphics::EPixelFormat target16, Graphics::EQuantize rule,
                  bool quantizeAlpha, Graphics::CCanvas& canvas) {
    const int32_t w = canvas.GetWidth();
    const int32_t h = canvas.GetHeight();
    if (w <= 0 || h <= 0) {
        return;
    }
    // Rows cut off at the bottom do not matter here, because only the first h rows are read.
    if (left == 0 && top == 0 && w == wideWidth) {
        // Nothing cut off on the left or on top: the rows lie in wide as they are.
        Graphics::QuantizeTexels(wide.data(), w, h, target16, rule, quantizeAlpha, canvas.Lock());
        canvas.Unlock();
        return;
    }
    std::vector<Graphics::SRgba> part(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        // With wideWidth 10, left 2 and top 3, row y = 1 starts at 4 * 10 + 2 = 42. The caller
        // must keep left + w within wideWidth and top + h within the rows of wide.
        const size_t from = static_cast<size_t>(top + y) * static_cast<size_t>(wideWidth) +
                            static_cast<size_t>(left);
        std::copy_n(wide.begin() + static_cast<std::ptrdiff_t>(from), w,
                    part.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    Graphics::QuantizeTexels(part.data(), w, h, target16, rule, quantizeAlpha, canvas.Lock());
    canvas.Unlock();
}

} // namespace EditorBrin
