#include "graphics/PNGDecoder.h"

#include "basic/CFileStream.h"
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
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The PNG reader of the Windows build: Debian ships no libpng for mingw, so stb_image
// decodes. The chunks are walked here first, so that the file is refused for the same
// damage as on Linux (stb checks no checksum), and alpha is decided as there: an alpha
// channel or a tRNS chunk. The pixels are the same; stb, like the Linux reader, keeps the
// high byte of 16-bit channels and expands grey, palette and low bit depths alike.

namespace Graphics {

namespace {

/// What the chunks before the pixels say.
struct SPngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int64_t storedRowBytes = 0; ///< a row as stored
    bool hasAlpha = false;
    size_t pixelDataStart = 0; ///< offset of the first IDAT's data
};

/// Walks the chunks up to IEND; an empty text when they are sound.
std::string CheckChunks(const std::vector<uint8_t>& data, SPngHeader& header) {
    size_t at = sizeof kPngSignature;
    bool sawHeader = false;
    bool sawPixels = false;
    for (;;) {
        if (data.size() - at < 8) {
            return "the file ends inside its PNG data";
        }
        const uint32_t length = PngWord(&data[at]);
        const uint8_t* type = &data[at + 4];
        const std::string name(reinterpret_cast<const char*>(type), 4);
        if (length > 0x7FFFFFFFu) {
            return "damaged PNG data (PNG unsigned integer out of range)";
        }
        if (!sawHeader && name != "IHDR") {
            return "damaged PNG data (Missing IHDR before " + name + ")";
        }
        if (name == "IDAT" && !sawPixels) {
            sawPixels = true;
            header.pixelDataStart = at + 8;
        }
        if (data.size() - at - 8 < static_cast<size_t>(length) + 4) {
            return "the file ends inside its PNG data";
        }
        const uint8_t* body = type + 4;
        // A damaged ancillary chunk is dropped; a damaged critical one spoils the file.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical &&
            (AddToPngCrc(0xFFFFFFFFu, type, length + 4u) ^ 0xFFFFFFFFu) != PngWord(body + length)) {
            return "damaged PNG data (" + name + ": CRC error)";
        }
        if (name == "IHDR") {
            if (length != 13) {
                return "damaged PNG data (IHDR: invalid)";
            }
            sawHeader = true;
            header.width = PngWord(body);
            header.height = PngWord(body + 4);
            const int depth = body[8];
            const int colourType = body[9];
            static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const int channels = colourType <= 6 ? kChannels[colourType] : 0;
            if (header.width == 0 || header.height == 0 || channels == 0) {
                return "damaged PNG data (IHDR: invalid)";
            }
            header.hasAlpha = colourType == 4 || colourType == 6;
            header.storedRowBytes = (static_cast<int64_t>(header.width) * depth * channels + 7) / 8;
        } else if (name == "tRNS" && !sawPixels) {
            header.hasAlpha = true;
        } else if (name == "IEND") {
            return sawPixels ? std::string() : "damaged PNG data (Not enough image data)";
        }
        at += 12 + static_cast<size_t>(length);
    }
}

struct SStbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

} // namespace

bool DecodePng(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
               Basic::CCharString* reason, bool* hasAlpha) {
    const int64_t start = stream.Tell();
    std::vector<uint8_t> data;
    try {
        data.resize(static_cast<size_t>(std::max<int64_t>(stream.GetSize() - start, 0)));
    } catch (const std::bad_alloc&) {
        return FailPng(canvas, reason, "not enough memory to read a PNG file");
    }
    data.resize(std::fread(data.data(), 1, data.size(), stream.GetHandle()));
    if (data.size() < sizeof kPngSignature ||
        std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) != 0) {
        return FailPng(canvas, reason, "not a PNG file (the 8-byte PNG signature is missing)");
    }

    SPngHeader header;
    const std::string damage = CheckChunks(data, header);
    if (const std::string sides = CheckPngSides(header.width, header.height); !sides.empty()) {
        return FailPng(canvas, reason, sides);
    }
    if (header.pixelDataStart != 0) {
        const int64_t stored = header.storedRowBytes * header.height;
        const std::string tooShort =
            CheckPngStoredSize(header.width, header.height, stored,
                               static_cast<int64_t>(data.size() - header.pixelDataStart));
        if (!tooShort.empty()) {
            return FailPng(canvas, reason, tooShort);
        }
    }
    if (!damage.empty()) {
        return FailPng(canvas, reason, damage);
    }

    // stb gives R, G, B (, A); the row converters take B, G, R (, A) as in a TGA.
    const int channels = header.hasAlpha ? 4 : 3;
    const FConvertRow convert = PickRowConverter(channels * 8, format);
    int width = 0;
    int height = 0;
    int inFile = 0;
    const std::unique_ptr<stbi_uc, SStbFree> pixels(stbi_load_from_memory(
        data.data(), static_cast<int>(data.size()), &width, &height, &inFile, channels));
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return FailPng(canvas, reason,
                       std::string("damaged PNG data (") + (why ? why : "cannot be decoded") + ")");
    }
    if (!canvas.Create(width, height, CanvasDepth(format))) {
        return FailPng(canvas, reason,
                       "not enough memory for " + PngSize(header.width, header.height) + " pixels");
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels);
    std::vector<uint8_t> row(rowBytes);
    uint8_t* target = canvas.Lock();
    const auto pitch = static_cast<size_t>(canvas.GetPitch());
    for (int r = 0; r < height; ++r) {
        const stbi_uc* source = pixels.get() + rowBytes * static_cast<size_t>(r);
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
    if (hasAlpha) {
        *hasAlpha = header.hasAlpha;
    }
    return true;
}

} // namespace Graphics
