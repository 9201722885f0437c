#include "graphics/TGAReader.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/ImageFile.h"
#include "graphics/SourceRows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace Graphics {

namespace {

constexpr int kHeaderSize = 18;
constexpr int kMaxPacketPixels = 128;
/// Size of the read-ahead buffer that run-length-encoded pixel data is decoded from.
constexpr size_t kRleChunkSize = 64 * 1024;

/// Image types of the TGA header.
enum class ETgaType : uint8_t {
    NoImage = 0,
    ColourMapped = 1,
    TrueColour = 2,
    Grey = 3,
    RleColourMapped = 9,
    RleTrueColour = 10,
    RleGrey = 11,
    HuffmanColourMapped = 32,
    HuffmanQuadtreeColourMapped = 33,
};

constexpr uint8_t kColourMapPresent = 1;
/// Descriptor bit 5: the first stored row is the top row of the picture.
constexpr uint8_t kTopDownOrigin = 0x20;

struct STgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 0;
    uint16_t colourMapFirst = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelDepth = 0;
    uint8_t descriptor = 0;
};

uint16_t Word(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

STgaHeader ParseHeader(const uint8_t* b) {
    STgaHeader h;
    h.idLength = b[0];
    h.colourMapType = b[1];
    h.imageType = b[2];
    h.colourMapFirst = Word(b + 3);
    h.colourMapLength = Word(b + 5);
    h.colourMapEntrySize = b[7];
    h.xOrigin = Word(b + 8);
    h.yOrigin = Word(b + 10);
    h.width = Word(b + 12);
    h.height = Word(b + 14);
    h.pixelDepth = b[16];
    h.descriptor = b[17];
    return h;
}

const char* TypeName(uint8_t type) {
    switch (static_cast<ETgaType>(type)) {
    case ETgaType::NoImage:
        return "no image data";
    case ETgaType::ColourMapped:
        return "colour-mapped";
    case ETgaType::TrueColour:
        return "true colour";
    case ETgaType::Grey:
        return "grey";
    case ETgaType::RleColourMapped:
        return "run-length-encoded colour-mapped";
    case ETgaType::RleTrueColour:
        return "run-length-encoded true colour";
    case ETgaType::RleGrey:
        return "run-length-encoded grey";
    case ETgaType::HuffmanColourMapped:
    case ETgaType::HuffmanQuadtreeColourMapped:
        return "compressed colour-mapped";
    }
    return "unknown";
}

bool Fail(CCanvas& canvas, Basic::CCharString* reason, const std::string& text) {
    canvas.Clear();
    if (reason) {
        *reason = text;
    }
    return false;
}

/// Decodes run-length-encoded pixels from the stream, one row at a time, through a
/// read-ahead buffer. Packets may cross rows; none may run past the image.
class CRleDecoder {
public:
    CRleDecoder(Basic::CFileStream& stream, int64_t available, int bytesPerPixel,
                int64_t pixelCount, std::unique_ptr<uint8_t[]> chunk)
        : stream_(stream), available_(available), bytesPerPixel_(bytesPerPixel),
          pixelsLeft_(pixelCount), chunk_(std::move(chunk)) {}

    /// Fills row with count pixels; false with reason when the data is damaged or ends.
    bool DecodeRow(uint8_t* row, int count, std::string& reason) {
        int x = 0;
        while (x < count) {
            if (packetLeft_ == 0 && !StartPacket(reason)) {
                return false;
            }
            const int take = std::min(packetLeft_, count - x);
            uint8_t* out = row + static_cast<size_t>(x) * bytesPerPixel_;
            if (repeat_) {
                // Fill by doubling the copied span: few copies even for long runs.
                const size_t total = static_cast<size_t>(take) * bytesPerPixel_;
                size_t filled = static_cast<size_t>(bytesPerPixel_);
                std::memcpy(out, pixel_, filled);
                while (filled < total) {
                    const size_t n = std::min(filled, total - filled);
                    std::memcpy(out + filled, out, n);
                    filled += n;
                }
            } else if (!Take(out, static_cast<size_t>(take) * bytesPerPixel_)) {
                reason = "the file ends inside its run-length-encoded pixels";
                return false;
            }
            packetLeft_ -= take;
            x += take;
        }
        return true;
    }

private:
    bool StartPacket(std::string& reason) {
        uint8_t head = 0;
        if (!Take(&head, 1)) {
            reason = "the file ends inside its run-length-encoded pixels";
            return false;
        }
        repeat_ = (head & 0x80) != 0;
        packetLeft_ = (head & 0x7F) + 1;
        if (packetLeft_ > pixelsLeft_) {
            reason = "a run-length packet runs past the end of the image";
            return false;
        }
        pixelsLeft_ -= packetLeft_;
        if (repeat_ && !Take(pixel_, static_cast<size_t>(bytesPerPixel_))) {
            reason = "the file ends inside its run-length-encoded pixels";
            return false;
        }
        return true;
    }

    /// Copies count bytes out of the read-ahead buffer, refilling it from the stream.
    bool Take(uint8_t* out, size_t count) {
        while (count > 0) {
            if (chunkPos_ == chunkEnd_) {
                const auto want = static_cast<size_t>(
                    std::min<int64_t>(available_, static_cast<int64_t>(kRleChunkSize)));
                if (want == 0 || !stream_.Read(chunk_.get(), want)) {
                    return false;
                }
                available_ -= static_cast<int64_t>(want);
                chunkPos_ = 0;
                chunkEnd_ = want;
            }
            const size_t n = std::min(count, chunkEnd_ - chunkPos_);
            std::memcpy(out, chunk_.get() + chunkPos_, n);
            chunkPos_ += n;
            out += n;
            count -= n;
        }
        return true;
    }

    Basic::CFileStream& stream_;
    int64_t available_;
    int bytesPerPixel_;
    int64_t pixelsLeft_;
    std::unique_ptr<uint8_t[]> chunk_;
    size_t chunkPos_ = 0;
    size_t chunkEnd_ = 0;
    int packetLeft_ = 0;
    bool repeat_ = false;
    uint8_t pixel_[4] = {};
};

std::string Size(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

bool LoadTGA(const char* path, CCanvas& canvas, EPixelFormat format, Basic::CCharString* reason,
             STGAInfo* info) {
    // A leading FF FE of a TGA is its ID length and colour-map type, not a byte-order mark.
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        return LoadTGA(stream, canvas, format, reason, info);
    });
}

