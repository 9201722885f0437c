#include "PngEncoder.h"

#include <png.h>

#include <csetjmp>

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
bool EncodeWithLibpng(std::FILE* file, int width, int height, int channels, const uint8_t* pixels,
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

} // namespace

std::string EncodePng(std::FILE* file, int width, int height, int channels, const uint8_t* pixels) {
    SPngError error{};
    if (!EncodeWithLibpng(file, width, height, channels, pixels, error)) {
        return error.message;
    }
    return {};
}

} // namespace ZentabCli
