#include "editor/SourceLint.h"

#include "basic/Directory.h"
#include "basic/RunInOrder.h"
#include "basic/SystemFile.h"
#include "editor/CTextureBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/SImageInfo.h"
#include "editor/SourceFormats.h"
#include "editor/SourceName.h"
#include "editor/TextureFormat.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace EditorBrin {

namespace {

using Basic::CCharString;

/// Files up to this size are read whole without taking room in the read budget; bigger
/// ones share it, as in the build's read stage.
constexpr int64_t kSmallReadFile = int64_t{1} << 20;
constexpr int64_t kReadBudget = int64_t{256} << 20;

std::string Unsigned(int32_t handle) {
    return std::to_string(static_cast<uint32_t>(handle));
}

/// text as a code span: in backquotes, or, when it holds backquotes itself, in a run of one
/// more than its longest with a blank inside each end, so that a name with one still reads.
std::string Quoted(const std::string& text) {
    size_t longest = 0;
    size_t run = 0;
    for (const char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    if (longest == 0) {
        return "`" + text + "`";
    }
    const std::string fence(longest + 1, '`');
    return fence + " " + text + " " + fence;
}

/// The parts of a file name the hints rebuild it from.
struct SNameParts {
    std::string handle;    ///< the title's leading digits, or "<handle>" when it has none
    std::string rest;      ///< the title after them, without a leading '-'; may be empty
    std::string comment;   ///< the title after its first '-'; may be empty
    std::string extension; ///< ".tga", as the file has it
};

SNameParts NameParts(const CCharString& path) {
    const std::string title = path.GetFileTitle().Str();
    size_t digits = 0;
    while (digits < title.size() && title[digits] >= '0' && title[digits] <= '9') {
        ++digits;
    }
    SNameParts parts;
    parts.handle = digits > 0 ? title.substr(0, digits) : "<handle>";
    // Beyond the ten digits of a 32-bit handle only leading zeros can stand (a larger one is
    // refused); they go, or a suggested name could lose its frame numbers past the length
    // of a title.
    const size_t zeros = parts.handle.find_first_not_of('0');
    if (digits > 10) {
        parts.handle.erase(0, std::min(zeros, parts.handle.size() - 1));
    }
    parts.rest = title.substr(digits);
    if (!parts.rest.empty() && parts.rest[0] == '-') {
        parts.rest.erase(0, 1);
    }
    const size_t dash = title.find('-');
    parts.comment = dash == std::string::npos ? "" : title.substr(dash + 1);
    const std::string& whole = path.Str();
    const size_t slash = whole.rfind('/');
    const std::string name = slash == std::string::npos ? whole : whole.substr(slash + 1);
    const size_t dot = name.rfind('.');
    parts.extension = dot == std::string::npos ? "" : name.substr(dot);
    return parts;
}

/// "-<text><extension>", or the extension alone for an empty text.
std::string Ending(const std::string& text, const std::string& extension) {
    return text.empty() ? extension : "-" + text + extension;
}

/// The name of a sprite (or large image) of the handle, keeping text as its comment.
std::string SpriteName(const SNameParts& parts, const std::string& text) {
    return parts.handle + Ending(text, parts.extension);
}

/// The name of a frame of the handle, keeping text as its comment.
std::string FrameName(const SNameParts& parts, const std::string& count, const std::string& index,
                      const std::string& text) {
    return parts.handle + "a" + count + "_" + index + Ending(text, parts.extension);
}

/// The file's name after the last '/'.
std::string FileName(const CCharString& path) {
    const size_t slash = path.Str().rfind('/');
    return slash == std::string::npos ? path.Str() : path.Str().substr(slash + 1);
}

SBuildFinding Finding(EFindingCode code, const CCharString& path, const std::string& text,
                      const std::string& hint) {
    SBuildFinding finding(code, text);
    // The build log never holds lint's texts.
    finding.printed = false;
    finding.path = path;
    finding.hint = hint;
    return finding;
}

SBuildFinding NameFinding(EFindingCode code, const CCharString& path, const SSourceName& name,
                          const std::string& text, const std::string& hint) {
    SBuildFinding finding = Finding(code, path, text, hint);
    if (name.handle != kUnfitHandle) {
        finding.handle = static_cast<uint32_t>(name.handle);
    }
    if (name.isAnimation) {
        finding.frame = name.frameIndex;
    }
    return finding;
}

/// One source as the checks of a single file left it.
struct SFileCheck {
    SSourceName name;
    /// The build places its image: the name is taken, the file reads and fits.
    bool placed = false;
    std::vector<SBuildFinding> findings;
};

/// The naming checks of one file; false when the build refuses the name before reading.
bool CheckName(const CCharString& path, bool interfaceLibrary, SFileCheck& check) {
    const SSourceName& name = check.name;
    const SNameParts parts = NameParts(path);
    std::vector<SBuildFinding>& out = check.findings;
    if (!path.GetFileTitle().IsDigitAt(0)) {
        const std::string hint =
            interfaceLibrary
                ? "rename to " + Quoted(SpriteName(parts, parts.rest)) + " (a sprite) or " +
                      Quoted(FrameName(parts, "<count>", "<index>", parts.rest)) +
                      " (an animation frame)"
                : "rename to " + Quoted(SpriteName(parts, parts.rest));
        out.push_back(NameFinding(EFindingCode::NameWithoutHandle, path, name,
                                  "the name starts with no digits, so it gives handle 0", hint));
    }
    if (name.handle == kUnfitHandle) {
        out.push_back(NameFinding(
            EFindingCode::HandleOverflow, path, name,
            "the handle is 4294967295 or more, which does not fit in 32 bits",
            "rename it with a handle of at most 4294967294 (the leading digits of the name)"));
        return false;
    }
    if (!name.isAnimation) {
        return true;
    }
    if (!name.hasFrameCount) {
        out.push_back(NameFinding(
            EFindingCode::NameWithoutFrames, path, name,
            "the name holds an 'a' but no frame count, so it reads as an animation of 0 frames",
            "rename to " + Quoted(FrameName(parts, "<count>", "<index>", parts.rest)) +
                " for an animation frame, or put the text after a '-' for a sprite: " +
                Quoted(SpriteName(parts, parts.rest))));
        return false;
    }
    const std::string limit = std::to_string(kMaxAnimationFrames);
    if (name.frameCount > kMaxAnimationFrames || name.frameIndex >= kMaxAnimationFrames) {
        out.push_back(NameFinding(
            EFindingCode::FrameLimit, path, name,
            "the name asks for frame " + std::to_string(name.frameIndex) + " of " +
                std::to_string(name.frameCount) + " frames; an animation has at most " + limit,
            "rename to " + Quoted(FrameName(parts, "<count>", "<index>", parts.comment)) +
                " with a count of at most " + limit));
        return false;
    }
    if (name.frameIndex >= name.frameCount) {
        out.push_back(
            NameFinding(EFindingCode::FrameOutOfRange, path, name,
                        "the name asks for frame " + std::to_string(name.frameIndex) + " of " +
                            std::to_string(name.frameCount) +
                            " frames (the index counts from 0, below the count)",
                        "rename to " +
                            Quoted(FrameName(parts, std::to_string(name.frameIndex + 1),
                                             std::to_string(name.frameIndex), parts.comment)) +
                            " or lower the index"));
        return false;
    }
    return true;
}

std::string UnreadableHint(const CCharString& path, const SSourceFormat& format) {
    switch (format.kind) {
    case EImageKind::Tga:
        return "save as 32-bit true colour with alpha: `convert " + FileName(path) +
               " -type TrueColorAlpha " + FileName(path) + "`";
    case EImageKind::Png:
        return "the file is damaged or no PNG: export it again (`zentab convert` shows the "
               "reason for one file)";
    default:
        return std::string("write the file again as ") + format.name +
               " (`zentab convert` shows the reason for one file)";
    }
}

/// What the header or a whole read of one source says: the reader's answer.
struct SSourceLook {
    bool read = false;
    CCharString reason;
    SSourceHeader header;
};

/// Reads the header of path, and the whole file when only decoding tells whether it reads,
/// unless the header of a PNG shows it too big for an interface texture: the build drops such
/// a source unread, or crops it (which Cropped reads for).
SSourceLook LookAt(const CCharString& path, const SSourceFormat& format,
                   Graphics::EPixelFormat canvasFormat, ELibraryKind libraryKind) {
    SSourceLook look;
    if (format.probe) {
        look.read = format.probe(path.GetText(), look.header, look.reason);
        if (!look.read || look.header.complete) {
            return look;
        }
        if (format.kind == EImageKind::Png && libraryKind != ELibraryKind::LargeImage &&
            (look.header.width > kTextureSize || look.header.height > kTextureSize)) {
            return look;
        }
    }
    try {
        Graphics::CCanvas canvas;
        look.header.info = SSourceImageInfo();
        look.read =
            format.read(path.GetText(), canvas, canvasFormat, look.header.info, look.reason);
        look.header.width = canvas.GetWidth();
        look.header.height = canvas.GetHeight();
    } catch (const std::bad_alloc&) {
        look.read = false;
        look.reason = "out of memory";
    }
    return look;
}

/// The source read whole and cropped as a cropping build crops it; none, with a finding in
/// check, when it cannot be read.
std::optional<SImageInfo> Cropped(const CCharString& path, const SSourceFormat& format,
                                  Graphics::EPixelFormat canvasFormat, SFileCheck& check) {
    SImageInfo record;
    SSourceImageInfo info;
    CCharString reason;
    bool read = false;
    try {
        read = format.read(path.GetText(), *record.canvas, canvasFormat, info, reason) &&
               CTextureBuilder::CropImage(record, &reason).has_value();
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
    }
    if (!read) {
        check.findings.push_back(
            NameFinding(EFindingCode::ImageUnreadable, path, check.name,
                        "the reader refuses it: " +
                            (reason.HasText() ? reason.Str() : std::string("unknown reason")),
                        UnreadableHint(path, format)));
        return std::nullopt;
    }
    return record;
}

/// Every check of one file that needs no other file.
SFileCheck CheckFile(const CCharString& path, const SBuildSettings& settings,
                     const SSourceFormat& format) {
    const bool interfaceLibrary = settings.IsInterface();
    const bool use32Bit = settings.is32Bit;
    SFileCheck check;
    check.name = ParseSourceName(path, interfaceLibrary);
    const bool nameTaken = CheckName(path, interfaceLibrary, check);
    const SSourceName& name = check.name;
    std::vector<SBuildFinding>& out = check.findings;

    // The type first: opening a FIFO would wait for a writer for ever.
    // KindOfPath hands the UTF-8 path to the system as it wants it (wide on Windows).
    const Basic::EPathKind kind = Basic::KindOfPath(path.GetText());
    if (kind == Basic::EPathKind::Missing) {
        out.push_back(NameFinding(EFindingCode::ImageUnreadable, path, name,
                                  "cannot open the file: " + std::generic_category().message(errno),
                                  "make it readable, or remove it (a link whose file is gone?)"));
        return check;
    }
    if (kind != Basic::EPathKind::Regular) {
        out.push_back(NameFinding(EFindingCode::ImageUnreadable, path, name,
                                  "not a regular file: the build skips it",
                                  "replace it by an image file, or give it another extension"));
        return check;
    }
    if (!interfaceLibrary && !format.convertsToTarget) {
        out.push_back(NameFinding(EFindingCode::ImageUnreadable, path, name,
                                  std::string(format.name) +
                                      " sources cannot be read for a large-image library",
                                  "convert it to TGA or PNG"));
        return check;
    }
    const Graphics::EPixelFormat canvasFormat = ReadFormatOf(settings.libraryKind, use32Bit);
    const SSourceLook look = LookAt(path, format, canvasFormat, settings.libraryKind);
    if (!look.read) {
        out.push_back(NameFinding(EFindingCode::ImageUnreadable, path, name,
                                  "the reader refuses it: " + (look.reason.HasText()
                                                                   ? look.reason.Str()
                                                                   : std::string("unknown reason")),
                                  UnreadableHint(path, format)));
        return check;
    }
    const SSourceHeader& header = look.header;
    if (format.convertsToTarget && interfaceLibrary && !use32Bit && !header.info.hasAlpha) {
        const std::string file = FileName(path);
        const std::string depth = header.info.depth > 0
                                      ? "a " + std::to_string(header.info.depth) + "-bit source"
                                      : std::string("a source");
        out.push_back(NameFinding(EFindingCode::ImageInvisible, path, name,
                                  depth + " without alpha: every pixel is invisible in a 16-bit "
                                          "interface library",
                                  "save as 32-bit true colour with alpha: `convert " + file +
                                      " -type TrueColorAlpha " + file + "`"));
    }
    if (header.info.flipped) {
        out.push_back(NameFinding(EFindingCode::ImageFlipped, path, name,
                                  "stored top-down: the build turns it upside down",
                                  "save it again with its origin at the bottom left (rows "
                                  "stored bottom-up)"));
    }
    auto fitsTexture = [](int32_t width, int32_t height) {
        return width <= kTextureSize && height <= kTextureSize;
    };
    bool fits = fitsTexture(header.width, header.height);
    std::string size = std::to_string(header.width) + " x " + std::to_string(header.height);
    // A cropping build judges the visible part, as the build crops it (sources without alpha
    // in a 32-bit build are not cropped).
    if (interfaceLibrary && !fits && settings.interfaceAnalyse &&
        !(use32Bit && !header.info.hasAlpha)) {
        const std::optional<SImageInfo> cropped = Cropped(path, format, canvasFormat, check);
        if (!cropped) {
            return check;
        }
        const int32_t width = cropped->canvas->GetWidth();
        const int32_t height = cropped->canvas->GetHeight();
        fits = fitsTexture(width, height);
        size += " (" + std::to_string(width) + " x " + std::to_string(height) + " once cropped)";
    }
    if (interfaceLibrary && !fits) {
        out.push_back(NameFinding(EFindingCode::ImageTooBig, path, name,
                                  size + " pixels: bigger than a 256x256 texture",
                                  "cut or scale it to at most 256 x 256 pixels, or build a "
                                  "large-image library"));
    }
    check.placed = nameTaken && (fits || !interfaceLibrary);
    return check;
}

/// The files of one animation: frame index, frame count and file index of each.
struct SFrameSource {
    int32_t index;
    int32_t count;
    size_t file;
};

/// The checks across files: which sources claim the same object, and what the animations
/// miss. Each finding goes with the file it names (the key of the map).
void CheckObjects(const std::vector<CCharString>& files, const std::vector<SFileCheck>& checks,
                  bool interfaceLibrary, std::multimap<size_t, SBuildFinding>& out) {
    std::map<uint32_t, size_t> sprites; // handle -> first file
    std::map<uint32_t, std::vector<SFrameSource>> animations;
    for (size_t i = 0; i < checks.size(); ++i) {
        const SFileCheck& check = checks[i];
        if (!check.placed) {
            continue;
        }
        const SSourceName& name = check.name;
        const auto handle = static_cast<uint32_t>(name.handle);
        const std::string entry = interfaceLibrary ? "sprite " : "large image ";
        if (!name.isAnimation) {
            const auto [first, added] = sprites.try_emplace(handle, i);
            if (!added) {
                out.emplace(i, NameFinding(EFindingCode::SourceDuplicate, files[i], name,
                                           "gives " + entry + Unsigned(name.handle) + ", as '" +
                                               files[first->second].Str() +
                                               "' does; only one of them is used",
                                           "give one of them another handle, or remove it"));
            }
            continue;
        }
        std::vector<SFrameSource>& frames = animations[handle];
        const auto same = std::find_if(frames.begin(), frames.end(), [&](const SFrameSource& f) {
            return f.index == name.frameIndex;
        });
        if (same != frames.end()) {
            out.emplace(i, NameFinding(EFindingCode::SourceDuplicate, files[i], name,
                                       "gives frame " + std::to_string(name.frameIndex) +
                                           " of animation " + Unsigned(name.handle) + ", as '" +
                                           files[same->file].Str() +
                                           "' does; only one of them is used",
                                       "give one of them another frame index, or remove it"));
        }
        frames.push_back({name.frameIndex, name.frameCount, i});
    }
    for (const auto& [handle, frames] : animations) {
        const SNameParts firstParts = NameParts(files[frames.front().file]);
        const auto sprite = sprites.find(handle);
        if (sprite != sprites.end()) {
            const size_t later = std::max(sprite->second, frames.front().file);
            const size_t earlier = std::min(sprite->second, frames.front().file);
            out.emplace(later,
                        NameFinding(EFindingCode::HandleConflict, files[later], checks[later].name,
                                    "handle " + std::to_string(handle) +
                                        " is a sprite and an animation ('" + files[earlier].Str() +
                                        "'): one of them gets no image",
                                    "give the sprite or the animation another handle"));
        }
        const auto widest = std::max_element(
            frames.begin(), frames.end(),
            [](const SFrameSource& a, const SFrameSource& b) { return a.count < b.count; });
        const int32_t count = widest->count;
        for (const SFrameSource& frame : frames) {
            if (frame.count != count) {
                const SNameParts parts = NameParts(files[frame.file]);
                out.emplace(
                    frame.file,
                    NameFinding(EFindingCode::FrameCountMismatch, files[frame.file],
                                checks[frame.file].name,
                                "names " + std::to_string(frame.count) + " frames of animation " +
                                    std::to_string(handle) + ", but '" + files[widest->file].Str() +
                                    "' names " + std::to_string(count) +
                                    ": its entries depend on which is placed first",
                                "rename to " +
                                    Quoted(FrameName(parts, std::to_string(count),
                                                     std::to_string(frame.index), parts.comment))));
            }
        }
        std::set<int32_t> present;
        for (const SFrameSource& frame : frames) {
            present.insert(frame.index);
        }
        // Runs of missing entries, one finding each.
        for (int32_t index = 0; index < count; ++index) {
            if (present.count(index) != 0) {
                continue;
            }
            int32_t last = index;
            while (last + 1 < count && present.count(last + 1) == 0) {
                ++last;
            }
            const std::string which =
                index == last ? "frame " + std::to_string(index)
                              : "frames " + std::to_string(index) + " to " + std::to_string(last);
            const size_t file = frames.front().file;
            SBuildFinding finding =
                Finding(EFindingCode::FrameMissing, files[file],
                        "animation " + std::to_string(handle) + " has " + std::to_string(count) +
                            " frames but no source for " + which,
                        "add " +
                            Quoted(FrameName(firstParts, std::to_string(count),
                                             index == last ? std::to_string(index) : "<index>",
                                             firstParts.comment)) +
                            (index == last ? "" : " for each of them") +
                            ", or lower the frame count of its names");
            finding.handle = handle;
            finding.frame = index;
            finding.count = static_cast<uint64_t>(last - index + 1);
            out.emplace(file, std::move(finding));
            index = last;
        }
    }
}

/// The findings of checks in file order, each file's own followed by those across files.
std::vector<SBuildFinding> InFileOrder(std::vector<SFileCheck>& checks,
                                       std::multimap<size_t, SBuildFinding>& across) {
    std::vector<SBuildFinding> findings;
    for (size_t i = 0; i < checks.size(); ++i) {
        for (SBuildFinding& finding : checks[i].findings) {
            findings.push_back(std::move(finding));
        }
        const auto [begin, end] = across.equal_range(i);
        for (auto it = begin; it != end; ++it) {
            findings.push_back(std::move(it->second));
        }
    }
    return findings;
}

} // namespace

std::vector<SBuildFinding> LintNames(const std::vector<CCharString>& files,
                                     ELibraryKind libraryKind) {
    const bool interfaceLibrary = libraryKind != ELibraryKind::LargeImage;
    std::vector<SFileCheck> checks(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        checks[i].name = ParseSourceName(files[i], interfaceLibrary);
        checks[i].placed = CheckName(files[i], interfaceLibrary, checks[i]);
    }
    std::multimap<size_t, SBuildFinding> across;
    CheckObjects(files, checks, interfaceLibrary, across);
    return InFileOrder(checks, across);
}

namespace {

/// Notes every source whose file holds the same bytes as an earlier one: identical pixels,
/// which a build with identical images aliased packs once. (Sources that are identical only
/// once cropped are found by the build, which reports its groups.)
void NoteIdenticalSources(const std::vector<CCharString>& files,
                          std::multimap<size_t, SBuildFinding>& across) {
    std::unordered_map<std::string, size_t> first;
    for (size_t i = 0; i < files.size(); ++i) {
        // Opened as the build opens sources (UTF-8 names on every system; no FIFO waits).
        bool notRegular = false;
        std::FILE* file = Basic::OpenRegularFile(files[i].GetText(), notRegular);
        if (file == nullptr) {
            continue;
        }
        std::string bytes;
        char buffer[65536];
        for (size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, got);
        }
        const bool failed = std::ferror(file) != 0;
        std::fclose(file);
        if (failed || bytes.empty()) {
            continue;
        }
        const auto [at, added] = first.emplace(std::move(bytes), i);
        if (!added) {
            across.emplace(i, Finding(EFindingCode::SourceIdentical, files[i],
                                      "'" + files[i].Str() + "' is identical to '" +
                                          files[at->second].Str() +
                                          "': packed once for both with aliasidentical",
                                      ""));
        }
    }
}

} // namespace

