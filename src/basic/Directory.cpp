#include "basic/Directory.h"

#include "basic/SystemFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include "basic/windows/WindowsFiles.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace Basic {

namespace fs = std::filesystem;

bool FileExists(const char* path) {
    std::FILE* f = OpenFile(path, "rb");
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

bool DirectoryExists(const char* path) {
    if (!path || !*path) {
        return false;
    }
    std::error_code ec;
    return fs::is_directory(FsPath(path), ec);
}

namespace {

/// std::toupper of every byte, taken once: the match and the sort fold every name.
struct SUpperTable {
    unsigned char upper[256];
    SUpperTable() {
        for (int c = 0; c < 256; ++c) {
            upper[c] = static_cast<unsigned char>(std::toupper(c));
        }
    }
    unsigned char operator()(char c) const { return upper[static_cast<unsigned char>(c)]; }
};

const SUpperTable& Upper() {
    static const SUpperTable table;
    return table;
}

} // namespace

bool MatchesPattern(const char* name, const char* pattern) {
    const SUpperTable& upper = Upper();
    // Iterative wildcard match with backtracking to the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && upper(*pattern) == upper(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == 0;
}

namespace {

/// The entries of one directory, their names in one block of text.
struct SEntries {
    struct SEntry {
        /// The first 8 bytes of the folding, big-endian (zeros after a shorter name): most
        /// comparisons end here, without a look at the text.
        uint64_t prefix;
        uint32_t name;   ///< offset of the terminated name in text
        uint32_t folded; ///< offset of its upper-case folding in text
        uint32_t length;
        bool isDirectory; ///< a directory itself, not a link to one
    };
    std::string text;
    std::vector<SEntry> entries;

    const char* Name(const SEntry& e) const { return text.data() + e.name; }
};

/// The entries of directory ("." and ".." left out), sorted; failures (when given) gets the
/// directory when it cannot be opened or read to its end. A build lists thousands of names:
/// they are read with readdir's types and sorted on a folding made once per name, not
/// through path objects and a folding per comparison.
SEntries SortedEntries(const char* directory, std::vector<SListFailure>* failures) {
    SEntries listed;
    // The folding of CCharString's order, taken once for all the names.
    const SUpperTable& upper = Upper();
    const auto add = [&listed, &upper](const char* name, bool isDirectory) {
        const size_t length = std::strlen(name);
        const auto offset = static_cast<uint32_t>(listed.text.size());
        listed.text.append(name, length + 1);
        uint64_t prefix = 0;
        for (size_t i = 0; i < length; ++i) {
            const unsigned char folded = upper(name[i]);
            listed.text.push_back(static_cast<char>(folded));
            if (i < 8) {
                prefix |= uint64_t{folded} << (56 - 8 * i);
            }
        }
        listed.text.push_back(0);
        listed.entries.push_back({prefix, offset, static_cast<uint32_t>(offset + length + 1),
                                  static_cast<uint32_t>(length), isDirectory});
    };
    const auto fail = [directory, failures](int error) {
        if (failures) {
            failures->push_back(
                {CCharString(directory), CCharString(std::generic_category().message(error))});
        }
    };
#ifdef _WIN32
    if (!ReadWindowsDirectory(directory, add, fail)) {
        return listed;
    }
#else
    DIR* handle = opendir(directory);
    if (!handle) {
        fail(errno);
        return listed;
    }
    const int descriptor = dirfd(handle);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(handle);
        if (!entry) {
            if (errno != 0) {
                fail(errno);
            }
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            continue;
        }
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            isDirectory = fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISDIR(status.st_mode);
        }
        add(name, isDirectory);
    }
    closedir(handle);
#endif
    // Unsigned bytes, as CCharString compares them; equal foldings fall back to the bytes.
    const auto compare = [&listed](uint32_t a, uint32_t b, uint32_t lengthA, uint32_t lengthB) {
        const int order =
            std::memcmp(listed.text.data() + a, listed.text.data() + b, std::min(lengthA, lengthB));
        return order != 0 ? order : (lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0));
    };
    std::sort(listed.entries.begin(), listed.entries.end(),
              [&compare](const SEntries::SEntry& a, const SEntries::SEntry& b) {
                  // Unequal prefixes order as the foldings do: a shorter name's zeros sort
                  // before any byte, as its end does.
                  if (a.prefix != b.prefix) {
                      return a.prefix < b.prefix;
                  }
                  const int order = compare(a.folded, b.folded, a.length, b.length);
                  return order != 0 ? order < 0 : compare(a.name, b.name, a.length, b.length) < 0;
              });
    return listed;
}

} // namespace

void ListFiles(std::vector<CCharString>& output, const char* directory, const char* pattern,
               bool recursive, std::vector<SListFailure>* failures,
               std::vector<CCharString>* visited) {
    if (visited) {
        visited->emplace_back(directory);
    }
    const SEntries listed = SortedEntries(directory, failures);
    const std::string base = std::string(directory) + "/";
    std::string path;
    if (recursive) {
        for (const SEntries::SEntry& e : listed.entries) {
            // Hidden entries start with '.'. Linked directories are not followed, so a link
            // cycle cannot recurse forever.
            if (e.isDirectory && listed.Name(e)[0] != '.') {
                path.assign(base).append(listed.Name(e), e.length);
                ListFiles(output, path.c_str(), pattern, true, failures, visited);
            }
        }
    }
    for (const SEntries::SEntry& e : listed.entries) {
        if (MatchesPattern(listed.Name(e), pattern)) {
            path.assign(base).append(listed.Name(e), e.length);
            output.emplace_back(path);
        }
    }
}

} // namespace Basic
