#include "basic/WriteFileSafely.h"

#include "basic/CSafeFileWriter.h"
#include "basic/SystemFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Basic {

namespace {

/// The standard stream path names, or null: a path naming the process's own stream through
/// the file system would be reopened from its start, over what the stream already holds.
std::FILE* StandardStreamOf(const char* path) {
    const std::string name(path);
    if (name == "-" || name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1") {
        return stdout;
    }
    if (name == "/dev/stderr" || name == "/dev/fd/2" || name == "/proc/self/fd/2") {
        return stderr;
    }
    return nullptr;
}

bool Failed(const char* path, CCharString* reason) {
    if (reason) {
        *reason = CCharString("cannot write ") +
                  (std::strcmp(path, "-") == 0 ? "to standard output" : path) + ": " +
                  (errno != 0 ? std::strerror(errno) : "input/output error");
    }
    return false;
}

/// Writes text to file and flushes it; false with errno set when a byte did not get there.
bool WriteAll(std::FILE* file, std::string_view text) {
    errno = 0;
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

} // namespace

bool IsStraightOutput(const char* path) {
    return StandardStreamOf(path) != nullptr || KindOfPath(path) == EPathKind::Other;
}

bool WriteFileSafely(const char* path, std::string_view text, CCharString* reason) {
    if (std::FILE* stream = StandardStreamOf(path)) {
        return WriteAll(stream, text) || Failed(path, reason);
    }
    if (KindOfPath(path) == EPathKind::Other) {
        // Appending neither creates nor truncates: a pipe or a device gets the text as it is.
        std::FILE* file = OpenFile(path, "ab");
        if (!file) {
            return Failed(path, reason);
        }
        const bool written = WriteAll(file, text);
        const int error = errno;
        if (std::fclose(file) != 0 || !written) {
            errno = written ? errno : error;
            return Failed(path, reason);
        }
        return true;
    }
    CSafeFileWriter writer;
    if (!writer.Open(path, reason)) {
        return false;
    }
    errno = 0;
    if (!writer.GetStream().Write(text.data(), text.size())) {
        if (reason) {
            // The system's reason (a full device, an I/O error) is what the user can act on.
            *reason = CCharString("cannot write ") + writer.GetTemporaryPath() + ": " +
                      (errno != 0 ? std::strerror(errno) : "input/output error");
        }
        writer.Abandon();
        return false;
    }
    return writer.Commit(reason);
}

} // namespace Basic
