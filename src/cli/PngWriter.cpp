/*
 * Checks the image arguments, lets EncodePng write the PNG into the stream of a CSafeFileWriter,
 * then commits or abandons that writer. The overload that takes a path opens a writer of its own
 * and passes it to the other overload, so both share the same checks and the same ending.
 */
#include "PngWriter.h"

#include "PngEncoder.h"
#include "basic/CSafeFileWriter.h"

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

bool WritePng(Basic::CSafeFileWriter& writer, int width, int height, int channels,
              const uint8_t* pixels, Basic::CCharString* reason) {
    if (channels != 1 && channels != 3 && channels != 4) {
        SetReason(reason, "unsupported channel count " + std::to_string(channels));
        writer.Abandon();
        return false;
    }
    if (width <= 0 || height <= 0) {
        SetReason(reason, "a PNG cannot hold an image of " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels");
        writer.Abandon();
        return false;
    }
    if (!pixels) {
        SetReason(reason, "no pixels to write");
        writer.Abandon();
        return false;
    }
    // EncodePng words a failed write from errno, so a value left by an earlier call is cleared
    // first; the reason could otherwise name an unrelated error.
    errno = 0;
    const Basic::SResult encoded =
        EncodePng(writer.GetStream().GetHandle(), width, height, channels, pixels);
    if (!encoded) {
        SetReason(reason, encoded.reason.Str());
        writer.Abandon();
        return false;
    }
    // Commit syncs the file before the rename and says why when a step fails.
    return writer.Commit(reason);
}

bool WritePng(const char* path, int width, int height, int channels, const uint8_t* pixels,
              Basic::CCharString* reason) {
    Basic::CSafeFileWriter writer;
    // Kept apart from reason, which may be null and gets this text with a prefix.
    Basic::CCharString why;
    if (!writer.Open(path, &why)) {
        SetReason(reason, "cannot create the file: " + why.Str());
        return false;
    }
    return WritePng(writer, width, height, channels, pixels, reason);
}

} // namespace ZentabCli
