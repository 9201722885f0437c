/*
 * Wraps the POSIX calls for opening, replacing, holding and locking files. A held temporary file
 * is created and locked by CreateHeldFile, written through its stream, renamed once the stream is
 * closed, and let go by ReleaseHold; RemoveUnheldFile deletes such a file only when it can take
 * the same flock. Lock files follow a similar path: open, try the lock, then check that the path
 * still leads to the locked file. Failures are reported through return values, with errno or an
 * error argument where the reason matters.
 */
#include "basic/SystemFile.h"

#include "basic/CFileStream.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

namespace {

/// True when fd is still the file named path (no one removed or replaced it meanwhile).
bool IsStillNamed(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    // Device and inode together identify a file. The link count rules out one already deleted, and
    // lstat keeps a symbolic link put at path from passing as the file it points to.
    return fstat(fd, &held) == 0 && held.st_nlink > 0 && lstat(path, &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

int LockWaitingOnSignals(int fd) {
    int locked = 0;
    // A signal handler can interrupt the blocking flock with EINTR, which says nothing about the
    // lock, so the wait starts again.
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    return locked;
}

} // namespace

std::filesystem::path FsPath(const std::string& path) {
    return std::filesystem::path(path);
}

std::string Utf8Of(const std::filesystem::path& path) {
    return path.generic_string();
}

std::FILE* OpenFile(const char* path, const char* mode) {
    return std::fopen(path, mode);
}

bool RenameOver(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool RemoveFile(const char* path) {
    return std::remove(path) == 0;
}

std::FILE* OpenMemoryFile(char** data, size_t* size) {
    return open_memstream(data, size);
}

std::FILE* OpenRegularFile(const char* path, bool& notRegular) {
    notRegular = false;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        notRegular = true;
        return nullptr;
    }
    std::FILE* file =
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
    }
    return file;
}

EPathKind KindOfPath(const char* path) {
    struct stat info {};
    // Any failure of stat counts as Missing, a directory that may not be searched included.
    if (::stat(path, &info) != 0) {
        return EPathKind::Missing;
    }
    return S_ISREG(info.st_mode)   ? EPathKind::Regular
           : S_ISDIR(info.st_mode) ? EPathKind::Directory
                                   : EPathKind::Other;
}

EReplaceable ReplaceableState(const char* path) {
    struct stat info {};
    if (stat(path, &info) != 0) {
        return EReplaceable::Absent;
    }
    if (!S_ISREG(info.st_mode)) {
        return EReplaceable::NotRegular;
    }
    // For root the mode decides: 0444 & 0222 is 0, hence read-only, while 0644 leaves 0200. For
    // others faccessat asks with the effective ids, and only a refused permission counts; another
    // error falls through to Yes.
    if (geteuid() == 0 ? (info.st_mode & 0222) == 0
                       : faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 &&
                             (errno == EACCES || errno == EPERM)) {
        return EReplaceable::ReadOnly;
    }
    return EReplaceable::Yes;
}

ECreateHeld CreateHeldFile(const char* path, std::FILE*& file, int& hold) {
    errno = 0;
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EEXIST ? ECreateHeld::NameTaken : ECreateHeld::Failed;
    }
    // Locked before anyone could take it for stale; a cleaner that removed it in the moment
    // between create and lock makes the caller start again with a new name.
    if (LockWaitingOnSignals(fd) != 0 || !IsStillNamed(fd, path)) {
        close(fd);
        return ECreateHeld::NameTaken;
    }
    // The lock must outlive the stream, which is closed before the rename.
    const int lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    file = lockFd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        // The cleanup calls below may overwrite errno, so the reason is kept first. It comes from
        // fcntl when the duplicate failed, otherwise from fdopen.
        const int error = errno;
        unlink(path);
        close(fd);
        if (lockFd >= 0) {
            close(lockFd);
        }
        errno = error;
        return ECreateHeld::Failed;
    }
    hold = lockFd;
    return ECreateHeld::Created;
}

