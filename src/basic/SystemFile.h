#pragma once

#include "basic/FileIdentity.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Basic {

// Paths are UTF-8 everywhere in the system; these are the few calls that hand one to the
// operating system (which on Windows wants it wide), so that no other file needs to know.

/// std::fopen for a UTF-8 path.
std::FILE* OpenFile(const char* path, const char* mode);

/// Renames from to to, replacing a file already at to; false with the reason in errno.
bool RenameOver(const char* from, const char* to);
/// std::remove for a UTF-8 path.
bool RemoveFile(const char* path);

/// Opens path for binary reading when it is a regular file. Opening does not wait (a FIFO
/// would block until a writer came) and the type is taken from the opened file, so nothing
/// can be swapped in between. Null when it cannot be opened (errno tells why) or when it is
/// no regular file (notRegular is then set).
std::FILE* OpenRegularFile(const char* path, bool& notRegular);

/// A file whose bytes stay in memory: open_memstream, whose bytes are at *data (size
/// *size, to be freed with std::free) after each flush and the close. Windows has no such
/// file: there it is a temporary file that removes itself, and ReadMemoryFile fetches the
/// bytes before the close.
std::FILE* OpenMemoryFile(char** data, size_t* size);
#ifdef _WIN32
/// The bytes written so far to a file of OpenMemoryFile, into a buffer of std::malloc.
bool ReadMemoryFile(std::FILE* file, char** data, size_t* size);
#endif

/// What a path names, links followed; Missing leaves the reason in errno.
enum class EPathKind { Missing, Regular, Directory, Other };
EPathKind KindOfPath(const char* path);

/// A UTF-8 path as std::filesystem takes it (bytes that are no UTF-8 do not throw), and
/// back, with '/' between the parts.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8Of(const std::filesystem::path& path);

// The system side of CSafeFileWriter. A temporary file is held while its writer works, so
// that the sweep of another writer leaves it alone: on Linux by an flock on a second
// descriptor (the hold), on Windows by the file's own handle, which does not share removal
// (the hold stays -1).

/// Whether the file at path may be replaced by a rename over it.
enum class EReplaceable { Absent, Yes, NotRegular, ReadOnly };
/// Root passes every permission check on Linux, so for root a file without any write bit
/// counts as read-only.
EReplaceable ReplaceableState(const char* path);

enum class ECreateHeld { Created, NameTaken, Failed };
/// Creates path exclusively (never into a file that is there, never through a link), opens
/// it as file for binary writing and holds it until ReleaseHold. NameTaken: the name is in
/// use, or the file was taken away before it was held; another name will do. Failed: errno
/// tells why, and nothing is left behind.
ECreateHeld CreateHeldFile(const char* path, std::FILE*& file, int& hold);
/// Lets go of the hold of CreateHeldFile; sets hold to -1.
void ReleaseHold(int& hold);
/// Gives file the permissions of the regular file at from (Linux; Windows has none to keep,
/// as a read-only file is never replaced).
void CopyPermissions(std::FILE* file, const char* from);
/// Calls visit with the name of each entry of the directory prefix names (a path ending in
/// its separator, or "" for the current directory) that may be a file: Windows leaves out
/// what is marked as a directory. Best effort: nothing when it cannot be read.
void ForEachFileName(const std::string& prefix, const std::function<void(const char*)>& visit);
/// Removes the regular file at path unless a writer still holds it. Best effort.
void RemoveUnheldFile(const char* path);
/// The stamp of file while it is still open, where that stamp is final (Linux); none on
/// Windows, where closing may still set the write time: there the stamp is taken from the
/// name after the rename.
std::optional<SFileStamp> StampBeforeClose(std::FILE* file);
/// Renames from over to. On Windows the move is written through (the directory needs no
/// sync then) and why explains a file another program holds. False with the reason in errno.
/// An injected fault of CFileStream fails it as the system would.
bool RenameOverDurably(const char* from, const char* to, const char*& why);
/// Makes the renames in directory survive a power loss: Linux syncs it (a file system that
/// cannot sync a directory counts as synced); Windows has nothing left to do. False with the
/// reason in errno. An injected fault fails it on Linux.
bool SyncDirectory(const char* directory);

// The system side of CFileLock: a lock file is an open handle (on Windows a HANDLE, which
// fits in 32 bits), locked by flock on Linux and by LockFileEx on Windows.

/// Why a lock file could not be opened. Link: it is a symbolic link (never followed).
/// Vanishing: it is being removed and can be opened again soon (Windows). NoSaveEither: the
/// directory is missing or cannot be written. Failed: any other reason.
enum class ELockOpen { Link, Vanishing, NoSaveEither, Failed };
/// Opens the lock file at path for reading and writing, created when missing, without
/// waiting and without following a link. -1 with failure and an errno value in error.
int OpenLockFile(const char* path, ELockOpen& failure, int& error);
enum class ELockTry { Locked, Held, Failed };
/// Takes the exclusive lock on the whole file without waiting. Held: someone else has it.
/// Failed: error is an errno value.
ELockTry TryLockFile(int handle, int& error);
/// True while the lock file is still the file at path: a holder that released the lock may
/// have removed it between the open and the lock, and a lock on a removed file guards nothing.
bool IsStillAtPath(int handle, const char* path);
/// What the open lock file is: Unknown with an errno value in error when it cannot be told.
enum class ELockFileKind { Unknown, Link, NotRegular, Regular };
struct SLockFileState {
    ELockFileKind kind = ELockFileKind::Unknown;
    int error = 0;
    uint64_t size = 0;
};
SLockFileState ExamineLockFile(int handle);
void CloseLockFile(int handle);
/// Removes the lock file while it is still locked (whoever opened it meanwhile sees that it
/// goes), then closes it.
void RemoveLockFile(int handle, const char* path);

} // namespace Basic
