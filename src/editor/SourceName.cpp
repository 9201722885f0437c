#include "editor/SourceName.h"

namespace EditorBrin {

namespace {

/// The number formed by the digits of text from position *at on; *at moves past them. An
/// empty run of digits reads as 0.
int32_t ReadDigits(const Basic::CCharString& text, int* at) {
    const int first = *at;
    int last = first;
    while (text.IsDigitAt(last)) {
        ++last;
    }
    *at = last;
    return text.Mid(first, last).ToInt();
}

} // namespace

SSourceName ParseSourceName(const Basic::CCharString& path, bool interfaceLibrary) {
    Basic::CCharString title = path.GetFileTitle();
    title.MakeLower();
    for (int i = 0; i < title.GetLength(); ++i) {
        if (title.GetAt(i) == '-') {
            title = title.Mid(0, i);
            break;
        }
    }
    SSourceName name;
    int at = 0;
    name.handle = ReadDigits(title, &at);
    if (!interfaceLibrary || !title.Contains('a')) {
        return name;
    }
    name.isAnimation = true;
    ++at; // the character after the handle, normally the 'a', whatever it is
    name.frameCount = ReadDigits(title, &at);
    ++at; // the separator before the frame index, whatever it is
    name.frameIndex = ReadDigits(title, &at);
    return name;
}

int32_t ReportHandle(const Basic::CCharString& path) {
    int at = 0;
    return ReadDigits(path.GetFileTitle(), &at);
}

} // namespace EditorBrin
