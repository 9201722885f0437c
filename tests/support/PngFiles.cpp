/*
 * Encodes PNG files into memory through libpng, and finds chunks and renews checksums in finished
 * files. Both encoders register the output vector as libpng's io pointer, and OnWrite appends to
 * it. The vectors and rows belong to the MakePng and MakeBlankPng functions outside, which turn a
 * failed encoding into an empty result. The chunk functions rely on the layout of a 4-byte length,
 * a 4-byte type, the data and a 4-byte CRC; the offset FindPngChunk returns for a chunk it found
 * is what FixPngCrc takes.
 */
#include "support/PngFiles.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace ZentabTest {

namespace {

void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The output is in memory, so there is nothing to flush. With a null pointer instead, libpng would
// use its own flush, which takes the io pointer for a FILE.
void OnFlush(png_structp) {}

/// The libpng part, free of objects with destructors because libpng leaves by longjmp.
bool Encode(const SPngPicture& picture, png_bytepp rows, std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in any libpng call below comes back here with a nonzero value. png and info are not
    // changed after setjmp, so they still hold their values then and can be freed. Bytes already
    // written stay in out, and the caller clears them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, OnWrite, OnFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), picture.bitDepth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty()) {
        png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(picture.palette.data()),
                     static_cast<int>(picture.palette.size() / 3));
    }
    if (!picture.paletteAlpha.empty()) {
        png_set_tRNS(png, info, picture.paletteAlpha.data(),
                     static_cast<int>(picture.paletteAlpha.size()), nullptr);
    }
    // libpng keeps this pointer instead of copying the rows, so they must live until png_write_png
    // returns.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

/// MakeBlankPng's libpng part; row holds one row of zeros.
bool EncodeBlank(int width, int height, int colourType, bool transparency, png_bytep row,
                 std::vector<uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, OnWrite, OnFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Filtering gains nothing on rows of zeros, so libpng is spared the work.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    // Zeros are small at any level; the fastest keeps a picture of gigabytes quick to make.
    png_set_compression_level(png, 1);
    static const png_color black = {0, 0, 0};
    static const png_byte clear = 0;
    static const png_color_16 zero = {};
    // A palette image must have a palette, and its zero samples all refer to entry 0.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, &black, 1);
    }
    if (transparency) {
        // libpng takes the alpha list for a palette image and the colour for grey and RGB, so both
        // are passed.
        png_set_tRNS(png, info, &clear, 1, &zero);
    }
    png_write_info(png, info);
    // The same row is written each time, so the memory for pixels stays at one row however tall
    // the picture is.
    for (int r = 0; r < height; ++r) {
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The CRC-32 of the PNG format, one bit at a time with the reflected polynomial; it starts from
// all ones and is inverted at the end. The four bytes "IEND" give 0xAE426082.
uint32_t Crc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
    }
    return ~crc;
}

uint32_t BigEndian(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
           static_cast<uint32_t>(b[2]) << 8 | b[3];
}

} // namespace

std::vector<uint8_t> MakePng(const SPngPicture& picture) {
    // The row length follows from the data, not from colour type and depth: 32 bytes at height 2
    // make rows of 16.
    const size_t rowBytes = picture.height > 0 ? picture.rows.size() / picture.height : 0;
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y) {
        rows.push_back(const_cast<uint8_t*>(picture.rows.data()) + rowBytes * y);
    }
    std::vector<uint8_t> out;
    if (!Encode(picture, rows.data(), out)) {
        out.clear();
    }
    return out;
}

std::vector<uint8_t> MakePng(int w, int h, const PixelFunction& pixel, bool alpha) {
    SPngPicture picture;
    picture.width = w;
    picture.height = h;
    picture.colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The colour 0x80FF2010 is stored as FF 20 10, followed by 80 when alpha is kept.
            const uint32_t c = pixel(x, y);
            picture.rows.push_back(static_cast<uint8_t>(c >> 16));
            picture.rows.push_back(static_cast<uint8_t>(c >> 8));
            picture.rows.push_back(static_cast<uint8_t>(c));
            if (alpha) {
                picture.rows.push_back(static_cast<uint8_t>(c >> 24));
            }
        }
    }
    return MakePng(picture);
}

std::vector<uint8_t> MakeBlankPng(int width, int height, int colourType, bool transparency) {
    // Samples per pixel, each one byte at depth 8; grey and palette images have one.
    const int channels = colourType == PNG_COLOR_TYPE_RGB          ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    std::vector<uint8_t> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
    std::vector<uint8_t> out;
    if (!EncodeBlank(width, height, colourType, transparency, row.data(), out)) {
        out.clear();
    }
    return out;
}

size_t FindPngChunk(const std::vector<uint8_t>& png, const char* type) {
    // The signature takes 8 bytes, and a chunk without data takes 12. Chunk data therefore begins
    // at offset 16 at the earliest, which leaves 0 free to mean not found.
    size_t at = 8;
    while (at + 12 <= png.size()) {
        const uint32_t length = BigEndian(png.data() + at);
        if (std::memcmp(png.data() + at + 4, type, 4) == 0) {
            return at + 8;
        }
        // An IHDR with 13 bytes of data moves from 8 to 8 + 12 + 13 = 33.
        at += 12 + static_cast<size_t>(length);
    }
    return 0;
}

// The length lies 8 bytes before the data and the type 4 before; the CRC covers type and data but
// not the length. The whole chunk must lie within png, so the 0 of a failed search must not be
// passed in.
void FixPngCrc(std::vector<uint8_t>& png, size_t dataOffset) {
    const uint32_t length = BigEndian(png.data() + dataOffset - 8);
    const uint32_t crc = Crc(png.data() + dataOffset - 4, length + 4);
    for (int i = 0; i < 4; ++i) {
        png[dataOffset + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
}

void FixAllPngCrcs(std::vector<uint8_t>& png) {
    size_t at = 8;
    while (at + 12 <= png.size()) {
        // Added in 64 bits, so a damaged length near 4 GB cannot wrap where size_t has 32 bits. A
        // chunk that runs past the end stops the walk, since no next chunk can be located.
        const uint64_t end = at + 12 + uint64_t{BigEndian(png.data() + at)};
        if (end > png.size()) {
            return;
        }
        FixPngCrc(png, at + 8);
        at = static_cast<size_t>(end);
    }
}

} // namespace ZentabTest
