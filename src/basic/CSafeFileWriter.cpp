#include "basic/CSafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

namespace {

void SetReason(CCharString* reason, const char* what, const CCharString& path) {
    if (!reason) {
        return;
    }
    *reason = CCharString(what) + " " + path + ": " +
              (errno != 0 ? std::strerror(errno) : "input/output error");
}

CCharString DirectoryOf(const CCharString& path) {
    const std::string& text = path.Str();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : text.substr(0, slash);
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

} // namespace

CSafeFileWriter::~CSafeFileWriter() {
    Abandon();
}

bool CSafeFileWriter::Open(const char* path, CCharString* reason) {
    Abandon();
    path_ = path;
    tempPath_ = path_ + ".tmp";
    // A stale temporary file is removed first, so that the exclusive create below never
    // writes through a file (or link) that someone else left there.
    if (unlink(tempPath_.GetText()) != 0 && errno != ENOENT) {
        SetReason(reason, "cannot replace the old temporary file", tempPath_);
        return false;
    }
    errno = 0;
    stream_ = CFileStream(tempPath_.GetText(), "wbx");
    if (!stream_.IsOpen()) {
        SetReason(reason, "cannot create", tempPath_);
        return false;
    }
    active_ = true;
    struct stat old {};
    if (stat(path_.GetText(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Keep the permissions the user gave the file being replaced.
        fchmod(fileno(stream_.GetHandle()), old.st_mode & 07777);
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
    active_ = false;
}

} // namespace Basic
