/*
 * Replaces a file by writing a temporary one beside it and renaming that over the target. Open
 * picks and holds the temporary file, the caller writes through the stream, and Commit syncs,
 * closes, renames and syncs the directory in that order. active_ is true from a successful Open
 * until the rename or Abandon, and it decides whether there is a temporary file to clean up. The
 * hold in lockFd_ lasts as long, which keeps the sweeps of other writers off the file.
 */
#include "basic/CSafeFileWriter.h"

#include "basic/SystemFile.h"
#include "basic/TemporaryName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace Basic {

namespace {

constexpr int kCreateAttempts = 100;

// An explicit why wins over errno. Commit zeroes errno before its steps so that an old value is
// not reported; if it is still zero, as after an injected fault, the text is "input/output error".
void SetReason(CCharString* reason, const char* what, const CCharString& path,
               const char* why = nullptr) {
    if (!reason) {
        return;
    }
    *reason = CCharString(what) + " " + path + ": " +
              (why          ? why
               : errno != 0 ? std::strerror(errno)
                            : "input/output error");
}

/// Removes the temporary files of earlier writers of path that died before their rename:
/// those that no writer holds. A writer at work keeps its hold, so its file stays. Best
/// effort: what cannot be listed or removed is left for a later save.
void SweepStaleTemporaries(const std::string& path) {
    const std::string prefix = DirectoryPrefix(path);
    const std::string base = path.substr(prefix.size());
    ForEachFileName(prefix, [&](const char* name) {
        if (IsTemporaryOf(name, base)) {
            RemoveUnheldFile((prefix + name).c_str());
        }
    });
}

} // namespace

// Takes path as given, without the link resolution that Open does first; it must not be null.
void CSafeFileWriter::RemoveStaleTemporaries(const char* path) {
    SweepStaleTemporaries(path);
}

CSafeFileWriter::~CSafeFileWriter() {
    Abandon();
}

bool CSafeFileWriter::CheckReplaceable(const char* path, CCharString* reason) {
    const char* why = nullptr;
    switch (ReplaceableState(path)) {
    case EReplaceable::NotRegular:
        why = "it is not a regular file";
        break;
    case EReplaceable::ReadOnly:
        why = "it is read-only (no write permission)";
        break;
    case EReplaceable::Absent: // nothing there yet (or nothing to learn): creating decides
    case EReplaceable::Yes:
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

    std::FILE* file = nullptr;
    // A round that leaves file null without reporting Failed tries again under a new name.
    for (int attempt = 0; !file && attempt < kCreateAttempts; ++attempt) {
        tempPath_ = TemporaryNameOf(path_.Str());
        if (CreateHeldFile(tempPath_.GetText(), file, lockFd_) == ECreateHeld::Failed) {
            SetReason(reason, "cannot create", tempPath_);
            return false;
        }
    }
    if (!file) {
        // Running out of attempts is not one failed system call, so the error to report is set by
        // hand.
        errno = EEXIST;
        SetReason(reason, "cannot create a temporary file beside", path_);
        return false;
    }
    stream_ = CFileStream(file);
    active_ = true;
    // Keep the permissions the user gave the file being replaced.
    CopyPermissions(file, path_.GetText());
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
    // The stamp is read through the handle, so this has to come before Close; without one, the
    // path is examined after the rename.
    const std::optional<SFileStamp> written = StampBeforeClose(stream_.GetHandle());
    errno = 0;
    if (!stream_.Close()) {
        SetReason(reason, "cannot write", tempPath_);
        // The stream has already dropped its handle here, so the Close inside Abandon does nothing
        // and only the removal and the release remain.
        Abandon();
        return false;
    }
    errno = 0;
    const char* why = nullptr;
    if (!RenameOverDurably(tempPath_.GetText(), path_.GetText(), why)) {
        SetReason(reason, "cannot replace", path_, why);
        Abandon();
        return false;
    }
    // The temporary name is gone after the rename, so a later Abandon or the destructor must find
    // nothing to do.
    active_ = false;
    ReleaseHold(lockFd_);
    committed_ = written ? *written : StampOfPath(path_.GetText());
    errno = 0;
    // On failure here the result is false although the new content is in place and committed_
    // already describes it.
    if (!SyncDirectory(DirectoryOf(path_).GetText())) {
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
    // Removed while the hold is still in place; the result of Close does not matter, as the
    // content is thrown away.
    RemoveFile(tempPath_.GetText());
    ReleaseHold(lockFd_);
    active_ = false;
}

} // namespace Basic
