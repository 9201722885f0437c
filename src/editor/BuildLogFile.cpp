#include "editor/BuildLogFile.h"

#include "basic/CFileStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace EditorBrin {

bool WriteBuildLogFile(const char* path, const std::vector<Basic::CCharString>& lines,
                       Basic::CCharString* reason) {
    const Basic::CCharString temporary = Basic::CCharString(path) + ".tmp";
    auto fail = [&](const char* what) {
        if (reason) {
            *reason = Basic::CCharString(what) + " '" + temporary + "': " + std::strerror(errno);
        }
        return false;
    };
    Basic::CFileStream stream(temporary.GetText(), "wb");
    if (!stream.IsOpen()) {
        return fail("cannot create");
    }
    bool written = true;
    for (const Basic::CCharString& line : lines) {
        written = written && stream.Write(line.GetText(), static_cast<size_t>(line.GetLength())) &&
                  stream.Write("\r\n", 2);
    }
    written = written && stream.Sync();
    stream.Close();
    if (!written) {
        fail("cannot write");
        std::remove(temporary.GetText());
        return false;
    }
    if (std::rename(temporary.GetText(), path) != 0) {
        if (reason) {
            *reason = Basic::CCharString("cannot replace '") + path + "': " + std::strerror(errno);
        }
        std::remove(temporary.GetText());
        return false;
    }
    return true;
}

} // namespace EditorBrin
