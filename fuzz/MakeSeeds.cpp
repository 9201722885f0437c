// Writes the seed corpora of the fuzzers from the project's fixtures: every valid TGA, KTR
// and configuration fixture, the libraries without textures and one with a texture.
// Usage: zentab_fuzz_seeds <corpus directory>

#include "core/CorpusFixtures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using ZentabTest::ECorpusFormat;

bool WriteSeeds(const std::filesystem::path& directory,
                const std::vector<ZentabTest::SCorpusFixture>& fixtures, const char* suffix = "") {
    std::filesystem::create_directories(directory);
    for (const auto& fixture : fixtures) {
        std::ofstream out(directory / (fixture.name + suffix), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(fixture.bytes.data()),
                  static_cast<std::streamsize>(fixture.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (directory / fixture.name).c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "zentab-seeds";
    std::filesystem::create_directories(work);
    using ZentabTest::MakeCorpusFixtures;
    bool ok =
        WriteSeeds(root / "tga", MakeCorpusFixtures(ECorpusFormat::Tga, work, "/tmp")) &&
        WriteSeeds(root / "ktr", MakeCorpusFixtures(ECorpusFormat::Ktr, work, "/tmp")) &&
        WriteSeeds(root / "configuration",
                   MakeCorpusFixtures(ECorpusFormat::Configuration, work, "/tmp")) &&
        WriteSeeds(root / "library", MakeCorpusFixtures(ECorpusFormat::Library, work, "/tmp", 0));
    // One library with a texture, so that texture records are mutated too.
    auto textured = MakeCorpusFixtures(ECorpusFormat::Library, work, "/tmp", 1);
    textured.resize(1);
    ok = ok && WriteSeeds(root / "library", textured, "_texture");
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
