// The source-name parser and lint's rename hints over a list of file names (one a line; the
// first byte picks the library kind). Every name the hints suggest must parse as the hint
// says: the handle, and for a frame its count and index, with the user's choices put in for
// <handle>, <count> and <index>; and on its own it must pass the naming checks.

#include "FuzzSupport.h"
#include "editor/LibraryKind.h"
#include "editor/SBuildFinding.h"
#include "editor/SourceLint.h"
#include "editor/SourceName.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Basic::CCharString;
using EditorBrin::EFindingCode;
using EditorBrin::SSourceName;

constexpr size_t kMaxNames = 32;
/// What the fuzzer puts in for the placeholders of a hint.
constexpr int32_t kChosenHandle = 7;
constexpr int32_t kChosenCount = 3;
constexpr int32_t kChosenIndex = 1;

[[noreturn]] void Broken(const std::string& what) {
    ZentabFuzz::Broken("sourcename", what);
}

/// The name parses to a frame or sprite a build places (CheckName's rules, restated).
bool Placed(const SSourceName& name) {
    if (name.handle == EditorBrin::kUnfitHandle) {
        return false;
    }
    return !name.isAnimation ||
           (name.hasFrameCount && name.frameCount <= EditorBrin::kMaxAnimationFrames &&
            name.frameIndex < EditorBrin::kMaxAnimationFrames && name.frameIndex < name.frameCount);
}

/// The length of the run of backquotes at at.
size_t RunAt(const std::string& text, size_t at) {
    size_t end = at;
    while (end < text.size() && text[end] == '`') {
        ++end;
    }
    return end - at;
}

/// The code spans of a hint: a run of backquotes up to the next run of the same length;
/// a blank inside each end is dropped when both are there.
std::vector<std::string> Quoted(const std::string& hint) {
    std::vector<std::string> names;
    for (size_t open = hint.find('`'); open != std::string::npos;) {
        const size_t fence = RunAt(hint, open);
        size_t close = hint.find('`', open + fence);
        while (close != std::string::npos && RunAt(hint, close) != fence) {
            close = hint.find('`', close + RunAt(hint, close));
        }
        if (close == std::string::npos) {
            Broken("a hint with an unclosed quote: " + hint);
        }
        std::string name = hint.substr(open + fence, close - open - fence);
        if (name.size() >= 2 && name.front() == ' ' && name.back() == ' ' &&
            name.find_first_not_of(' ') != std::string::npos) {
            name = name.substr(1, name.size() - 2);
        }
        names.push_back(name);
        open = hint.find('`', close + fence);
    }
    return names;
}

/// text with the placeholder replaced by value; found tells whether it held one.
std::string Fill(std::string text, const std::string& placeholder, int32_t value, bool& found) {
    found = false;
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
        text.replace(at, placeholder.size(), std::to_string(value));
        found = true;
    }
    return text;
}

/// What a suggested name must give.
struct SExpected {
    bool animation = false;
    int32_t handle = 0;
    int32_t count = 0;
    int32_t index = 0;
    bool handleChosen = false; ///< the suggestion must hold <handle>
    bool countChosen = false;  ///< ... <count>
    bool indexChosen = false;  ///< ... <index>
};

std::string Describe(const SSourceName& name) {
    return "handle " + std::to_string(name.handle) +
           (name.isAnimation ? ", frame " + std::to_string(name.frameIndex) + " of " +
                                   std::to_string(name.frameCount)
                             : std::string(", a sprite"));
}

