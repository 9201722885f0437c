#pragma once

// Valid files of every format the system reads, made by the project's own writers (the
// library) and the test builders (images, configuration). The derived-corpus test damages
// them; the fuzzers' seed corpora are written from them.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace ZentabTest {

enum class ECorpusFormat {
    Tga,
    Ktr,
    Library,
    Configuration,
};

/// Prints the format's name (test names and failure messages).
inline void PrintTo(ECorpusFormat format, std::ostream* os) {
    static const char* const names[] = {"tga", "ktr", "library", "configuration"};
    *os << names[static_cast<int>(format)];
}

/// One valid file and where its fixed header and its numeric fields lie.
struct SCorpusFixture {
    std::string name;
    std::vector<uint8_t> bytes;
    size_t headerSize = 0;             ///< bytes of the fixed header
    std::vector<size_t> wordOffsets;   ///< 32-bit header, table and count words
    std::vector<size_t> word16Offsets; ///< 16-bit header fields (TGA)
};

/// The fixtures of a format. Libraries (with libraryTextures textures each) are saved below
/// workDirectory; configuration files name outputDirectory as their output path.
std::vector<SCorpusFixture> MakeCorpusFixtures(ECorpusFormat format,
                                               const std::string& workDirectory,
                                               const std::string& outputDirectory,
                                               int libraryTextures = 1);

/// The password the library fixtures are saved with.
inline constexpr const char* kCorpusPassword = "secret";

} // namespace ZentabTest
