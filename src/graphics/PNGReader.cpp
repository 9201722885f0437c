/*
 * Judges a PNG by its chunks up to the first IDAT, without inflating anything, and leads into the
 * decoder. The path overloads open the file through ReadImageFile and forward to the stream
 * overloads, which expect the stream at the signature. LoadPNG checks only its arguments and
 * passes on to DecodePng, which runs ProbePNG on the same stream, seeks back and decodes; a
 * refused header therefore reads the same from probe and loader. The probe leaves the stream
 * wherever its walk stopped, so a caller that reads on must seek first.
 */
#include "graphics/PNGReader.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/ImageFile.h"
#include "graphics/PNGDecoder.h"
#include "graphics/PngBytes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace Graphics {

namespace {

/// No deflate stream inflates to more than this many bytes per byte of input.
constexpr int64_t kMaxDeflateRatio = 1032;

// Bounds the sides in IHDR as well as chunk lengths: PNG keeps both kinds of number within 31
// bits.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFFu;

/// Samples per pixel of an IHDR colour type with a bit depth it allows; 0 for any other pair.
int ChannelsOf(int colourType, int depth) {
    const bool byteDepth = depth == 8 || depth == 16;
    switch (colourType) {
    case 0:
        return byteDepth || depth == 1 || depth == 2 || depth == 4 ? 1 : 0;
    case 2:
        return byteDepth ? 3 : 0;
    // A palette pixel is stored as one index, so it counts as one sample here although it expands
    // to three or four channels later.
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

/// One chunk before the pixels: its data (the first bytes of it) and whether its CRC holds.
struct SChunk {
    std::string name;
    uint32_t length = 0;
    // Sixteen bytes are enough because only IHDR's 13 are looked at; PLTE and tRNS are judged by
    // length and CRC alone.
    std::array<uint8_t, 16> start{}; ///< the first bytes of the data
    bool crcHolds = false;
};

/// Reads the data and the CRC of the chunk whose length and type are head; false when the
/// file ends first.
bool ReadChunk(Basic::CFileStream& stream, const uint8_t* head, SChunk& chunk) {
    // The CRC covers the type and the data but not the length, hence the start at head + 4.
    uint32_t crc = AddToPngCrc(0xFFFFFFFFu, head + 4, 4);
    uint8_t block[4096];
    // Going block by block keeps memory fixed whatever length the chunk claims; an empty chunk
    // skips the loop and goes straight to its CRC.
    for (uint32_t done = 0; done < chunk.length;) {
        const auto part =
            static_cast<uint32_t>(std::min<size_t>(sizeof block, chunk.length - done));
        if (!stream.Read(block, part)) {
            return false;
        }
        // Only the first block gets here, since later ones begin at 4096 or beyond. A 13-byte IHDR
        // copies 13 bytes, a 5000-byte chunk copies 16.
        if (done < chunk.start.size()) {
            std::copy(block, block + std::min<size_t>(part, chunk.start.size() - done),
                      chunk.start.begin() + done);
        }
        crc = AddToPngCrc(crc, block, part);
        done += part;
    }
    uint8_t stored[4] = {};
    if (!stream.Read(stored, sizeof stored)) {
        return false;
    }
    chunk.crcHolds = (crc ^ 0xFFFFFFFFu) == PngWord(stored);
    return true;
}

/// The chunk walk of ProbePNG; an empty text when the chunks up to the first IDAT are sound.
/// It follows libpng: a damaged critical chunk spoils the file, a damaged or misplaced
/// ancillary one is dropped.
std::string ProbeChunks(Basic::CFileStream& stream, SPNGInfo& info) {
    uint8_t signature[sizeof kPngSignature] = {};
    if (!stream.Read(signature, sizeof signature) ||
        !std::equal(signature, signature + sizeof signature, kPngSignature)) {
        return "not a PNG file (the 8-byte PNG signature is missing)";
    }
    const std::string ends = "the file ends inside its PNG data";
    bool sawHeader = false;
    uint32_t paletteEntries = 0;
    int colourType = 0;
    int bitDepth = 0;
    int64_t storedRowBytes = 0;
    for (;;) {
        uint8_t head[8] = {};
        if (!stream.Read(head, sizeof head)) {
            return ends;
        }
        SChunk chunk;
        chunk.length = PngWord(head);
        chunk.name.assign(reinterpret_cast<const char*>(head + 4), 4);
        const std::string& name = chunk.name;
        if (chunk.length > kMaxChunkLength) {
            return "damaged PNG data (PNG unsigned integer out of range)";
        }
        // Comes before the messages that quote name, so they show letters and no raw bytes.
        for (int i = 4; i < 8; ++i) {
            if (!std::isalpha(head[i])) {
                return "damaged PNG data (invalid chunk type)";
            }
        }
        if (!sawHeader && name != "IHDR") {
            return "damaged PNG data (Missing IHDR before " + name + ")";
        }
        // Checked before the data is read, so that body[0] to body[12] are all filled when IHDR is
        // parsed below.
        if (name == "IHDR" && chunk.length != 13) {
            return "damaged PNG data (IHDR: invalid)";
        }
        if (name == "IDAT") {
            if (colourType == 3 && paletteEntries == 0) {
                return "damaged PNG data (Missing PLTE before IDAT)";
            }
            // Must come before the multiplication below. Sides near 2^31 with four 16-bit channels
            // would need about 2^65 bytes and overflow int64_t; with both sides at most 65535 the
            // product stays near 3.4 * 10^10.
            if (const std::string sides = CheckPngSides(info.width, info.height); !sides.empty()) {
                return sides;
            }
            return CheckPngStoredSize(info.width, info.height,
                                      storedRowBytes * static_cast<int64_t>(info.height),
                                      stream.GetSize() - stream.Tell());
        }
        if (stream.GetSize() - stream.Tell() < int64_t{chunk.length} + 4) {
            return ends;
        }
        // Bit 0x20 is what makes an ASCII letter lower case, and PNG marks ancillary chunks by a
        // lower-case first letter: 'I' (0x49) is critical, 't' (0x74) is not.
        const bool critical = (head[4] & 0x20) == 0;
        if (!critical && name != "tRNS") {
            // Steps over the data and the 4-byte CRC unread, since a chunk that is dropped anyway
            // cannot spoil the file.
            stream.Seek(stream.Tell() + chunk.length + 4);
            continue;
        }
        // IDAT returns above, so an IEND seen here means that the file has no pixel data.
        if (name == "IEND") {
            return "damaged PNG data (Not enough image data)";
        }
        if (critical && name != "IHDR" && name != "PLTE") {
            return "damaged PNG data (" + name + ": unknown critical chunk)";
        }
        if (!ReadChunk(stream, head, chunk)) {
            return ends;
        }
        if (!chunk.crcHolds) {
            // ReadChunk has consumed the whole chunk, so the walk resumes at the next head and a
            // damaged tRNS leaves hasAlpha unset.
            if (!critical) {
                continue;
            }
            return "damaged PNG data (" + name + ": CRC error)";
        }
        const uint8_t* body = chunk.start.data();
        if (name == "IHDR") {
            if (sawHeader) {
                return "damaged PNG data (IHDR: out of place)";
            }
            sawHeader = true;
            info.width = PngWord(body);
            info.height = PngWord(body + 4);
            bitDepth = body[8];
            colourType = body[9];
            const int channels = ChannelsOf(colourType, bitDepth);
            // Compression and filter method have 0 as their only value, and interlace is 0 or 1.
            if (info.width == 0 || info.height == 0 || info.width > kMaxChunkLength ||
                info.height > kMaxChunkLength || channels == 0 || body[10] != 0 || body[11] != 0 ||
                body[12] > 1) {
                return "damaged PNG data (IHDR: invalid)";
            }
            info.hasAlpha = colourType == 4 || colourType == 6;
            info.interlaced = body[12] == 1;
            // Rounded up to whole bytes: 10 pixels of one 1-bit sample take (10 + 7) / 8 = 2
            // bytes.
            storedRowBytes = (static_cast<int64_t>(info.width) * bitDepth * channels + 7) / 8;
        } else if (name == "PLTE") {
            // Other images may carry a suggested palette, which the build does not use.
            if (colourType == 3) {
                // A non-zero count means a second PLTE. 768 bytes are 256 entries of three. At bit
                // depth 2, a 48-byte palette has 16 entries but counts as 4, so a 5-byte tRNS
                // after it is dropped.
                if (paletteEntries != 0 || chunk.length == 0 || chunk.length % 3 != 0 ||
                    chunk.length > 768) {
                    return "damaged PNG data (PLTE: invalid)";
                }
                // Entries beyond what the bit depth can index are dropped.
                paletteEntries = std::min(chunk.length / 3, 1u << bitDepth);
            }
        } else {
            // tRNS: one of the length its colour type takes counts; libpng drops any other.
            if ((colourType == 0 && chunk.length == 2) || (colourType == 2 && chunk.length == 6) ||
                (colourType == 3 && paletteEntries != 0 && chunk.length > 0 &&
                 chunk.length <= paletteEntries)) {
                // DecodePng asks stb for four channels when this is set, and its
                // TransparencyCounts applies the same length rules to decide whether stb sees the
                // chunk; change both together.
                info.hasAlpha = true;
            }
        }
    }
}

} // namespace

bool ProbePNG(const char* path, SPNGInfo& info, Basic::CCharString* reason) {
    return ReadImageFile(
        path, reason, [&](Basic::CFileStream& stream) { return ProbePNG(stream, info, reason); });
}

bool ProbePNG(Basic::CFileStream& stream, SPNGInfo& info, Basic::CCharString* reason) {
    // Clears what an earlier call left. A failure after IHDR can still leave info partly filled,
    // so use it only on true.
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
    // With 100 bytes left, at most 103200 bytes of rows pass. The filter byte of each row is not
    // counted in stored, so the test errs towards accepting.
    if (stored > remaining * kMaxDeflateRatio) {
        return "the file is too short for a " + PngSize(width, height) + " image (" +
               std::to_string(stored) + " bytes of pixel rows cannot be compressed into the " +
               std::to_string(remaining) + " bytes left)";
    }
    return {};
}

bool LoadPNG(const char* path, CCanvas& canvas, EPixelFormat format, Basic::CCharString* reason,
             bool* hasAlpha) {
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        return LoadPNG(stream, canvas, format, reason, hasAlpha);
    });
}

bool LoadPNG(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason, bool* hasAlpha) {
    // Set before the checks because DecodePng writes it only on success.
    if (hasAlpha) {
        *hasAlpha = false;
    }
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "the file is not open";
        }
        return false;
    }
    // DecodePng calls the converter it picks without testing it, so an unknown format has to stop
    // here.
    if (!PickRowConverter(32, format)) {
        return FailPng(canvas, reason,
                       "unknown target format " + std::to_string(FormatCode(format)));
    }
    return DecodePng(stream, canvas, format, reason, hasAlpha);
}

} // namespace Graphics
