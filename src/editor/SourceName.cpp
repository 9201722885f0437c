#include "editor/SourceName.h"

#include <algorithm>
#include <limits>

namespace EditorBrin {

namespace {

/// The number formed by the digits of text from position *at on, saturated at UINT32_MAX;
/// *at moves past them. An empty run of digits reads as 0.
uint32_t ReadDigits(const Basic::CCharString& text, int* at) {
    constexpr uint64_t kSaturated = std::numeric_limits<uint32_t>::max();
    uint64_t value = 0;
    while (text.IsDigitAt(*at)) {
        value = std::min(value * 10 + static_cast<uint64_t>(text.GetAt(*at) - '0'), kSaturated);
        ++*at;
    }
    return static_cast<uint32_t>(value);
}

int32_t Handle(uint32_t digits) {
    // 4294967295 itself is -1 once stored in 32 bits: it names no object either.
    return static_cast<int32_t>(digits);
}

int32_t Count(uint32_t digits) {
    return static_cast<int32_t>(std::min<uint32_t>(digits, std::numeric_limits<int32_t>::max()));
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
    name.handle = Handle(ReadDigits(title, &at));
    if (!interfaceLibrary || !title.Contains('a')) {
        return name;
    }
    name.isAnimation = true;
    ++at; // the character after the handle, normally the 'a', whatever it is
    name.hasFrameCount = title.IsDigitAt(at);
    name.frameCount = Count(ReadDigits(title, &at));
    ++at; // the separator before the frame index, whatever it is
    name.frameIndex = Count(ReadDigits(title, &at));
    return name;
}

int32_t ReportHandle(const Basic::CCharString& path) {
    int at = 0;
    return Handle(ReadDigits(path.GetFileTitle(), &at));
}

} // namespace EditorBrin
