#pragma once

#include "basic/CCharString.h"
#include "basic/CFileStream.h"
#include "basic/FileIdentity.h"

namespace Basic {

/// Replaces a file only once its new content is safely on disk: everything is written to a
/// temporary file of its own beside the file, "<name>.<random>.tmp", which Commit flushes,
/// syncs, closes and renames over the file before it syncs the directory. Until Commit
/// succeeds the file is untouched; a writer that is abandoned or destroyed before that
/// removes its temporary file.
///
/// A path that is a symbolic link is written through: the link stays and the file it names
/// gets the new content. A file without write permission is not replaced (the rename would
/// not ask for it). Each writer keeps its temporary file flock-ed until the rename, so the
/// temporary files that writers killed earlier left behind are told apart from those of
/// writers still at work, and removed by the next Open. (On Windows the temporary file's own
/// handle, which does not share removal, does what the flock does: the system calls are
/// behind SystemFile.h.)
class CSafeFileWriter {
public:
    CSafeFileWriter() = default;
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    /// Creates the temporary file beside path; false with a reason when the file at path may
    /// not be replaced or the temporary file cannot be created.
    bool Open(const char* path, CCharString* reason = nullptr);
    /// The stream on the temporary file, positioned at its start.
    CFileStream& GetStream() { return stream_; }
    /// The temporary file while it is open, for messages.
    const CCharString& GetTemporaryPath() const { return tempPath_; }
    /// Makes the temporary file the file at path. False with a reason when any step fails;
    /// when the failure comes before the rename, the temporary file is removed and the file
    /// at path is unchanged. A failure to sync the directory after the rename is reported as
    /// well: the new content is in place but may not survive a power loss.
    bool Commit(CCharString* reason = nullptr);
    /// Closes and removes the temporary file; the file at path stays as it was.
    void Abandon();
    /// The stamp of the file the last successful Commit put in place.
    const SFileStamp& GetCommittedStamp() const { return committed_; }

    /// False with a reason when the file at path exists and may not be replaced: it is no
    /// regular file, or the user has no write permission for it. Root passes every
    /// permission check, so for root a file without any write bit counts as read-only.
    static bool CheckReplaceable(const char* path, CCharString* reason = nullptr);
    /// Removes the temporary files that writers of path left behind when they died before
    /// their rename (those nobody holds); Open does it as well. Best effort.
    static void RemoveStaleTemporaries(const char* path);

private:
    CCharString path_; ///< the file replaced: path with its links followed
    CCharString tempPath_;
    CFileStream stream_;
    int lockFd_ = -1; ///< holds the temporary file's flock until the rename (-1 on Windows)
    bool active_ = false;
    SFileStamp committed_;
};

} // namespace Basic