void CheckSuggestion(const std::string& file, const std::string& hint, const std::string& name,
                     const SExpected& expected, bool interfaceLibrary) {
    const std::string context = "'" + file + "' (hint: " + hint + "): `" + name + "`";
    if (name.find('/') != std::string::npos) {
        Broken(context + " is no file name");
    }
    const size_t slash = file.rfind('/');
    const std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = fileName.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : fileName.substr(dot);
    if (name.size() < extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        Broken(context + " loses the extension " + extension);
    }
    bool handle = false;
    bool count = false;
    bool index = false;
    std::string filled = Fill(name, "<handle>", kChosenHandle, handle);
    filled = Fill(filled, "<count>", kChosenCount, count);
    filled = Fill(filled, "<index>", kChosenIndex, index);
    if (handle != expected.handleChosen || count != expected.countChosen ||
        index != expected.indexChosen) {
        Broken(context + " does not leave to the user what it should");
    }
    const SSourceName parsed = EditorBrin::ParseSourceName("src/" + filled, interfaceLibrary);
    const bool same =
        parsed.isAnimation == expected.animation && parsed.handle == expected.handle &&
        (!expected.animation || (parsed.hasFrameCount && parsed.frameCount == expected.count &&
                                 parsed.frameIndex == expected.index));
    if (!same) {
        SSourceName wanted;
        wanted.isAnimation = expected.animation;
        wanted.handle = expected.handle;
        wanted.frameCount = expected.count;
        wanted.frameIndex = expected.index;
        Broken(context + " as '" + filled + "' parses to " + Describe(parsed) + ", not " +
               Describe(wanted));
    }
    // Renamed so, the file passes the checks of its own name (alone, an animation may miss
    // frames).
    const EditorBrin::ELibraryKind kind = interfaceLibrary ? EditorBrin::ELibraryKind::Interface
                                                           : EditorBrin::ELibraryKind::LargeImage;
    for (const EditorBrin::SBuildFinding& finding :
         EditorBrin::LintNames({CCharString("src/" + filled)}, kind)) {
        if (finding.code != EFindingCode::FrameMissing) {
            Broken(context + " as '" + filled + "' is found wrong again: " + finding.text.Str());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool interfaceLibrary = (data[0] & 1) == 0;
    const EditorBrin::ELibraryKind kind = interfaceLibrary ? EditorBrin::ELibraryKind::Interface
                                                           : EditorBrin::ELibraryKind::LargeImage;
    // Names as a build lists them: below the source directory, with the pattern's extension.
    std::vector<CCharString> files;
    std::string line;
    for (size_t i = 1; i <= size && files.size() < kMaxNames; ++i) {
        if (i == size || data[i] == '\n') {
            // A name that holds a placeholder itself cannot tell it from the hint's.
            const bool placeholder = line.find("<handle>") != std::string::npos ||
                                     line.find("<count>") != std::string::npos ||
                                     line.find("<index>") != std::string::npos;
            if (!line.empty() && !placeholder) {
                files.emplace_back("src/" + line + ".tga");
            }
            line.clear();
        } else if (data[i] != '\0') {
            line += static_cast<char>(data[i]);
        }
    }

    // The animations as the placed frames give them: the widest count and the indices.
    std::map<int32_t, int32_t> widest;
    std::map<int32_t, std::set<int32_t>> indices;
    std::vector<SSourceName> names;
    for (const CCharString& file : files) {
        names.push_back(EditorBrin::ParseSourceName(file, interfaceLibrary));
        const SSourceName& name = names.back();
        if (name.isAnimation && Placed(name)) {
            widest[name.handle] = std::max(widest[name.handle], name.frameCount);
            indices[name.handle].insert(name.frameIndex);
        }
    }

    for (const EditorBrin::SBuildFinding& finding : EditorBrin::LintNames(files, kind)) {
        const auto file = std::find_if(files.begin(), files.end(), [&](const CCharString& f) {
            return f.Str() == finding.path.Str();
        });
        if (file == files.end()) {
            Broken("a finding about a file not given: '" + finding.path.Str() + "'");
        }
        if (finding.text.Str().empty() || finding.hint.Str().empty()) {
            Broken("a finding without text or hint about '" + file->Str() + "'");
        }
        const SSourceName& name = names[static_cast<size_t>(file - files.begin())];
        const std::string hint = finding.hint.Str();
        const std::vector<std::string> suggested = Quoted(hint);
        auto expectCount = [&](size_t count) {
            if (suggested.size() != count) {
                Broken("'" + file->Str() + "': " + std::to_string(suggested.size()) +
                       " names in the hint, not " + std::to_string(count) + ": " + hint);
            }
        };
        auto check = [&](size_t i, const SExpected& expected) {
            CheckSuggestion(file->Str(), hint, suggested[i], expected, interfaceLibrary);
        };
        SExpected sprite;
        sprite.handle = name.handle;
        // A name without a handle leaves it to the user in every hint.
        if (!file->GetFileTitle().IsDigitAt(0)) {
            sprite.handle = kChosenHandle;
            sprite.handleChosen = true;
        }
        SExpected frame = sprite;
        frame.animation = true;
        SExpected chosenFrame = frame;
        chosenFrame.count = kChosenCount;
        chosenFrame.index = kChosenIndex;
        chosenFrame.countChosen = true;
        chosenFrame.indexChosen = true;
        switch (finding.code) {
        case EFindingCode::NameWithoutHandle:
            expectCount(interfaceLibrary ? 2 : 1);
            check(0, sprite);
            if (interfaceLibrary) {
                check(1, chosenFrame);
            }
            break;
        case EFindingCode::NameWithoutFrames:
            expectCount(2);
            check(0, chosenFrame);
            check(1, sprite);
            break;
        case EFindingCode::FrameLimit:
            expectCount(1);
            check(0, chosenFrame);
            break;
        case EFindingCode::FrameOutOfRange:
            expectCount(1);
            frame.count = name.frameIndex + 1;
            frame.index = name.frameIndex;
            check(0, frame);
            break;
        case EFindingCode::FrameCountMismatch:
            expectCount(1);
            frame.count = widest[name.handle];
            frame.index = name.frameIndex;
            check(0, frame);
            break;
        case EFindingCode::FrameMissing: {
            expectCount(1);
            if (!finding.handle || !finding.frame || finding.count == 0) {
                Broken("'" + file->Str() + "': a missing frame without its handle and index");
            }
            const auto animation = static_cast<int32_t>(*finding.handle);
            if (!frame.handleChosen) {
                frame.handle = animation;
            }
            frame.count = widest[animation];
            const int32_t first = *finding.frame;
            const auto last = static_cast<int64_t>(first) + static_cast<int64_t>(finding.count);
            for (int64_t index = first; index < last; ++index) {
                if (indices[animation].count(static_cast<int32_t>(index)) != 0 ||
                    index >= frame.count) {
                    Broken("'" + file->Str() + "': frame " + std::to_string(index) +
                           " is reported missing but is not: " + finding.text.Str());
                }
            }
            frame.index = first;
            if (finding.count > 1) {
                // The user picks each index of the run; the fuzzer takes the first.
                std::string filled = suggested[0];
                bool found = false;
                filled = Fill(filled, "<index>", first, found);
                if (!found) {
                    Broken("'" + file->Str() +
                           "': a run of missing frames without <index>: " + hint);
                }
                CheckSuggestion(file->Str(), hint, filled, frame, interfaceLibrary);
            } else {
                check(0, frame);
            }
            break;
        }
        default:
            // The other hints suggest no name.
            if (!suggested.empty()) {
                Broken("'" + file->Str() + "': an unexpected name in the hint: " + hint);
            }
            break;
        }
    }
    return 0;
}