void ReleaseHold(int& hold) {
    // With the stream already closed this is the last descriptor of the file, so closing it drops
    // the lock.
    close(hold);
    hold = -1;
}

void CopyPermissions(std::FILE* file, const char* from) {
    struct stat old {};
    if (stat(from, &old) == 0 && S_ISREG(old.st_mode)) {
        // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
        // becomes 0644.
        fchmod(fileno(file), old.st_mode & 07777);
    }
}

void ForEachFileName(const std::string& prefix, const std::function<void(const char*)>& visit) {
    DIR* directory = opendir(prefix.empty() ? "." : prefix.c_str());
    if (!directory) {
        return;
    }
    // Subdirectories, "." and ".." are passed too, so visit has to filter by name.
    while (const dirent* entry = readdir(directory)) {
        visit(entry->d_name);
    }
    closedir(directory);
}

void RemoveUnheldFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    // LOCK_NB makes a file held by a writer fail at once instead of waiting for it. The name is
    // checked after the lock, since a writer may have renamed the file in between and path may now
    // be another one.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        IsStillNamed(fd, path)) {
        unlink(path);
    }
    close(fd);
}

std::optional<SFileStamp> StampBeforeClose(std::FILE* file) {
    // Bytes still in the stream's buffer have not reached the descriptor, so flush before calling
    // this.
    return StampOfDescriptor(fileno(file));
}

bool RenameOverDurably(const char* from, const char* to, const char*& /*why*/) {
    return !CFileStream::IsFaultInjected() && std::rename(from, to) == 0;
}

bool SyncDirectory(const char* directory) {
    if (CFileStream::IsFaultInjected()) {
        return false;
    }
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot sync a directory at all; that is no failure of the save.
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    // close may change errno, and the caller is to see the reason fsync gave.
    const int savedErrno = errno;
    close(fd);
    errno = savedErrno;
    return synced;
}

int OpenLockFile(const char* path, ELockOpen& failure, int& error) {
    const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = errno;
        struct stat named {};
        // ELOOP also arises from too many links among the directories of path, so lstat confirms
        // that the last part itself is a link.
        if (error == ELOOP && lstat(path, &named) == 0 && S_ISLNK(named.st_mode)) {
            failure = ELockOpen::Link;
        } else {
            const bool noSaveEither = error == ENOENT || error == ENOTDIR || error == EACCES ||
                                      error == EPERM || error == EROFS;
            failure = noSaveEither ? ELockOpen::NoSaveEither : ELockOpen::Failed;
        }
    }
    return fd;
}

ELockTry TryLockFile(int handle, int& error) {
    if (flock(handle, LOCK_EX | LOCK_NB) == 0) {
        return ELockTry::Locked;
    }
    error = errno;
    // EWOULDBLOCK is how flock reports a lock held through another open of the file; error is set
    // in this case as well.
    return error == EWOULDBLOCK ? ELockTry::Held : ELockTry::Failed;
}

bool IsStillAtPath(int handle, const char* path) {
    struct stat held {};
    struct stat named {};
    return fstat(handle, &held) == 0 && lstat(path, &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

SLockFileState ExamineLockFile(int handle) {
    SLockFileState state;
    struct stat held {};
    if (fstat(handle, &held) != 0) {
        state.error = errno;
    } else if (!S_ISREG(held.st_mode)) {
        state.kind = ELockFileKind::NotRegular;
    } else {
        state.kind = ELockFileKind::Regular;
        state.size = static_cast<uint64_t>(held.st_size);
    }
    return state;
}

void CloseLockFile(int handle) {
    close(handle);
}

void RemoveLockFile(int handle, const char* path) {
    // Unlinking comes before the close that drops the lock. Whoever gets the lock next then finds
    // through IsStillAtPath that its file is gone from path.
    unlink(path);
    close(handle);
}

} // namespace Basic
