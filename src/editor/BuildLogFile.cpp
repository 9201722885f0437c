#include "editor/BuildLogFile.h"

#include "basic/CSafeFileWriter.h"

namespace EditorBrin {

bool WriteBuildLogFile(const char* path, const std::vector<Basic::CCharString>& lines,
                       Basic::CCharString* reason) {
    Basic::CSafeFileWriter writer;
    if (!writer.Open(path, reason)) {
        return false;
    }
    Basic::CFileStream& stream = writer.GetStream();
    for (const Basic::CCharString& line : lines) {
        if (!stream.Write(line.GetText(), static_cast<size_t>(line.GetLength())) ||
            !stream.Write("\r\n", 2)) {
            if (reason) {
                *reason = Basic::CCharString("cannot write the build log '") + path + "'";
            }
            writer.Abandon();
            return false;
        }
    }
    return writer.Commit(reason);
}

} // namespace EditorBrin
