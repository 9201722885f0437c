#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ZentabCli {

/// The files a command reads or writes, which none of the reports it writes (a log, for
/// instance) may replace. A report written over the library would destroy it, over the
/// configuration or a source it would spoil the next run.
class COutputGuard {
public:
    /// Guards path, told in a refusal as role ("the library"); an empty path is ignored.
    void Guard(std::string path, std::string role);
    /// Guards every file that matches pattern below directory, as the build lists sources.
    void GuardSources(std::string directory, std::string pattern, std::string role);

    /// The role of the guarded file that writing output would replace, or nullopt when it
    /// may be written. Files that exist are compared by identity (device and inode, so hard
    /// and symbolic links are seen through); a file not yet there by its normalised path.
    std::optional<std::string> Refusal(const std::string& output) const;

private:
    struct SGuardedFile {
        std::string path;
        std::string role;
    };
    struct SSourceTree {
        std::string directory;
        std::string pattern;
        std::string role;
    };
    std::vector<SGuardedFile> files_;
    std::vector<SSourceTree> sources_;
};

/// The directory output would be written into when that is no directory one can see (it is
/// missing, or a file), so that a command can refuse before it does any work; nullopt when
/// it exists. A bare file name is written into the current directory.
std::optional<std::string> MissingOutputDirectory(const std::string& output);

} // namespace ZentabCli
