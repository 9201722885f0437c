#include "OutputGuard.h"

#include "basic/Directory.h"
#include "basic/FileIdentity.h"
#include "basic/SystemFile.h"

#include <filesystem>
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

std::optional<std::string> COutputGuard::Refusal(const std::string& output) const {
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
        return std::nullopt; // every source exists, so none can be at output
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
