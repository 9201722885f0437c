#include "graphics/KTRReader.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/ImageFile.h"
#include "graphics/KTRHeader.h"
#include "graphics/PixelFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

namespace Graphics {

namespace {

constexpr int kMagicSize = 8;
constexpr int kPlaneCount = 4; // red, green, blue, alpha

bool Fail(CCanvas& canvas, Basic::CCharString* reason, const std::string& text) {
    canvas.Clear();
    if (reason) {
        *reason = text;
    }
    return false;
}

/// The magic's printable bytes, for a message about an unknown one.
std::string ShowMagic(const char* magic) {
    std::string text;
    for (int i = 0; i < kMagicSize; ++i) {
        const auto c = static_cast<unsigned char>(magic[i]);
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

/// Reads the magic and the header into the header of its version (v1 or v2, pointed to by
/// header) and makes every check that needs no pixel: a known magic, a whole header, a size
/// that is not negative and planes that fit in the file. Leaves the stream at the planes;
/// false with failure otherwise.
bool CheckHeader(Basic::CFileStream& stream, CKTRHeader_v1& v1, CKTRHeader_v2& v2,
                 AKTRHeader*& header, std::string& failure) {
    // Two bytes more than the magic, cleared, so that it reads as a terminated string.
    char magic[kMagicSize + 2] = {};
    if (!stream.Read(magic, kMagicSize)) {
        failure = "the file ends inside its 8-byte magic";
        return false;
    }
    int bodySize = 0;
    if (std::strcmp(magic, "Kestrone") == 0) {
        header = &v1;
        bodySize = CKTRHeader_v1::kBodySize;
    } else if (std::strcmp(magic, "Kes_V2") == 0 || std::strcmp(magic, "Kes_V3") == 0) {
        header = &v2;
        bodySize = CKTRHeader_v2::kBodySize;
    } else {
        failure =
            "unknown magic '" + ShowMagic(magic) + "' (expected 'Kestrone', 'Kes_V2' or 'Kes_V3')";
        return false;
    }
    std::memcpy(header->magic, magic, kMagicSize);
    if (!header->Read(stream)) {
        failure = "the file ends inside its " + std::to_string(bodySize) + "-byte header";
        return false;
    }
    if (header == &v2 &&
        (static_cast<int64_t>(v2.GetCellsX()) * CKTRHeader_v2::kCellWidth != v2.GetWidth() ||
         static_cast<int64_t>(v2.GetCellsY()) * CKTRHeader_v2::kCellHeight != v2.GetHeight())) {
        failure = "the header's cell range is too large (" + std::to_string(v2.GetCellsX()) +
                  " x " + std::to_string(v2.GetCellsY()) + " cells)";
        return false;
    }
    const int32_t width = header->GetWidth();
    const int32_t height = header->GetHeight();
    if (width < 0 || height < 0) {
        failure = "the header gives a negative size (" + std::to_string(width) + " x " +
                  std::to_string(height) + ")";
        return false;
    }
    // At most (2^31 - 1)^2 pixels: four planes of them still fit in 64 unsigned bits.
    const int64_t pixelCount = header->GetPixelCount();
    // The four planes must be in the file before anything is allocated for them.
    const int64_t remaining = stream.GetSize() - stream.Tell();
    if (pixelCount > remaining / kPlaneCount) {
        failure = "the file ends before its pixel planes do (a " + std::to_string(width) + " x " +
                  std::to_string(height) + " image needs " +
                  std::to_string(static_cast<uint64_t>(pixelCount) * kPlaneCount) +
                  " bytes of planes, " + std::to_string(remaining < 0 ? 0 : remaining) +
                  " are left)";
        return false;
    }
    return true;
}

bool Decode(Basic::CFileStream& stream, AKTRHeader& header, CCanvas& canvas, int32_t& originX,
            int32_t& originY, Basic::CCharString* reason) {
    const int32_t width = header.GetWidth();
    const int32_t height = header.GetHeight();
    const int64_t pixelCount = header.GetPixelCount();
    const auto n = static_cast<size_t>(pixelCount);
    std::unique_ptr<uint8_t[]> planes(new (std::nothrow) uint8_t[n * kPlaneCount]);
    if (!planes || !canvas.Create(width, height, 16)) {
        return Fail(canvas, reason,
                    "not enough memory for " + std::to_string(width) + " x " +
                        std::to_string(height) + " pixels");
    }
    // The planes lie one after the other, so one read takes all four.
    if (!stream.Read(planes.get(), n * kPlaneCount)) {
        return Fail(canvas, reason, "the file ends before its pixel planes do");
    }
    const uint8_t* red = planes.get();
    const uint8_t* green = red + n;
    const uint8_t* blue = green + n;
    const uint8_t* alpha = blue + n;
    uint8_t* out = canvas.Lock();
    for (size_t i = 0; i < n; ++i) {
        Encode(EPixelFormat::A4R4G4B4, {red[i], green[i], blue[i], alpha[i]}, out + 2 * i);
    }
    canvas.Unlock();
    const Basic::CPoint origin = header.GetOrigin();
    // 32-bit words as the file gives them; wrapped rather than overflowing on a damaged file.
    originX = static_cast<int32_t>(static_cast<uint32_t>(origin.x) * CKTRHeader_v2::kCellWidth);
    originY = static_cast<int32_t>(static_cast<uint32_t>(origin.y) * CKTRHeader_v2::kCellHeight);
    return true;
}

} // namespace

bool ProbeKTR(const char* path, int32_t& width, int32_t& height, Basic::CCharString* reason) {
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        CKTRHeader_v1 v1;
        CKTRHeader_v2 v2;
        AKTRHeader* header = nullptr;
        std::string failure;
        if (!CheckHeader(stream, v1, v2, header, failure)) {
            if (reason) {
                *reason = failure;
            }
            return false;
        }
        width = header->GetWidth();
        height = header->GetHeight();
        return true;
    });
}

bool LoadKTR(const char* path, CCanvas& canvas, int32_t& originX, int32_t& originY,
             Basic::CCharString* reason) {
    return ReadImageFile(path, reason, [&](Basic::CFileStream& stream) {
        return LoadKTR(stream, canvas, originX, originY, reason);
    });
}

bool LoadKTR(Basic::CFileStream& stream, CCanvas& canvas, int32_t& originX, int32_t& originY,
             Basic::CCharString* reason) {
    if (!stream.IsOpen()) {
        if (reason) {
            *reason = "the file is not open";
        }
        return false;
    }
    CKTRHeader_v1 v1;
    CKTRHeader_v2 v2;
    AKTRHeader* header = nullptr;
    std::string failure;
    if (!CheckHeader(stream, v1, v2, header, failure)) {
        return Fail(canvas, reason, failure);
    }
    return Decode(stream, *header, canvas, originX, originY, reason);
}

} // namespace Graphics
