/*
 * Joins the log lines into one text in memory and hands it to WriteFileSafely in a single call; an
 * empty log gives an empty text.
 */
#include "editor/BuildLogFile.h"

#include "basic/WriteFileSafely.h"

#include <string>

namespace EditorBrin {

bool WriteBuildLogFile(const char* path, const std::vector<Basic::CCharString>& lines,
                       Basic::CCharString* reason) {
    std::string text;
    for (const Basic::CCharString& line : lines) {
        text.append(line.GetText(), static_cast<size_t>(line.GetLength()));
        text += "\r\n";
    }
    return Basic::WriteFileSafely(path, text, reason);
}

} // namespace EditorBrin
