#include "graphics/PNGReader.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/ImageFile.h"
#include "graphics/PNGDecoder.h"

#include <string>

namespace Graphics {

namespace {

/// No deflate stream inflates to more than this many bytes per byte of input.
constexpr int64_t kMaxDeflateRatio = 1032;

} // namespace

bool FailPng(CCanvas& canvas, Basic::CCharString* reason, const std::string& text) {
    canvas.Clear();
    if (reason) {
        *reason = text;
    }
    return false;
}

std::string PngSize(uint32_t width, uint32_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string CheckPngSides(uint32_t width, uint32_t height) {
    if (width > kMaxPngSide || height > kMaxPngSide) {
        return "the image is " + PngSize(width, height) + " pixels; at most " +
               PngSize(kMaxPngSide, kMaxPngSide) + " are supported";
    }
    return {};
}

std::string CheckPngStoredSize(uint32_t width, uint32_t height, int64_t stored, int64_t remaining) {
    if (stored > remaining * kMaxDeflateRatio) {
        return "the file is too short for a " + PngSize(width, height) + " image (" +
               std::to_string(stored) + " bytes of pixel rows cannot be compressed into the " +
               std::to_string(remaining) + " bytes left)";
    }
    return {};
}

bool LoadPNG(const char* path, CCanvas& canvas, int32_t format, Basic::CCharString* reason,
             bool* hasAlpha) {
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        return LoadPNG(stream, canvas, format, reason, hasAlpha);
    });
}

bool LoadPNG(Basic::CFileStream& stream, CCanvas& canvas, int32_t format,
             Basic::CCharString* reason, bool* hasAlpha) {
    if (hasAlpha) {
        *hasAlpha = false;
    }
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "the file is not open";
        }
        return false;
    }
    if (!PickRowConverter(32, format)) {
        return FailPng(canvas, reason, "unknown target format " + std::to_string(format));
    }
    return DecodePng(stream, canvas, format, reason, hasAlpha);
}

} // namespace Graphics
