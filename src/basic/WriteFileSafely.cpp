#include "basic/WriteFileSafely.h"

#include "basic/CSafeFileWriter.h"

namespace Basic {

bool WriteFileSafely(const char* path, std::string_view text, CCharString* reason) {
    CSafeFileWriter writer;
    if (!writer.Open(path, reason)) {
        return false;
    }
    if (!writer.GetStream().Write(text.data(), text.size())) {
        if (reason) {
            *reason = CCharString("cannot write ") + writer.GetTemporaryPath();
        }
        writer.Abandon();
        return false;
    }
    return writer.Commit(reason);
}

} // namespace Basic
