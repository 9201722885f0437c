#include "graphics/PNGDecoder.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"
#include "graphics/PNGReader.h"
#include "graphics/PixelFormat.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

namespace Graphics {

namespace {

constexpr size_t kSignatureSize = 8;

/// Metadata chunks the build has no use for: skipped unread, so that a compressed text or
/// colour profile is never inflated.
constexpr png_byte kSkippedChunks[] = {
    'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0', 'e', 'X', 'I', 'f', '\0',
    'g', 'A', 'M', 'A', '\0', 'h', 'I', 'S', 'T', '\0', 'i', 'C', 'C', 'P', '\0',
    'i', 'T', 'X', 't', '\0', 'o', 'F', 'F', 's', '\0', 'p', 'C', 'A', 'L', '\0',
    'p', 'H', 'Y', 's', '\0', 's', 'B', 'I', 'T', '\0', 's', 'C', 'A', 'L', '\0',
    's', 'P', 'L', 'T', '\0', 's', 'R', 'G', 'B', '\0', 't', 'E', 'X', 't', '\0',
    't', 'I', 'M', 'E', '\0', 'z', 'T', 'X', 't', '\0',
};

/// What libpng's callbacks share with the reader. libpng leaves a failing call by longjmp,
/// so the functions it can leave hold no objects with destructors; everything they use
/// lives here or in the caller.
struct SPngSession {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Basic::CFileStream* stream = nullptr;
    char message[256] = {};
    bool truncated = false; ///< the error was the end of the file
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* session = static_cast<SPngSession*>(png_get_error_ptr(png));
    std::snprintf(session->message, sizeof session->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are about metadata the build does not use.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<SPngSession*>(png_get_io_ptr(png));
    if (!session->stream->Read(data, length)) {
        session->truncated = true;
        png_error(png, "the file ends early");
    }
}

/// The image as the transforms deliver it.
struct SPngImage {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    size_t sourceRowBytes = 0; ///< a row as stored, before the transforms
    int channels = 0;          ///< 3 (B, G, R) or 4 (B, G, R, A)
    int passes = 1;            ///< 7 for an interlaced image
};

/// Reads the chunks before the pixels.
bool ReadHeader(SPngSession& session, SPngImage& image) {
    png_structp png = session.png;
    png_infop info = session.info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, &session, OnPngRead);
    png_set_sig_bytes(png, static_cast<int>(kSignatureSize));
    // The sides are checked against the limit of the build below, with a message of its own.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof kSkippedChunks / 5));
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.sourceRowBytes = png_get_rowbytes(png, info);
    return true;
}

/// Sets up the transforms that make every image 8-bit B, G, R or B, G, R, A rows. libpng
/// allocates its row buffers here, so the sides must have been checked.
bool SetUpTransforms(SPngSession& session, SPngImage& image) {
    png_structp png = session.png;
    png_infop info = session.info;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    image.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.channels = png_get_channels(png, info);
    return true;
}

/// Reads the pixels into canvas row by row through row; an interlaced image is first read
/// whole into rows (one pointer per row of its buffer), then converted. Checks the rest of
/// the file up to its end chunk.
bool ReadPixels(SPngSession& session, const SPngImage& image, FConvertRow convert, uint8_t* row,
                png_bytepp rows, uint8_t* pixels, size_t pitch) {
    png_structp png = session.png;
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    if (image.passes == 1) {
        for (png_uint_32 r = 0; r < image.height; ++r) {
            png_read_row(png, row, nullptr);
            convert(row, pixels + pitch * r, static_cast<int>(image.width));
        }
    } else {
        png_read_image(png, rows);
        for (png_uint_32 r = 0; r < image.height; ++r) {
            convert(rows[r], pixels + pitch * r, static_cast<int>(image.width));
        }
    }
    png_read_end(png, nullptr);
    return true;
}

/// Owns libpng's structures for one read.
class CPngReadStructs {
public:
    explicit CPngReadStructs(SPngSession& session) : session_(session) {
        session_.png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, &session_, OnPngError, OnPngWarning);
        if (session_.png) {
            session_.info = png_create_info_struct(session_.png);
        }
    }
    ~CPngReadStructs() {
        if (session_.png) {
            png_destroy_read_struct(&session_.png, session_.info ? &session_.info : nullptr,
                                    nullptr);
        }
    }
    CPngReadStructs(const CPngReadStructs&) = delete;
    CPngReadStructs& operator=(const CPngReadStructs&) = delete;