namespace {

/// The header of a file whose checks passed, and the bytes of pixel data after it.
struct SCheckedHeader {
    STgaHeader header;
    int64_t remaining = 0;
    bool rle = false;
};

/// Reads the header and makes every check that needs no pixel: a supported type and depth,
/// the image-ID field and colour map inside the file, and room for the pixels the size
/// needs. Leaves the stream at the first pixel; false with failure otherwise.
bool CheckHeader(Basic::CFileStream& stream, SCheckedHeader& checked, std::string& failure,
                 STGAInfo* info) {
    uint8_t headerBytes[kHeaderSize];
    if (!stream.Read(headerBytes, kHeaderSize)) {
        failure = "the file ends inside its 18-byte header";
        return false;
    }
    const STgaHeader header = ParseHeader(headerBytes);
    checked.header = header;
    if (info) {
        info->depth = header.pixelDepth;
        info->topDown = (header.descriptor & kTopDownOrigin) != 0;
        info->width = header.width;
        info->height = header.height;
    }
    const auto type = static_cast<ETgaType>(header.imageType);
    if (type != ETgaType::TrueColour && type != ETgaType::RleTrueColour) {
        failure = "image type " + std::to_string(header.imageType) + " (" +
                  TypeName(header.imageType) +
                  ") is not supported; only true colour (types 2 and 10) is";
        return false;
    }
    const int depth = header.pixelDepth;
    if (depth != 16 && depth != 24 && depth != 32) {
        failure = "pixel depth " + std::to_string(depth) +
                  " is not supported; only 16, 24 and 32 bits are";
        return false;
    }
    // The image-ID field comes first, then the colour map a true-colour file may carry
    // (entries of entry-size bits, rounded up to whole bytes); the pixels follow.
    int64_t skip = header.idLength;
    if (header.colourMapType == kColourMapPresent) {
        skip +=
            static_cast<int64_t>(header.colourMapLength) * ((header.colourMapEntrySize + 7) / 8);
    }
    int64_t remaining = stream.GetSize() - stream.Tell();
    if (skip > remaining) {
        failure = header.colourMapType == kColourMapPresent
                      ? "the file ends inside its image-ID field or colour map"
                      : "the file ends inside its image-ID field";
        return false;
    }
    if (!stream.Skip(skip)) {
        failure = "cannot skip the image-ID field and colour map";
        return false;
    }
    remaining -= skip;

    const int bytesPerPixel = depth / 8;
    const int64_t pixelCount = static_cast<int64_t>(header.width) * header.height;
    const bool rle = type == ETgaType::RleTrueColour;
    // Refuse sizes the file cannot hold before allocating: raw data needs every pixel; the
    // smallest run-length encoding is one run packet (1 byte + 1 pixel) per 128 pixels.
    const int64_t smallest =
        rle ? (pixelCount + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + bytesPerPixel)
            : pixelCount * bytesPerPixel;
    if (smallest > remaining) {
        failure = "the file is too short for a " + Size(header.width, header.height) +
                  " image of " + std::to_string(depth) + " bits (at least " +
                  std::to_string(smallest) + " bytes of pixel data needed, " +
                  std::to_string(remaining) + " are left)";
        return false;
    }
    checked.remaining = remaining;
    checked.rle = rle;
    return true;
}

} // namespace

