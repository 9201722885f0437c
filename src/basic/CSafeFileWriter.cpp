#include "basic/CSafeFileWriter.h"

#include "basic/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

namespace {

constexpr int kCreateAttempts = 100;

void SetReason(CCharString* reason, const char* what, const CCharString& path) {
    if (!reason) {
        return;
    }
    *reason = CCharString(what) + " " + path + ": " +
              (errno != 0 ? std::strerror(errno) : "input/output error");
}

bool SyncDirectory(const CCharString& directory) {
    if (CFileStream::IsFaultInjected()) {
        return false;
    }
    const int fd = open(directory.GetText(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot sync a directory at all; that is no failure of the save.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return synced;
}

/// True when fd is still the file named path (no one removed or replaced it meanwhile).
bool IsStillNamed(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

/// Removes the temporary files of earlier writers of path that died before their rename:
/// those that nobody holds locked. A writer at work keeps its lock, so its file stays. Best
/// effort: what cannot be listed or removed is left for a later save.
void SweepStaleTemporaries(const std::string& path) {
    const std::string prefix = DirectoryPrefix(path);
    const std::string base = path.substr(prefix.size());
    DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
    if (!directory) {
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        if (!IsTemporaryOf(entry->d_name, base)) {
            continue;
        }
        const std::string candidate = prefix + entry->d_name;
        const int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            IsStillNamed(fd, candidate)) {
            unlink(candidate.c_str());
        }
        close(fd);
    }
    closedir(directory);
}

int LockWaitingOnSignals(int fd) {
    int locked = 0;
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

} // namespace

void CSafeFileWriter::RemoveStaleTemporaries(const char* path) {
    SweepStaleTemporaries(path);
}

CSafeFileWriter::~CSafeFileWriter() {
    Abandon();
}

bool CSafeFileWriter::CheckReplaceable(const char* path, CCharString* reason) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return true; // nothing there yet (or nothing to learn): creating the file decides
    }
    CCharString why;
    if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
    } else if (geteuid() == 0 ? (info.st_mode & 0222) == 0
                              : faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 &&
                                    (errno == EACCES || errno == EPERM)) {
        why = "it is read-only (no write permission)";
    } else {
        return true;
    }
    if (reason) {
        *reason = CCharString(path) + " is not replaced: " + why;
    }
    return false;
}

bool CSafeFileWriter::Open(const char* path, CCharString* reason) {
    Abandon();
    path_ = ResolveLinks(path ? path : "");
    committed_ = {};
    if (!CheckReplaceable(path_.GetText(), reason)) {
        return false;
    }
    SweepStaleTemporaries(path_.Str());

    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kCreateAttempts; ++attempt) {
        tempPath_ = TemporaryNameOf(path_.Str());
        errno = 0;
        // Exclusive and without following links: never writes into a file someone put there.
        fd = open(tempPath_.GetText(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            SetReason(reason, "cannot create", tempPath_);
            return false;
        }
        // Locked before anyone could take it for stale; a cleaner that removed it in the
        // moment between create and lock makes us start again with a new name.
        if (LockWaitingOnSignals(fd) != 0 || !IsStillNamed(fd, tempPath_.Str())) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        errno = EEXIST;
        SetReason(reason, "cannot create a temporary file beside", path_);
        return false;
    }
    // The lock must outlive the stream, which is closed before the rename.
    lockFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    std::FILE* file = lockFd_ >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        SetReason(reason, "cannot create", tempPath_);
        unlink(tempPath_.GetText());
        close(fd);
        if (lockFd_ >= 0) {
            close(lockFd_);
            lockFd_ = -1;
        }
        return false;
    }
    stream_ = CFileStream(file);
    active_ = true;
    struct stat old {};
    if (stat(path_.GetText(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep the permissions the user gave the file being replaced.
        fchmod(fd, old.st_mode & 07777);
    }
    return true;
}

bool CSafeFileWriter::Commit(CCharString* reason) {
    if (!active_) {
        errno = EBADF;
        SetReason(reason, "nothing to write to", path_);
        return false;
    }
    errno = 0;
    if (!stream_.Sync()) {
        SetReason(reason, "cannot write", tempPath_);
        Abandon();
        return false;
    }
    const SFileStamp written = StampOfDescriptor(fileno(stream_.GetHandle()));
    errno = 0;
    if (!stream_.Close()) {
        SetReason(reason, "cannot write", tempPath_);
        Abandon();
        return false;
    }
    errno = 0;
    if (CFileStream::IsFaultInjected() || std::rename(tempPath_.GetText(), path_.GetText()) != 0) {
        SetReason(reason, "cannot replace", path_);
        Abandon();
        return false;
    }
    active_ = false;
    close(lockFd_);
    lockFd_ = -1;
    committed_ = written;
    errno = 0;
    if (!SyncDirectory(DirectoryOf(path_))) {
        SetReason(reason, "the new file is in place but its directory could not be synced:",
                  DirectoryOf(path_));
        return false;
    }
    return true;
}

void CSafeFileWriter::Abandon() {
    if (!active_) {
        return;
    }
    stream_.Close();
    std::remove(tempPath_.GetText());
    close(lockFd_);
    lockFd_ = -1;
    active_ = false;
}

} // namespace Basic
