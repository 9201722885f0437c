#pragma once

// Shared checks of the fuzz harnesses: a broken promise prints what was broken and aborts,
// which libFuzzer reports as a crash and saves the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ZentabFuzz {

[[noreturn]] inline void Broken(const char* target, const std::string& what) {
    std::fprintf(stderr, "zentab fuzz %s: %s\n", target, what.c_str());
    std::abort();
}

inline void CheckHeap(const char* target, size_t inputSize, int64_t peak, int64_t bound) {
    if (peak > bound) {
        Broken(target, "peak heap " + std::to_string(peak) + " bytes for an input of " +
                           std::to_string(inputSize) + " bytes exceeds the bound of " +
                           std::to_string(bound));
    }
}

inline void CheckRefusal(const char* target, bool read, const std::string& reason) {
    if (!read && reason.empty()) {
        Broken(target, "refused without a reason");
    }
}

/// A path for this process's copy of the input, in memory when the system allows it.
inline std::string ScratchPath(const char* name) {
    const char* directory = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(directory) + "/zentab-fuzz-" + std::to_string(getpid()) + "-" + name;
}

/// Writes the input to path; false when the scratch file cannot be written.
inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

} // namespace ZentabFuzz
