/*
 * Builds and recognises the names of temporary files. TemporaryNameOf and IsTemporaryOf share the
 * suffix and the random length, so a change to either constant also stops older leftovers from
 * being recognised.
 */
#include "basic/TemporaryName.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <unistd.h>

namespace Basic {

namespace {

constexpr const char* kTemporarySuffix = ".tmp";
constexpr size_t kRandomLength = 8;

std::string RandomPart() {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread needs no lock; process id and clock are mixed into the seed to set
    // processes and threads apart.
    thread_local std::mt19937_64 random{
        std::random_device{}() ^ static_cast<uint64_t>(getpid()) ^
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    std::string text(kRandomLength, 'A');
    for (char& c : text) {
        // The array size counts the closing null, so 1 is taken off to leave 62 characters.
        c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    return text;
}

} // namespace

std::string TemporaryNameOf(const std::string& path) {
    return path + "." + RandomPart() + kTemporarySuffix;
}

std::string DirectoryPrefix(const std::string& path) {
#ifdef _WIN32
    const size_t slash = path.find_last_of("/\\");
#else
    const size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsTemporaryOf(const std::string& name, const std::string& base) {
    const size_t suffix = std::strlen(kTemporarySuffix);
    // For base "a.txt" the length must be 5 + 1 + 8 + 4 = 18. Checking it first keeps the indexes
    // below within name.
    if (name.size() != base.size() + 1 + kRandomLength + suffix ||
        name.compare(0, base.size(), base) != 0 || name[base.size()] != '.' ||
        name.compare(name.size() - suffix, suffix, kTemporarySuffix) != 0) {
        return false;
    }
    for (size_t i = base.size() + 1; i < base.size() + 1 + kRandomLength; ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) {
            return false;
        }
    }
    return true;
}

} // namespace Basic
