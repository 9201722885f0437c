// The KTR reader over one input.

#include "FuzzSupport.h"
#include "basic/CFileStream.h"
#include "support/HeapMeter.h"
#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"

#include <cstdio>

// Reads the input as an in-memory file and checks the outcome both ways: a canvas that was read
// must fit the input's size, and a refusal must leave the canvas empty.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t empty = 0;
    // An empty input may come with a null pointer, so a static byte serves as the buffer; mode rb
    // means nothing is written through the const_cast.
    Basic::CFileStream stream(
        fmemopen(size == 0 ? &empty : const_cast<uint8_t*>(data), size, "rb"));
    Graphics::CCanvas canvas;
    Basic::CCharString reason;
    int32_t originX = 0;
    int32_t originY = 0;
    bool read = false;
    int64_t peak = 0;
    {
        ZentabTest::CHeapMeter meter;
        read = Graphics::LoadKTR(stream, canvas, originX, originY, &reason);
        peak = meter.Peak();
    }
    stream.Close();
    ZentabFuzz::CheckHeap("ktr", size, peak,
                          ZentabTest::LinearHeapBound(static_cast<int64_t>(size)));
    ZentabFuzz::CheckRefusal("ktr", read, reason.Str());
    // At 4 input bytes per pixel, a 10 by 10 canvas needs at least 400.
    if (read && (canvas.GetBitsPerPixel() != 16 ||
                 static_cast<int64_t>(canvas.GetWidth()) * canvas.GetHeight() * 4 >
                     static_cast<int64_t>(size))) {
        ZentabFuzz::Broken("ktr", "the canvas is larger than the planes in the file");
    }
    if (!read && canvas.GetSize() != 0) {
        ZentabFuzz::Broken("ktr", "a refused file left pixels in the canvas");
    }
    return 0;
}
