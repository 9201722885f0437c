#pragma once

#include "basic/CCharString.h"

#include <vector>

namespace Basic {

/// A directory ListFiles could not read (or not read to its end), and why.
struct SListFailure {
    CCharString path;
    CCharString reason; ///< the system's text for the error
};

/// True when path can be opened for binary reading.
bool FileExists(const char* path);
/// True when path names an existing directory; false for an empty path.
bool DirectoryExists(const char* path);

/// Appends to output the paths "directory/name" of the entries of directory that match
/// pattern ('*' and '?', compared without regard to letter case). With recursive set, the
/// matches of every sub-directory (depth first, hidden ones and symbolic links skipped)
/// come before those of directory itself. Entries of each directory are visited in the
/// case-insensitive order of CCharString, so results do not depend on the file system.
/// A directory that cannot be read adds nothing; when failures is given, it gets the path
/// of every such directory with the system's reason. When visited is given, it gets every
/// directory whose entries were listed (or tried), in the order they were visited.
void ListFiles(std::vector<CCharString>& output, const char* directory, const char* pattern,
               bool recursive, std::vector<SListFailure>* failures = nullptr,
               std::vector<CCharString>* visited = nullptr);

/// Case-insensitive wildcard match of name against pattern ('*' any run, '?' one byte).
bool MatchesPattern(const char* name, const char* pattern);

} // namespace Basic
