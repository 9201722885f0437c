#include "basic/WriteFileSafely.h"

#include "basic/CSafeFileWriter.h"

#include <cerrno>
#include <cstring>

namespace Basic {

bool WriteFileSafely(const char* path, std::string_view text, CCharString* reason) {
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