SLintResult LintSources(const SBuildSettings& settings) {
    const bool interfaceLibrary = settings.IsInterface();
    const SSourceFormat& format = SourceFormatOf(settings.sourceKind);
    SLintResult result;
    std::vector<Basic::SListFailure> unlisted;
    Basic::ListFiles(result.files, settings.directory.GetText(), format.pattern, true, &unlisted);
    for (const Basic::SListFailure& failure : unlisted) {
        result.findings.push_back(
            Finding(EFindingCode::DirectoryUnlistable, failure.path,
                    "the directory could not be listed (" + failure.reason.Str() + ")",
                    "make it readable and searchable: `chmod u+rx " + failure.path.Str() + "`"));
    }

    const std::vector<CCharString>& files = result.files;
    std::vector<SFileCheck> checks;
    checks.reserve(files.size());
    // Only files read whole cost memory while they are worked on; a PNG costs its pixels,
    // which its header tells. Judging the other formats costs their header alone.
    auto cost = [&](size_t i) -> int64_t {
        if (format.kind == EImageKind::Png) {
            const std::optional<int64_t> decoded =
                CTextureBuilder::DecodedBytes(files[i].GetText(), settings);
            return decoded.value_or(0) <= kSmallReadFile ? 0 : *decoded;
        }
        if (format.probe) {
            return 0;
        }
        std::error_code failed;
        const auto size =
            static_cast<int64_t>(std::filesystem::file_size(Basic::FsPath(files[i].Str()), failed));
        return failed || size <= kSmallReadFile ? 0 : size;
    };
    Basic::RunInOrder(
        {.count = files.size(),
         .threads = Basic::ThreadCount(settings.threads),
         .budget = kReadBudget},
        cost, [&](size_t i) { return CheckFile(files[i], settings, format); },
        [&](size_t, SFileCheck&& check) { checks.push_back(std::move(check)); });

    std::multimap<size_t, SBuildFinding> across;
    CheckObjects(files, checks, interfaceLibrary, across);
    if (settings.aliasIdentical && interfaceLibrary) {
        NoteIdenticalSources(files, across);
    }
    for (SBuildFinding& finding : InFileOrder(checks, across)) {
        result.findings.push_back(std::move(finding));
    }
    return result;
}

} // namespace EditorBrin
