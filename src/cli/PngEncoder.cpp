#include "PngEncoder.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

// The PNG encoder of every system, on stb_image_write (Debian ships it for mingw as well,
// libpng only for Linux), so a PNG the tool writes has the same bytes on both.

namespace ZentabCli {

namespace {

struct SPngOutput {
    std::FILE* file;
    bool failed;
};

void WriteToFile(void* context, void* data, int size) {
    auto* output = static_cast<SPngOutput*>(context);
    if (!output->failed && std::fwrite(data, 1, static_cast<size_t>(size), output->file) !=
                               static_cast<size_t>(size)) {
        output->failed = true;
    }
}

} // namespace

Basic::SResult EncodePng(std::FILE* file, int width, int height, int channels,
                         const uint8_t* pixels) {
    SPngOutput output{file, false};
    if (stbi_write_png_to_func(WriteToFile, &output, width, height, channels, pixels,
                               width * channels) == 0) {
        return Basic::SResult::Fail("out of memory");
    }
    if (output.failed) {
        return Basic::SResult::Fail(std::string("cannot write the file: ") + std::strerror(errno));
    }
    return Basic::SResult::Ok();
}

} // namespace ZentabCli
