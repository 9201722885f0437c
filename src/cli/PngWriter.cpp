#include "PngWriter.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

namespace ZentabCli {

namespace {

/// Carries libpng's error text out of its error callback.
struct SPngError {
    char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<SPngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

/// The libpng part, kept free of objects with destructors because libpng leaves by longjmp.
bool EncodePng(std::FILE* file, int width, int height, int channels, const uint8_t* pixels,
               SPngError& error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(error.message, sizeof error.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) {
            std::snprintf(error.message, sizeof error.message, "out of memory");
        }
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    const int colorType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                          : channels == 3 ? PNG_COLOR_TYPE_RGB
                                          : PNG_COLOR_TYPE_RGB_ALPHA;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(channels);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + pitch * static_cast<size_t>(y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void SetReason(Basic::CCharString* reason, const std::string& text) {
    if (reason) {
        *reason = text;
    }
}

} // namespace

bool WritePng(const char* path, int width, int height, int channels, const uint8_t* pixels,
              Basic::CCharString* reason) {
    if (channels != 1 && channels != 3 && channels != 4) {
        SetReason(reason, "unsupported channel count " + std::to_string(channels));
        return false;
    }
    if (width <= 0 || height <= 0) {
        SetReason(reason, "a PNG cannot hold an image of " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
        return false;
    }
    if (!pixels) {
        SetReason(reason, "no pixels to write");
        return false;
    }
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        SetReason(reason, std::string("cannot create the file: ") + std::strerror(errno));
        return false;
    }
    SPngError error{};
    bool ok = EncodePng(file, width, height, channels, pixels, error);
    if (std::fflush(file) != 0 || std::ferror(file)) {
        if (ok) {
            std::snprintf(error.message, sizeof error.message, "cannot write the file: %s",
                          std::strerror(errno));
        }
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        std::snprintf(error.message, sizeof error.message, "cannot write the file: %s",
                      std::strerror(errno));
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path) != 0) {
        std::snprintf(error.message, sizeof error.message, "cannot replace the file: %s",
                      std::strerror(errno));
        ok = false;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        SetReason(reason, error.message);
    }
    return ok;
}

} // namespace ZentabCli
