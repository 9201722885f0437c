#include "graphics/PNGReader.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/ImageFile.h"
#include "graphics/PNGDecoder.h"

#include <algorithm>
#include <array>
#include <string>

namespace Graphics {

namespace {

/// No deflate stream inflates to more than this many bytes per byte of input.
constexpr int64_t kMaxDeflateRatio = 1032;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;
/// A palette of 256 entries; no other critical chunk before the pixels is longer.
constexpr uint32_t kMaxHeaderChunk = 768;

uint32_t BigEndian(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

uint32_t Crc32(const uint8_t* bytes, size_t length) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

/// Samples per pixel of an IHDR colour type with a bit depth it allows; 0 for any other pair.
int ChannelsOf(int colourType, int depth) {
    const bool byteDepth = depth == 8 || depth == 16;
    switch (colourType) {
    case 0:
        return byteDepth || depth == 1 || depth == 2 || depth == 4 ? 1 : 0;
    case 2:
        return byteDepth ? 3 : 0;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 ? 1 : 0;
    case 4:
        return byteDepth ? 2 : 0;
    case 6:
        return byteDepth ? 4 : 0;
    default:
        return 0;
    }
}

/// The chunk walk of ProbePNG; an empty text when the chunks up to the first IDAT are sound.
std::string ProbeChunks(Basic::CFileStream& stream, SPNGInfo& info) {
    uint8_t signature[sizeof kSignature] = {};
    if (!stream.Read(signature, sizeof signature) ||
        !std::equal(signature, signature + sizeof signature, kSignature)) {
        return "not a PNG file (the 8-byte PNG signature is missing)";
    }
    const std::string ends = "the file ends inside its PNG data";
    bool sawHeader = false;
    bool sawPalette = false;
    int colourType = 0;
    int64_t storedRowBytes = 0;
    // Type and data of the chunk being checked, then its CRC.
    std::array<uint8_t, 4 + kMaxHeaderChunk + 4> chunk{};
    for (;;) {
        uint8_t head[8] = {};
        if (!stream.Read(head, sizeof head)) {
            return ends;
        }
        const uint32_t length = BigEndian(head);
        const std::string name(reinterpret_cast<const char*>(head + 4), 4);
        if (length > kMaxChunkLength) {
            return "damaged PNG data (PNG unsigned integer out of range)";
        }
        if (!sawHeader && name != "IHDR") {
            return "damaged PNG data (Missing IHDR before " + name + ")";
        }
        if (name == "IDAT") {
            if (!sawHeader || (colourType == 3 && !sawPalette)) {
                return "damaged PNG data (Missing PLTE before IDAT)";
            }
            if (const std::string sides = CheckPngSides(info.width, info.height); !sides.empty()) {
                return sides;
            }
            return CheckPngStoredSize(info.width, info.height,
                                      storedRowBytes * static_cast<int64_t>(info.height),
                                      stream.GetSize() - stream.Tell());
        }
        if (stream.GetSize() - stream.Tell() < int64_t{length} + 4) {
            return ends;
        }
        const bool critical = (head[4] & 0x20) == 0;
        if (!critical) {
            // A damaged ancillary chunk is dropped; only tRNS matters before the pixels.
            if (name == "tRNS") {
                info.hasAlpha = true;
            }
            stream.Seek(stream.Tell() + length + 4);
            continue;
        }
        if (name == "IEND") {
            return "damaged PNG data (Not enough image data)";
        }
        if (name != "IHDR" && name != "PLTE") {
            return "damaged PNG data (" + name + ": unknown critical chunk)";
        }
        if (length > kMaxHeaderChunk) {
            return "damaged PNG data (" + name + ": invalid)";
        }
        std::copy(head + 4, head + 8, chunk.begin());
        if (!stream.Read(chunk.data() + 4, length + 4)) {
            return ends;
        }
        const uint8_t* body = chunk.data() + 4;
        if (Crc32(chunk.data(), length + 4) != BigEndian(body + length)) {
            return "damaged PNG data (" + name + ": CRC error)";
        }
        if (name == "PLTE") {
            sawPalette = true;
            continue;
        }
        if (sawHeader) {
            return "damaged PNG data (IHDR: out of place)";
        }
        if (length != 13) {
            return "damaged PNG data (IHDR: invalid)";
        }
        sawHeader = true;
        info.width = BigEndian(body);
        info.height = BigEndian(body + 4);
        const int depth = body[8];
        colourType = body[9];
        const int channels = ChannelsOf(colourType, depth);
        if (info.width == 0 || info.height == 0 || info.width > kMaxChunkLength ||
            info.height > kMaxChunkLength || channels == 0 || body[10] != 0 || body[11] != 0 ||
            body[12] > 1) {
            return "damaged PNG data (IHDR: invalid)";
        }
        info.hasAlpha = colourType == 4 || colourType == 6;
        info.interlaced = body[12] == 1;
        storedRowBytes = (static_cast<int64_t>(info.width) * depth * channels + 7) / 8;
    }
}

} // namespace

bool ProbePNG(const char* path, SPNGInfo& info, Basic::CCharString* reason) {
    return ReadImageFile(
        path, reason, [&](Basic::CFileStream& stream) { return ProbePNG(stream, info, reason); });
}

bool ProbePNG(Basic::CFileStream& stream, SPNGInfo& info, Basic::CCharString* reason) {
    info = SPNGInfo();
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "the file is not open";
        }
        return false;
    }
    const std::string failure = ProbeChunks(stream, info);
    if (!failure.empty()) {
        if (reason) {
            *reason = failure;
        }
        return false;
    }
    return true;
}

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
