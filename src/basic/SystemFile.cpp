#include "basic/SystemFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Basic {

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
    if (::stat(path, &info) != 0) {
        return EPathKind::Missing;
    }
    return S_ISREG(info.st_mode)   ? EPathKind::Regular
           : S_ISDIR(info.st_mode) ? EPathKind::Directory
                                   : EPathKind::Other;
}

} // namespace Basic
