#pragma once

#include "basic/CCharString.h"
#include "basic/CFileStream.h"

namespace Basic {

/// Replaces a file only once its new content is safely on disk: everything is written to
/// path + ".tmp", which Commit flushes, syncs, closes and renames over path before it syncs
/// the directory. Until Commit succeeds the file at path is untouched; a writer that is
/// abandoned or destroyed before that removes its temporary file.
class CSafeFileWriter {
public:
    CSafeFileWriter() = default;
    ~CSafeFileWriter();
    CSafeFileWriter(const CSafeFileWriter&) = delete;
    CSafeFileWriter& operator=(const CSafeFileWriter&) = delete;

    /// Creates the temporary file beside path (a stale one from an earlier crash is
    /// replaced); false with a reason when it cannot be created.
    bool Open(const char* path, CCharString* reason = nullptr);
    /// The stream on the temporary file, positioned at its start.
    CFileStream& GetStream() { return stream_; }
    /// Makes the temporary file the file at path. False with a reason when any step fails;
    /// when the failure comes before the rename, the temporary file is removed and the file
    /// at path is unchanged. A failure to sync the directory after the rename is reported as
    /// well: the new content is in place but may not survive a power loss.
    bool Commit(CCharString* reason = nullptr);
    /// Closes and removes the temporary file; the file at path stays as it was.
    void Abandon();

private:
    CCharString path_;
    CCharString tempPath_;
    CFileStream stream_;
    bool active_ = false;
};

} // namespace Basic