    bool IsValid() const { return session_.png && session_.info; }

private:
    SPngSession& session_;
};

/// What libpng found wrong.
std::string Damage(const SPngSession& session) {
    if (session.truncated) {
        return "the file ends inside its PNG data";
    }
    return std::string("damaged PNG data (") + session.message + ")";
}

} // namespace

bool DecodePng(Basic::CFileStream& stream, CCanvas& canvas, EPixelFormat format,
               Basic::CCharString* reason, bool* hasAlpha) {
    png_byte signature[kSignatureSize] = {};
    if (!stream.Read(signature, kSignatureSize) || png_sig_cmp(signature, 0, kSignatureSize) != 0) {
        return FailPng(canvas, reason, "not a PNG file (the 8-byte PNG signature is missing)");
    }

    SPngSession session;
    session.stream = &stream;
    CPngReadStructs structs(session);
    if (!structs.IsValid()) {
        return FailPng(canvas, reason, "not enough memory to read a PNG file");
    }
    SPngImage image;
    if (!ReadHeader(session, image)) {
        return FailPng(canvas, reason, Damage(session));
    }
    if (const std::string sides = CheckPngSides(image.width, image.height); !sides.empty()) {
        return FailPng(canvas, reason, sides);
    }
    // Refuse sizes the file cannot hold before allocating.
    const int64_t stored = static_cast<int64_t>(image.sourceRowBytes) * image.height;
    const std::string tooShort =
        CheckPngStoredSize(image.width, image.height, stored, stream.GetSize() - stream.Tell());
    if (!tooShort.empty()) {
        return FailPng(canvas, reason, tooShort);
    }
    if (!SetUpTransforms(session, image)) {
        return FailPng(canvas, reason, Damage(session));
    }
    const FConvertRow convert = PickRowConverter(image.channels * 8, format);
    if (!convert) {
        return FailPng(canvas, reason,
                       "the PNG gives " + std::to_string(image.channels) + " channels per pixel");
    }

    const auto width = static_cast<int32_t>(image.width);
    const auto height = static_cast<int32_t>(image.height);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(image.channels);
    std::unique_ptr<uint8_t[]> row;
    std::unique_ptr<uint8_t[]> whole;
    std::vector<png_bytep> rows;
    try {
        if (image.passes == 1) {
            row.reset(new uint8_t[rowBytes]);
        } else {
            whole.reset(new uint8_t[rowBytes * static_cast<size_t>(height)]);
            rows.resize(static_cast<size_t>(height));
            for (size_t r = 0; r < rows.size(); ++r) {
                rows[r] = whole.get() + rowBytes * r;
            }
        }
    } catch (const std::bad_alloc&) {
        return FailPng(canvas, reason,
                       "not enough memory for " + PngSize(image.width, image.height) + " pixels");
    }
    if (!canvas.Create(width, height, CanvasDepth(format))) {
        return FailPng(canvas, reason,
                       "not enough memory for " + PngSize(image.width, image.height) + " pixels");
    }
    uint8_t* pixels = canvas.Lock();
    const bool read = ReadPixels(session, image, convert, row.get(), rows.data(), pixels,
                                 static_cast<size_t>(canvas.GetPitch()));
    canvas.Unlock();
    if (!read) {
        return FailPng(canvas, reason, Damage(session));
    }
    if (hasAlpha) {
        *hasAlpha = image.channels == 4;
    }
    return true;
}

} // namespace Graphics
