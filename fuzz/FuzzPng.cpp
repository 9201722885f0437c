// The PNG reader over one input, in every target format.

#include "FuzzSupport.h"
#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "support/HeapMeter.h"
#include "support/PngFiles.h"

#include <cstdio>
#include <vector>

namespace {

/// The reader allocates only for rows the rest of the file can inflate to: 1032 bytes per
/// byte of input, up to 8 pixels per byte (1-bit grey). Each pixel takes at most 4 canvas
/// bytes, 4 more while an interlaced image is read whole, and a share of the row buffers.
int64_t PngHeapBound(int64_t inputSize) {
    return 1032 * 8 * 12 * inputSize + ZentabTest::kHeapSlack;
}

uint32_t BigEndian(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

/// Reads data in every target format and checks what the reader promises.
void ReadInEveryFormat(const uint8_t* data, size_t size) {
    static uint8_t empty = 0;
    // The header probe the build and lint trust before decoding: what it refuses, the reader
    // refuses; where both read, they agree on the size and the alpha.
    Graphics::SPNGInfo probed;
    bool probePassed = false;
    {
        Basic::CFileStream stream(
            fmemopen(size == 0 ? &empty : const_cast<uint8_t*>(data), size, "rb"));
        if (stream.HasBom()) {
            stream.Seek(0);
        }
        Basic::CCharString reason;
        probePassed = Graphics::ProbePNG(stream, probed, &reason);
        stream.Close();
        ZentabFuzz::CheckRefusal("png", probePassed, reason.Str());
    }
    for (Graphics::EPixelFormat format :
         {Graphics::EPixelFormat::R5G6B5, Graphics::EPixelFormat::A4R4G4B4,
          Graphics::EPixelFormat::Bytes0RGB, Graphics::EPixelFormat::BytesBGRA}) {
        Basic::CFileStream stream(
            fmemopen(size == 0 ? &empty : const_cast<uint8_t*>(data), size, "rb"));
        // As LoadPNG does for a path: FF FE would be the first signature bytes, not a mark.
        if (stream.HasBom()) {
            stream.Seek(0);
        }
        Graphics::CCanvas canvas;
        Basic::CCharString reason;
        bool read = false;
        bool hasAlpha = false;
        int64_t peak = 0;
        {
            ZentabTest::CHeapMeter meter;
            read = Graphics::LoadPNG(stream, canvas, format, &reason, &hasAlpha);
            peak = meter.Peak();
        }
        stream.Close();
        ZentabFuzz::CheckHeap("png", size, peak, PngHeapBound(static_cast<int64_t>(size)));
        ZentabFuzz::CheckRefusal("png", read, reason.Str());
        if (read) {
            // A file that was read has its header chunk right after the signature.
            const int64_t width = BigEndian(data + 16);
            const int64_t height = BigEndian(data + 20);
            const int depth = Graphics::CanvasDepth(format);
            if (canvas.GetWidth() != width || canvas.GetHeight() != height ||
                canvas.GetBitsPerPixel() != depth ||
                static_cast<int64_t>(canvas.GetSize()) != width * height * (depth / 8)) {
                ZentabFuzz::Broken("png", "the canvas does not match the header");
            }
            if (!probePassed) {
                ZentabFuzz::Broken("png", "the probe refused a file the reader reads");
            }
            if (probed.width != width || probed.height != height || probed.hasAlpha != hasAlpha) {
                ZentabFuzz::Broken("png", "the probe and the reader disagree on size or alpha");
            }
        } else if (canvas.GetSize() != 0) {
            ZentabFuzz::Broken("png", "a refused file left pixels in the canvas");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadInEveryFormat(data, size);
    // Mutations nearly always break a checksum; with the checksums made right again they
    // reach the decoder.
    std::vector<uint8_t> fixed(data, data + size);
    ZentabTest::FixAllPngCrcs(fixed);
    ReadInEveryFormat(fixed.data(), fixed.size());
    return 0;
}
