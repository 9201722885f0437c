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
    /// Below a guarded source directory (at any depth) a name that matches its pattern is
    /// refused even before such a file exists: the next build would read it. A symbolic
    /// link to nothing is refused as well.
    std::optional<std::string> Refusal(const std::string& output) const;

private:
    /// The refusal of output by its name below a source directory.
    std::optional<std::string> NameRefusal(const std::string& output) const;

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

/// The refusal of an output that is a symbolic link to nothing (writing through it would
/// create a file where the link points, which nobody asked for), or nullopt.
std::optional<std::string> DanglingLinkRefusal(const std::string& output);

/// True when path is directory or lies below it at any depth, by its normalised path as
/// written or with its links followed as far as they exist.
bool OutputLiesBelow(const std::string& path, const std::string& directory);

/// What an output file replaces, for commands whose output is a file of one kind (convert
/// writes a PNG, edits export an edits file).
enum class EOutputKind { Png, EditsFile };

/// Why the file at output, if there is one, is no file of kind to replace without --force:
/// a library (by its extension or its first bytes), a configuration file (by its name), a
/// source image of another format, or a file of another content (for a PNG: neither named
/// ".png" nor starting with the PNG signature; for an edits file: not opening with "{").
/// nullopt when nothing is there, the file is empty or of kind.
std::optional<std::string> ForeignFileRefusal(const std::string& output, EOutputKind kind);

/// The directory output would be written into when that is no directory one can see (it is
/// missing, or a file), so that a command can refuse before it does any work; nullopt when
/// it exists. A bare file name is written into the current directory.
std::optional<std::string> MissingOutputDirectory(const std::string& output);

} // namespace ZentabCli