bool ProbeTGA(const char* path, STGAInfo& info, Basic::CCharString* reason) {
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        info = STGAInfo();
        SCheckedHeader checked;
        std::string failure;
        if (!CheckHeader(stream, checked, failure, &info)) {
            if (reason) {
                *reason = failure;
            }
            return false;
        }
        // Raw pixels cannot fail once they fit in the file; run-length data must be decoded.
        info.pixelsChecked = !checked.rle;
        return true;
    });
}

bool LoadTGA(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
             Basic::CCharString* reason, STGAInfo* info) {
    if (info) {
        *info = STGAInfo();
    }
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "the file is not open";
        }
        return false;
    }
    SCheckedHeader checked;
    std::string failure;
    if (!CheckHeader(stream, checked, failure, info)) {
        return Fail(canvas, reason, failure);
    }
    const STgaHeader& header = checked.header;
    const int depth = header.pixelDepth;
    const FConvertRow convert = PickRowConverter(depth, format);
    if (!convert) {
        return Fail(canvas, reason, "unknown target format " + std::to_string(FormatCode(format)));
    }
    const int64_t remaining = checked.remaining;
    const int width = header.width;
    const int height = header.height;
    const int bytesPerPixel = depth / 8;
    const int64_t pixelCount = static_cast<int64_t>(width) * height;
    const bool rle = checked.rle;
    const int canvasDepth = CanvasDepth(format);
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    std::unique_ptr<uint8_t[]> chunk;
    if (rle) {
        chunk.reset(new (std::nothrow) uint8_t[kRleChunkSize]);
    }
    if (!row || (rle && !chunk) || !canvas.Create(width, height, canvasDepth)) {
        return Fail(canvas, reason, "not enough memory for " + Size(width, height) + " pixels");
    }
    CRleDecoder decoder(stream, remaining, bytesPerPixel, pixelCount, std::move(chunk));
    uint8_t* pixels = canvas.Lock();
    const size_t pitch = static_cast<size_t>(canvas.GetPitch());
    // The first row of the file is the bottom row of the canvas, whatever the descriptor says.
    for (int r = height - 1; r >= 0; --r) {
        if (rle) {
            if (!decoder.DecodeRow(row.get(), width, failure)) {
                canvas.Unlock();
                return Fail(canvas, reason, failure);
            }
        } else if (!stream.Read(row.get(), rowBytes)) {
            canvas.Unlock();
            return Fail(canvas, reason, "the file ends before its pixels do");
        }
        convert(row.get(), pixels + pitch * static_cast<size_t>(r), width);
    }
    canvas.Unlock();
    return true;
}

} // namespace Graphics
