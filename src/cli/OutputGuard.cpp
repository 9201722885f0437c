#include "OutputGuard.h"

#include "basic/Directory.h"
#include "basic/FileIdentity.h"
#include "basic/SystemFile.h"
#include "basic/WriteFileSafely.h"
#include "editor/CConfiguration.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryKind.h"
#include "editor/SourceFormats.h"
#include "graphics/PngBytes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <system_error>

namespace ZentabCli {

namespace {

namespace fs = std::filesystem;

/// Device and inode of the file at path (through links), or nullopt when there is none.
#ifdef _WIN32
// Windows has no inode in stat: the volume and file index come from the file layer.
std::optional<std::pair<uint64_t, uint64_t>> Identity(const std::string& path) {
    const Basic::SFileStamp stamp = Basic::StampOfPath(path.c_str());
    if (!stamp.exists) {
        return std::nullopt;
    }
    return std::make_pair(stamp.device, stamp.inode);
}
#else
std::optional<std::pair<dev_t, ino_t>> Identity(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return std::make_pair(status.st_dev, status.st_ino);
}
#endif

/// Absolute, with "." and ".." and the links of its existing part resolved.
fs::path Normalised(const std::string& path) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(Basic::FsPath(path), ignored);
    const fs::path resolved = fs::weakly_canonical(absolute, ignored);
    return (resolved.empty() ? absolute : resolved).lexically_normal();
}

/// True when path, made absolute and normal, is directory or lies below it.
bool IsBelow(const fs::path& path, const fs::path& directory) {
    const auto [end, rest] =
        std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
    return end == directory.end() || (std::next(end) == directory.end() && end->empty());
}

/// The target of path when path is a symbolic link to nothing.
std::optional<std::string> DanglingTarget(const std::string& path) {
    std::error_code error;
    const fs::path file = Basic::FsPath(path);
    if (!fs::is_symlink(fs::symlink_status(file, error)) || fs::exists(file, error) || error) {
        return std::nullopt;
    }
    return Basic::Utf8Of(fs::read_symlink(file, error));
}

} // namespace

bool OutputLiesBelow(const std::string& path, const std::string& directory) {
    // Both the path as written and the one its links lead to: the build reads either.
    std::error_code ignored;
    const fs::path dir = Normalised(directory);
    const fs::path plain = fs::absolute(Basic::FsPath(path), ignored).lexically_normal();
    return IsBelow(Normalised(path), dir) ||
           IsBelow(plain, fs::absolute(Basic::FsPath(directory), ignored).lexically_normal());
}

std::optional<std::string> DanglingLinkRefusal(const std::string& output) {
    if (const std::optional<std::string> target = DanglingTarget(output)) {
        return "a symbolic link to '" + *target + "', which does not exist";
    }
    return std::nullopt;
}

namespace {

/// True when the name of path (as written or as its links resolve) matches pattern and the
/// path lies below directory: the next build would read a file written there.
bool HasSourceName(const std::string& path, const std::string& directory,
                   const std::string& pattern) {
    const std::string written = Basic::Utf8Of(Basic::FsPath(path).filename());
    const std::string resolved = Basic::Utf8Of(Normalised(path).filename());
    return (Basic::MatchesPattern(written.c_str(), pattern.c_str()) ||
            Basic::MatchesPattern(resolved.c_str(), pattern.c_str())) &&
           OutputLiesBelow(path, directory);
}

} // namespace

void COutputGuard::Guard(std::string path, std::string role) {
    if (path.empty()) {
        return; // an option not given guards nothing
    }
    files_.push_back({std::move(path), std::move(role)});
}

void COutputGuard::GuardSources(std::string directory, std::string pattern, std::string role) {
    sources_.push_back({std::move(directory), std::move(pattern), std::move(role)});
}

