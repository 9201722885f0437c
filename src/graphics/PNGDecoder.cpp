#include "graphics/PNGDecoder.h"

#include "basic/CFileStream.h"
#include "basic/Result.h"
#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "graphics/PixelFormat.h"
#include "graphics/PngBytes.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The one PNG decoder of every system: stb_image inflates and unfilters, and everything it
// would judge differently from a careful reader is judged here first. The chunks before the
// pixels are checked by ProbePNG, so the reader refuses what the probe refuses with the same
// words; the chunks from the pixels on are walked here (stb checks no checksum). stb is then
// given only what counts: the header, the palette of a palette image, a tRNS chunk the
// rules accept, the pixel data and the end. An ancillary chunk that is damaged or misplaced
// is dropped, as a lenient reader drops it, instead of failing in stb.

namespace Graphics {

namespace {

constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

/// The chunks stb is given, and what they say.
struct SPngStream {
    std::vector<uint8_t> bytes; ///< signature and chunks, as a file
    int colourType = 0;
    int bitDepth = 0;
    uint32_t paletteEntries = 0;
    bool keptTransparency = false;
};

void AppendChunk(SPngStream& png, const uint8_t* chunk, uint32_t length) {
    png.bytes.insert(png.bytes.end(), chunk, chunk + 12 + static_cast<size_t>(length));
}

/// Whether a tRNS chunk of length counts for the image so far: one of the length its colour
/// type takes; any other is dropped.
bool TransparencyCounts(const SPngStream& png, uint32_t length) {
    return (png.colourType == 0 && length == 2) || (png.colourType == 2 && length == 6) ||
           (png.colourType == 3 && png.paletteEntries != 0 && length > 0 &&
            length <= png.paletteEntries);
}

/// Adds the chunk before the pixel data to png when stb is to see it; the probe has made
/// every check that refuses the file on these chunks.
void TakeHeaderChunk(SPngStream& png, const std::string& name, const uint8_t* chunk,
                     uint32_t length, bool crcHolds) {
    const uint8_t* body = chunk + 8;
    if (name == "IHDR") {
        png.bitDepth = body[8];
        png.colourType = body[9];
        AppendChunk(png, chunk, length);
    } else if (name == "PLTE") {
        // Other images may carry a suggested palette, which the build does not use.
        if (png.colourType == 3 && png.paletteEntries == 0) {
            png.paletteEntries = std::min(length / 3, 1u << png.bitDepth);
            AppendChunk(png, chunk, length);
        }
    } else if (name == "tRNS" && crcHolds && !png.keptTransparency &&
               TransparencyCounts(png, length)) {
        png.keptTransparency = true;
        AppendChunk(png, chunk, length);
    }
}

/// Walks the chunks of data up to IEND into png; fails when one is damaged.
Basic::SResult CollectChunks(const std::vector<uint8_t>& data, SPngStream& png) {
    const auto damaged = [](const std::string& what) {
        return Basic::SResult::Fail("damaged PNG data (" + what + ")");
    };
    const Basic::SResult ends = Basic::SResult::Fail("the file ends inside its PNG data");
    png.bytes.assign(kPngSignature, kPngSignature + sizeof kPngSignature);
    size_t at = sizeof kPngSignature;
    bool sawPixels = false;
    bool afterPixels = false; ///< another chunk followed the pixel data
    for (;;) {
        if (data.size() - at < 8) {
            return ends;
        }
        const uint8_t* chunk = &data[at];
        const uint32_t length = PngWord(chunk);
        const std::string name(reinterpret_cast<const char*>(chunk + 4), 4);
        if (length > kMaxChunkLength) {
            return damaged("PNG unsigned integer out of range");
        }
        for (int i = 4; i < 8; ++i) {
            if (!std::isalpha(chunk[i])) {
                return damaged("invalid chunk type");
            }
        }
        if (data.size() - at - 8 < static_cast<size_t>(length) + 4) {
            return ends;
        }
        const bool critical = (chunk[4] & 0x20) == 0;
        const bool crcHolds = (AddToPngCrc(0xFFFFFFFFu, chunk + 4, length + 4u) ^ 0xFFFFFFFFu) ==
                              PngWord(chunk + 8 + length);
        if (critical && !crcHolds) {
            return damaged(name + ": CRC error");
        }
        at += 12 + static_cast<size_t>(length);
        if (name == "IDAT") {
            if (afterPixels) {
                return damaged("Too many IDATs found");
            }
            sawPixels = true;
            AppendChunk(png, chunk, length);
            continue;
        }
        afterPixels = sawPixels;
        if (name == "IEND") {
            AppendChunk(png, chunk, length);
            return Basic::SResult::Ok();
        }
        if (!sawPixels) {
            TakeHeaderChunk(png, name, chunk, length, crcHolds);
        } else if (critical) {
            return damaged(name + ": out of place");
        }
    }
}

struct SStbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

/// Reads the rest of stream from its position into data.
Basic::SResult ReadRest(Basic::CFileStream& stream, std::vector<uint8_t>& data) {
    const int64_t size = std::max<int64_t>(stream.GetSize() - stream.Tell(), 0);
    // stb takes the file's length as an int.
    if (size > INT_MAX) {
        return Basic::SResult::Fail("the PNG file is larger than 2 GB");
    }
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return Basic::SResult::Fail("not enough memory to read a PNG file");
    }
    if (!data.empty() && !stream.Read(data.data(), data.size())) {
        return Basic::SResult::Fail("the file ends inside its PNG data");
    }
    return Basic::SResult::Ok();
}

/// Copies stb's R, G, B (, A) rows into canvas through convert, which takes B, G, R (, A) as
/// in a TGA.
void ConvertRows(const stbi_uc* pixels, int width, int height, int channels, FConvertRow convert,
                 CCanvas& canvas) {
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint8_t> row(rowBytes);
    uint8_t* target = canvas.Lock();
    const auto pitch = static_cast<size_t>(canvas.GetPitch());
    for (int r = 0; r < height; ++r) {
        const stbi_uc* source = pixels + rowBytes * static_cast<size_t>(r);
        for (size_t x = 0; x < rowBytes; x += static_cast<size_t>(channels)) {
            row[x] = source[x + 2];
            row[x + 1] = source[x + 1];
            row[x + 2] = source[x];
            if (channels == 4) {
                row[x + 3] = source[x + 3];
            }
        }
        convert(row.data(), target + pitch * static_cast<size_t>(r), width);
    }
    canvas.Unlock();
}

} // namespace

