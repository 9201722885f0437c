/*
 * Writes a PNG under a temporary name and moves it over the target once encoding, flushing and
 * closing have all succeeded. stb_image_write hands its output to WriteToFile, whose signature has
 * no way to return a failure, so it is noted in the SPngOutput that WritePng inspects afterwards.
 * WritePng keeps the first failure in error, and one block at the end removes the temporary file
 * and reports it.
 */
#include "PngWriter.h"

#include "basic/SystemFile.h"
#include "basic/windows/WindowsFiles.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <windows.h>

// The PNG writer of the Windows build, on stb_image_write (Debian ships no libpng for
// mingw): the same pixels as the Linux writer, compressed by other code, so the bytes of
// the file may differ.

namespace ZentabCli {

namespace {

void SetReason(Basic::CCharString* reason, const std::string& text) {
    if (reason) {
        *reason = text;
    }
}

struct SPngOutput {
    std::FILE* file;
    bool failed;
};

void WriteToFile(void* context, void* data, int size) {
    auto* output = static_cast<SPngOutput*>(context);
    // After a short write the remaining output is dropped, so later attempts cannot hide the first
    // failure.
    if (!output->failed && std::fwrite(data, 1, static_cast<size_t>(size), output->file) !=
                               static_cast<size_t>(size)) {
        output->failed = true;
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
    // For out.png this is out.png.tmp, in the same directory, so the move stays on one volume;
    // MoveFileExW is not given the flag that allows a copy to another.
    const std::string temporary = std::string(path) + ".tmp";
    std::FILE* file = Basic::OpenFile(temporary.c_str(), "wb");
    if (!file) {
        SetReason(reason, std::string("cannot create the file: ") + std::strerror(errno));
        return false;
    }
    SPngOutput output{file, false};
    std::string error;
    if (stbi_write_png_to_func(WriteToFile, &output, width, height, channels, pixels,
                               width * channels) == 0) {
        error = "out of memory";
    }
    // stdio buffers the data, so a full disk may show up no earlier than the flush.
    if (error.empty() && (output.failed || std::fflush(file) != 0 || std::ferror(file))) {
        error = std::string("cannot write the file: ") + std::strerror(errno);
    }
    // fclose stands first in the condition so that it also runs after an earlier error; the file
    // has to be closed before it is moved or deleted.
    if (std::fclose(file) != 0 && error.empty()) {
        error = std::string("cannot write the file: ") + std::strerror(errno);
    }
    // The Windows error code goes through ErrnoOf because strerror understands errno values.
    if (error.empty() && !MoveFileExW(Basic::Wide(temporary.c_str()).c_str(),
                                      Basic::Wide(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        error = std::string("cannot replace the file: ") +
                std::strerror(Basic::ErrnoOf(GetLastError()));
    }
    if (!error.empty()) {
        DeleteFileW(Basic::Wide(temporary.c_str()).c_str());
        SetReason(reason, error);
        return false;
    }
    return true;
}

} // namespace ZentabCli
