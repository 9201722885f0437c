/*
 * Turns stat results into stamps that can be compared, and works on paths as text to find a
 * directory or follow links. Both stamp functions hand their result to StampOf, so a failed call
 * and anything but a regular file give the same default stamp. ResolveLinks needs no existing
 * target, because it rewrites the path one link at a time.
 */
#include "basic/FileIdentity.h"

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

namespace {

SFileStamp StampOf(const struct stat& info) {
    SFileStamp stamp;
    if (!S_ISREG(info.st_mode)) {
        return stamp;
    }
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(info.st_dev);
    stamp.inode = static_cast<uint64_t>(info.st_ino);
    stamp.size = static_cast<int64_t>(info.st_size);
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                       static_cast<int64_t>(info.st_mtim.tv_nsec);
    return stamp;
}

/// As many links as the system itself follows before it gives up (ELOOP).
constexpr int kMaxLinks = 40;

} // namespace

SFileStamp StampOfPath(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 ? StampOf(info) : SFileStamp{};
}

SFileStamp StampOfDescriptor(int fd) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? StampOf(info) : SFileStamp{};
}

CCharString DirectoryOf(const CCharString& path) {
    const std::string& text = path.Str();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at index 0 is the root itself; cutting there would leave an empty path.
    return slash == 0 ? std::string("/") : text.substr(0, slash);
}

CCharString ResolveLinks(const CCharString& path) {
    std::string current = path.Str();
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info {};
        // A missing file ends the walk as a plain one does, so a dangling link yields the path it
        // names.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        // readlink cuts a long target without an error, so a full buffer may hold only part of it;
        // the link's own path is kept then.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
            break;
        }
        const std::string next(target, static_cast<size_t>(length));
        const size_t slash = current.rfind('/');
        // A relative target replaces the last component: "a/b" linking to "c" becomes "a/c".
        current = next[0] == '/' || slash == std::string::npos
                      ? next
                      : current.substr(0, slash + 1) + next;
    }
    return current;
}

} // namespace Basic
