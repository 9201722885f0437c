// The TGA reader over one input, in every target format.

#include "FuzzSupport.h"
#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/TGAReader.h"
#include "support/HeapMeter.h"

#include <cstdio>

// Runs one input through LoadTGA once for each of four pixel formats, with a fresh stream and
// canvas each time, so no pass sees what an earlier one left. After each load the heap peak must
// fit the bound, a refusal must carry a reason and leave the canvas empty, and a success must give
// the size the header states. The first broken promise aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t empty = 0;
    // Type 10 is run-length true colour, where a short packet can expand to many pixels, so its
    // heap is judged by a separate bound.
    const bool rle = size > 2 && data[2] == 10;
    const int64_t bound = rle ? ZentabTest::RleImageHeapBound(static_cast<int64_t>(size))
                              : ZentabTest::LinearHeapBound(static_cast<int64_t>(size));
    for (Graphics::EPixelFormat format :
         {Graphics::EPixelFormat::R5G6B5, Graphics::EPixelFormat::A4R4G4B4,
          Graphics::EPixelFormat::Bytes0RGB, Graphics::EPixelFormat::BytesBGRA}) {
        Basic::CFileStream stream(
            fmemopen(size == 0 ? &empty : const_cast<uint8_t*>(data), size, "rb"));
        // As LoadTGA does for a path: FF FE are the first two header bytes, not a mark.
        if (stream.HasBom()) {
            stream.Seek(0);
        }
        Graphics::CCanvas canvas;
        Basic::CCharString reason;
        bool read = false;
        int64_t peak = 0;
        {
            // The meter lives only around the load, and its peak is taken before the scope ends.
            ZentabTest::CHeapMeter meter;
            read = Graphics::LoadTGA(stream, canvas, format, &reason);
            peak = meter.Peak();
        }
        stream.Close();
        ZentabFuzz::CheckHeap("tga", size, peak, bound);
        ZentabFuzz::CheckRefusal("tga", read, reason.Str());
        if (read) {
            // Both sizes are little-endian: bytes 2C 01 give 44 + 1 * 256 = 300.
            const int width = data[12] | data[13] << 8;
            const int height = data[14] | data[15] << 8;
            const int depth = format == Graphics::EPixelFormat::R5G6B5 ||
                                      format == Graphics::EPixelFormat::A4R4G4B4
                                  ? 16
                                  : 32;
            if (canvas.GetWidth() != width || canvas.GetHeight() != height ||
                canvas.GetBitsPerPixel() != depth ||
                static_cast<int64_t>(canvas.GetSize()) != int64_t{width} * height * (depth / 8)) {
                ZentabFuzz::Broken("tga", "the canvas does not match the header");
            }
        } else if (canvas.GetSize() != 0) {
            ZentabFuzz::Broken("tga", "a refused file left pixels in the canvas");
        }
    }
    return 0;
}
