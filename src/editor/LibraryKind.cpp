/*
 * Tells a library's kind from the extension of its path and gives the extension of a kind.
 * KindFromPath tests the file name against what ExtensionOf returns, so the spellings live in one
 * place.
 */
#include "LibraryKind.h"

#include <cctype>

namespace EditorBrin {

namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) {
        return false;
    }
    const std::string_view tail = text.substr(text.size() - end.size());
    for (size_t i = 0; i < end.size(); ++i) {
        // Only text is lowered, so end must already be lower case. The cast keeps bytes above 127
        // valid arguments for tolower.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != end[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<ELibraryKind> KindFromPath(std::string_view path) {
    // Only the file name counts: "dir.igcl/notes" is no library.
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const ELibraryKind kind : {ELibraryKind::Interface, ELibraryKind::LargeImage}) {
        if (EndsWithIgnoringCase(name, ExtensionOf(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

const char* ExtensionOf(ELibraryKind kind) {
    return kind == ELibraryKind::LargeImage ? ".lgcl" : ".igcl";
}

} // namespace EditorBrin