bool DecodePng(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
               Basic::CCharString* reason, bool* hasAlpha) {
    const int64_t start = stream.Tell();
    SPNGInfo info;
    Basic::CCharString refusal;
    if (!ProbePNG(stream, info, &refusal)) {
        return FailPng(canvas, reason, refusal.Str());
    }
    std::vector<uint8_t> data;
    stream.Seek(start);
    if (const Basic::SResult read = ReadRest(stream, data); !read) {
        return FailPng(canvas, reason, read.reason.Str());
    }
    SPngStream png;
    if (const Basic::SResult sound = CollectChunks(data, png); !sound) {
        return FailPng(canvas, reason, sound.reason.Str());
    }
    data.clear();
    data.shrink_to_fit();

    const int channels = info.hasAlpha ? 4 : 3;
    const FConvertRow convert = PickRowConverter(channels * 8, format);
    int width = 0;
    int height = 0;
    int inFile = 0;
    const std::unique_ptr<stbi_uc, SStbFree> pixels(stbi_load_from_memory(
        png.bytes.data(), static_cast<int>(png.bytes.size()), &width, &height, &inFile, channels));
    if (!pixels) {
        const std::string why = stbi_failure_reason() ? stbi_failure_reason() : "";
        if (why == "outofmem") {
            return FailPng(canvas, reason,
                           "not enough memory for " + PngSize(info.width, info.height) + " pixels");
        }
        // The chunks are sound: what stb refuses lies in the compressed pixel data.
        return FailPng(canvas, reason,
                       "damaged PNG data (IDAT: " + (why.empty() ? "cannot be decoded" : why) +
                           ")");
    }
    if (!canvas.Create(width, height, CanvasDepth(format))) {
        return FailPng(canvas, reason,
                       "not enough memory for " + PngSize(info.width, info.height) + " pixels");
    }
    ConvertRows(pixels.get(), width, height, channels, convert, canvas);
    if (hasAlpha) {
        *hasAlpha = info.hasAlpha;
    }
    return true;
}

} // namespace Graphics
