#include "PngWriter.h"

#include "PngEncoder.h"
#include "basic/SystemFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace ZentabCli {

namespace {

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
    std::FILE* file = Basic::OpenFile(temporary.c_str(), "wb");
    if (!file) {
        SetReason(reason, std::string("cannot create the file: ") + std::strerror(errno));
        return false;
    }
    std::string error = EncodePng(file, width, height, channels, pixels);
    if (std::fflush(file) != 0 || std::ferror(file)) {
        if (error.empty()) {
            error = std::string("cannot write the file: ") + std::strerror(errno);
        }
    }
    if (std::fclose(file) != 0 && error.empty()) {
        error = std::string("cannot write the file: ") + std::strerror(errno);
    }
    if (error.empty() && !Basic::RenameOver(temporary.c_str(), path)) {
        error = std::string("cannot replace the file: ") + std::strerror(errno);
    }
    if (!error.empty()) {
        Basic::RemoveFile(temporary.c_str());
        SetReason(reason, error);
        return false;
    }
    return true;
}

} // namespace ZentabCli