std::optional<std::string> COutputGuard::NameRefusal(const std::string& output) const {
    for (const SSourceTree& tree : sources_) {
        // Not yet a source, but the next build would take it for one.
        if (HasSourceName(output, tree.directory, tree.pattern)) {
            return tree.role + "'s name (" + tree.pattern + ") in the source directory '" +
                   tree.directory + "', which the next build would read";
        }
    }
    return std::nullopt;
}

std::optional<std::string> COutputGuard::Refusal(const std::string& output) const {
    if (Basic::IsStraightOutput(output.c_str())) {
        return std::nullopt; // standard output, a pipe or a device: no file is replaced
    }
    if (std::optional<std::string> dangling = DanglingLinkRefusal(output)) {
        return dangling;
    }
    const auto outputIdentity = Identity(output);
    for (const SGuardedFile& file : files_) {
        const auto identity = Identity(file.path);
        // A file that exists is never the one at a path where nothing is yet.
        if (outputIdentity ? outputIdentity == identity
                           : !identity && Normalised(output) == Normalised(file.path)) {
            return file.role;
        }
    }
    if (!outputIdentity) {
        return NameRefusal(output); // no source is where nothing is, but its name may be one
    }
    for (const SSourceTree& tree : sources_) {
        std::vector<Basic::CCharString> sources;
        Basic::ListFiles(sources, tree.directory.c_str(), tree.pattern.c_str(), true);
        for (const Basic::CCharString& source : sources) {
            if (Identity(source.Str()) == outputIdentity) {
                return tree.role;
            }
        }
    }
    return NameRefusal(output);
}

std::optional<std::string> ForeignFileRefusal(const std::string& output, EOutputKind kind) {
    std::error_code error;
    const fs::path path = Basic::FsPath(output);
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) == 0) {
        return std::nullopt; // nothing to lose (what is no regular file the writer refuses)
    }
    std::string start(64, '\0');
    if (std::FILE* file = Basic::OpenFile(output.c_str(), "rb")) {
        start.resize(std::fread(start.data(), 1, start.size(), file));
        std::fclose(file);
    } else {
        start.clear();
    }
    std::string name = Basic::Utf8Of(path.filename());
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The magic word of a library, little-endian, begins every library since version 1.
    const uint32_t magic = static_cast<uint32_t>(EditorBrin::kLibraryMagic);
    const std::string libraryStart = {
        static_cast<char>(magic & 0xff), static_cast<char>((magic >> 8) & 0xff),
        static_cast<char>((magic >> 16) & 0xff), static_cast<char>((magic >> 24) & 0xff)};
    if (EditorBrin::KindFromPath(Basic::Utf8Of(path)) || start.rfind(libraryStart, 0) == 0) {
        return "a library";
    }
    if (name == EditorBrin::kConfigurationFileName) {
        return "a configuration file";
    }
    const EditorBrin::SSourceFormat* source = EditorBrin::FindSourceFormatOfPath(output.c_str());
    // A file named or made as a PNG is what convert writes anyway.
    const std::string_view pngSignature(reinterpret_cast<const char*>(Graphics::kPngSignature),
                                        sizeof Graphics::kPngSignature);
    const bool isPng = start.rfind(pngSignature, 0) == 0 ||
                       (source && source->kind == EditorBrin::EImageKind::Png);
    if (source && !(kind == EOutputKind::Png && isPng)) {
        return "a source image (" + std::string(source->name) + ")";
    }
    if (kind == EOutputKind::Png && !isPng) {
        return "a file that is no PNG";
    }
    if (kind == EOutputKind::EditsFile) {
        const size_t bom = start.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
        const size_t first = start.find_first_not_of(" \t\r\n", bom);
        if (first != std::string::npos && start[first] != '{') {
            return "a file that is no edits file";
        }
    }
    return std::nullopt;
}

std::optional<std::string> MissingOutputDirectory(const std::string& output) {
    const std::filesystem::path directory = Basic::FsPath(output).parent_path();
    std::error_code error;
    if (directory.empty() || std::filesystem::is_directory(directory, error)) {
        return std::nullopt;
    }
    return Basic::Utf8Of(directory);
}

} // namespace ZentabCli
