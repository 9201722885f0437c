#pragma once

// Builders of small TGA and KTR files for the reader, oracle and command-line tests.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ZentabTest {

using Bytes = std::vector<uint8_t>;

inline void PutWord16(Bytes& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutWord32(Bytes& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

/// The header fields of a generated TGA file.
struct STgaFields {
    int width = 1;
    int height = 1;
    int depth = 24;
    int type = 2;
    uint8_t descriptor = 0;
    int idLength = 0;
    int colourMapType = 0;
    int colourMapLength = 0;
    int colourMapEntrySize = 0;
};

/// A TGA file: header, an image-ID field of idLength bytes, a colour map of
/// colourMapLength entries when colourMapType is 1 (filled with 0xEE), then data as given.
inline Bytes MakeTga(const STgaFields& fields, const Bytes& data) {
    Bytes out;
    out.push_back(static_cast<uint8_t>(fields.idLength));
    out.push_back(static_cast<uint8_t>(fields.colourMapType));
    out.push_back(static_cast<uint8_t>(fields.type));
    PutWord16(out, 0);
    PutWord16(out, fields.colourMapLength);
    out.push_back(static_cast<uint8_t>(fields.colourMapEntrySize));
    PutWord16(out, 0);
    PutWord16(out, 0);
    PutWord16(out, fields.width);
    PutWord16(out, fields.height);
    out.push_back(static_cast<uint8_t>(fields.depth));
    out.push_back(fields.descriptor);
    for (int i = 0; i < fields.idLength; ++i) {
        out.push_back(static_cast<uint8_t>('a' + i % 26));
    }
    if (fields.colourMapType == 1) {
        out.insert(out.end(),
                   static_cast<size_t>(fields.colourMapLength) *
                       ((fields.colourMapEntrySize + 7) / 8),
                   0xEE);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

/// Run-length encodes pixels (bytesPerPixel each) as one stream over the whole image, as
/// common writers do: packets cross rows. Repeats of two or more pixels become run packets.
inline Bytes EncodeRle(const Bytes& pixels, int bytesPerPixel) {
    const size_t count = pixels.size() / static_cast<size_t>(bytesPerPixel);
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&pixels[a * bytesPerPixel], &pixels[b * bytesPerPixel],
                           static_cast<size_t>(bytesPerPixel)) == 0;
    };
    Bytes out;
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run)) {
            ++run;
        }
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + static_cast<long>(i * bytesPerPixel),
                       pixels.begin() + static_cast<long>((i + 1) * bytesPerPixel));
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < count && raw < 128 &&
               !(i + raw + 1 < count && same(i + raw, i + raw + 1))) {
            ++raw;
        }
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), pixels.begin() + static_cast<long>(i * bytesPerPixel),
                   pixels.begin() + static_cast<long>((i + raw) * bytesPerPixel));
        i += raw;
    }
    return out;
}

/// A KTR file: the 8 magic bytes as given (shorter magics are padded with 0), the body
/// words, then the planes as given.
inline Bytes MakeKtr(const std::string& magic, const std::vector<int32_t>& body,
                     const Bytes& planes) {
    Bytes out(8, 0);
    std::memcpy(out.data(), magic.data(), magic.size() < 8 ? magic.size() : 8);
    for (int32_t word : body) {
        PutWord32(out, word);
    }
    out.insert(out.end(), planes.begin(), planes.end());
    return out;
}

} // namespace ZentabTest
