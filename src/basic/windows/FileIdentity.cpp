#include "basic/FileIdentity.h"

#include "basic/windows/WindowsFiles.h"

#include <io.h>
#include <string>
#include <windows.h>

namespace Basic {

namespace {

/// 100 ns ticks from 1601 to 1970.
constexpr int64_t kUnixEpochTicks = 116444736000000000;

SFileStamp StampOfHandle(HANDLE handle) {
    SFileStamp stamp;
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return stamp;
    }
    stamp.exists = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.size =
        static_cast<int64_t>(static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    const auto ticks =
        static_cast<int64_t>(static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                             info.ftLastWriteTime.dwLowDateTime);
    stamp.modifiedNs = (ticks - kUnixEpochTicks) * 100;
    return stamp;
}

} // namespace

SFileStamp StampOfPath(const char* path) {
    HANDLE handle =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const SFileStamp stamp = StampOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return stamp;
}

SFileStamp StampOfDescriptor(int fd) {
    return StampOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)));
}

CCharString DirectoryOf(const CCharString& path) {
    const std::string& text = path.Str();
    const size_t slash = text.find_last_of("/\\");
    if (slash == std::string::npos) {
        // "C:name" lies in the current directory of drive C.
        return text.size() >= 2 && text[1] == ':' ? text.substr(0, 2) : std::string(".");
    }
    // The root of a drive keeps its slash: "C:" alone is a drive's current directory.
    const bool root = slash == 0 || (slash == 2 && text[1] == ':');
    return text.substr(0, root ? slash + 1 : slash);
}

// Windows programs rarely meet symbolic links (making one needs a privilege), and a save
// through one replaces the link itself; the path is taken as it is.
CCharString ResolveLinks(const CCharString& path) {
    return path;
}

} // namespace Basic
