#include "basic/Directory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace Basic {

namespace fs = std::filesystem;

bool FileExists(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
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
    return fs::is_directory(fs::path(path), ec);
}

bool MatchesPattern(const char* name, const char* pattern) {
    // Iterative wildcard match with backtracking to the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   (*pattern && std::toupper(static_cast<unsigned char>(*pattern)) ==
                                    std::toupper(static_cast<unsigned char>(*name)))) {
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

struct SEntry {
    CCharString name;
    bool isDirectory = false;
    bool isSymlink = false;
};

/// The entries of directory, sorted; failures (when given) gets the directory when it
/// cannot be opened or read to its end.
std::vector<SEntry> SortedEntries(const char* directory, std::vector<SListFailure>* failures) {
    std::vector<SEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(fs::path(directory), ec);
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        SEntry e;
        e.name = CCharString(entry.path().filename().string());
        std::error_code typeError;
        e.isSymlink = entry.is_symlink(typeError);
        e.isDirectory = entry.is_directory(typeError);
        entries.push_back(std::move(e));
    }
    if (ec && failures) {
        failures->push_back({CCharString(directory), CCharString(ec.message())});
    }
    std::sort(entries.begin(), entries.end(), [](const SEntry& a, const SEntry& b) {
        const int order = CCharString::Compare(a.name.GetText(), b.name.GetText());
        return order != 0 ? order < 0 : a.name.Str() < b.name.Str();
    });
    return entries;
}

} // namespace

void ListFiles(std::vector<CCharString>& output, const char* directory, const char* pattern,
               bool recursive, std::vector<SListFailure>* failures,
               std::vector<CCharString>* visited) {
    if (visited) {
        visited->emplace_back(directory);
    }
    const std::vector<SEntry> entries = SortedEntries(directory, failures);
    const std::string base(directory);
    if (recursive) {
        for (const SEntry& e : entries) {
            // Hidden entries start with '.', which also covers "." and "..". Linked
            // directories are not followed, so a link cycle cannot recurse forever.
            if (e.isDirectory && !e.isSymlink && e.name.GetAt(0) != '.') {
                ListFiles(output, (base + "/" + e.name.Str()).c_str(), pattern, true, failures,
                          visited);
            }
        }
    }
    for (const SEntry& e : entries) {
        if (MatchesPattern(e.name.GetText(), pattern)) {
            output.emplace_back(base + "/" + e.name.Str());
        }
    }
}

} // namespace Basic
