#pragma once

#include <cstdio>
#include <filesystem>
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

} // namespace Basic
