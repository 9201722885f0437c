#pragma once

#include "basic/CCharString.h"

#include <cstdint>

namespace Basic {

/// What tells one version of a file from another without reading it: the file (device and
/// inode), its size and its modification time. A save replaces the inode and a write in place
/// moves the time, so two equal stamps mean the file was not touched in between.
struct SFileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;

    bool operator==(const SFileStamp&) const = default;
};

/// The stamp of the file path names, links followed; exists is false when there is no
/// regular file (whatever else stands there is no version of a file to compare).
SFileStamp StampOfPath(const char* path);
/// The stamp of an open regular file.
SFileStamp StampOfDescriptor(int fd);

/// The path of the file that path finally names when every symbolic link on its last
/// component is followed (a link to a link included); path itself when it is no link. A
/// relative link target is taken relative to the link's directory. The target need not exist.
CCharString ResolveLinks(const CCharString& path);

/// The directory part of path ("." when it has none).
CCharString DirectoryOf(const CCharString& path);

} // namespace Basic
