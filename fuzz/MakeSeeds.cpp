// Writes the seed corpora of the fuzzers from the project's fixtures: every valid TGA, KTR
// and configuration fixture, PNG files of every colour type, the libraries without textures
// and one with a texture, and edits files.
// Usage: zentab_fuzz_seeds <corpus directory>

#include "editor/EditsFile.h"
#include "support/CorpusFixtures.h"
#include "support/LibraryFixtures.h"
#include "support/PngFiles.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using ZentabTest::ECorpusFormat;

// Fills one directory per input format with small starting files and stops at the first one that
// cannot be written. main hands ready fixture lists to WriteSeeds, while WritePngSeeds and
// WriteEditsSeeds build their contents from tables of their own. The fixture makers and
// WriteEditsSeeds share a scratch directory that main creates first and deletes at the end. Output
// files are opened with truncation, so a rerun replaces files of the same name and leaves others
// alone.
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

/// Small PNG files of every colour type and depth the reader expands, and an interlaced one.
bool WritePngSeeds(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    struct SSeed {
        const char* name;
        int colourType;
        int bitDepth;
        int samples; ///< per pixel
        bool interlaced;
    };
    const SSeed seeds[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, false},
        {"rgb8", PNG_COLOR_TYPE_RGB, 8, 3, false},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, 1, false},
        {"grey1", PNG_COLOR_TYPE_GRAY, 1, 1, false},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, false},
        {"palette4", PNG_COLOR_TYPE_PALETTE, 4, 1, false},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, false},
        {"rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 4, true},
    };
    // Nine pixels do not fill whole bytes at 1 or 4 bits each, so those rows end in a partly used
    // byte.
    constexpr int kWidth = 9;
    constexpr int kHeight = 6;
    for (const SSeed& seed : seeds) {
        ZentabTest::SPngPicture picture;
        picture.width = kWidth;
        picture.height = kHeight;
        picture.colourType = seed.colourType;
        picture.bitDepth = seed.bitDepth;
        picture.interlaced = seed.interlaced;
        // Rounds the bits of a row up to whole bytes: grey1 has 9 bits and takes 2 bytes, palette4
        // has 36 bits and takes 5, rgba16 has 576 bits and takes 72.
        const size_t rowBytes =
            (static_cast<size_t>(kWidth) * seed.samples * seed.bitDepth + 7) / 8;
        for (size_t i = 0; i < rowBytes * kHeight; ++i) {
            // The cast keeps the low byte, so the pattern wraps: i = 8 gives 239, and i = 9 gives
            // 268, stored as 12.
            picture.rows.push_back(static_cast<uint8_t>(i * 29 + 7));
        }
        // A 4-bit index reaches 15, so all 16 RGB entries are needed for whatever indexes the byte
        // pattern produces. The alpha list is shorter on purpose: PNG allows that and treats the
        // remaining entries as opaque.
        if (seed.colourType == PNG_COLOR_TYPE_PALETTE) {
            for (int i = 0; i < 16 * 3; ++i) {
                picture.palette.push_back(static_cast<uint8_t>(i * 17));
            }
            picture.paletteAlpha = {0x00, 0x80, 0xFF};
        }
        const std::vector<uint8_t> bytes = ZentabTest::MakePng(picture);
        std::ofstream out(directory / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // An empty result has to be tested by itself, because writing zero bytes leaves the stream
        // in a good state.
        if (bytes.empty() || !out) {
            std::fprintf(stderr, "cannot write %s\n", (directory / seed.name).c_str());
            return false;
        }
    }
    return true;
}

/// Edits files: the export of the fuzzer's own fixture library, one entry of every key, and
/// the entries that are skipped or named (another kind, a duplicate, frames outside).
bool WriteEditsSeeds(const std::filesystem::path& directory, const std::filesystem::path& work) {
    std::filesystem::create_directories(directory);
    const std::string library = (work / "edits_fixture.igcl").string();
    // Clears a library left by an interrupted run, so that the fixture is built at an unused path.
    // The result is ignored because normally there is nothing to remove.
    std::remove(library.c_str());
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"edits_export",
         EditorBrin::EditsFileText(*ZentabTest::MakeFullLibrary(library, false, 0))},
        {"edits_empty", "{\"version\": 1, \"objects\": []}\n"},
        {"edits_every_key",
         R"({"version": 1, "objects": [{"handle": 2, "kind": "animation", "flags": 1, )"
         R"("origins": [[1, -2], null], "frames": [{"image": 0, "delay": 40, "colour": )"
         R"("#FF0080", "alpha": 128, "specular": "#123456", "specularAlpha": 255}, )"
         R"({"image": "jump", "target": 0}, {"image": "break", "delay": 0}, )"
         R"({"image": "stop", "delay": 0}]}]})"},
        {"edits_named",
         R"({"objects": [{"handle": 5, "kind": "sprite", "flags": 3}, )"
         R"({"handle": 5, "kind": "sprite", "flags": 4}, {"handle": 2, "kind": "sprite"}, )"
         R"({"handle": 2, "kind": "animation", "origins": [[0, 0], [1, 1], [2, 2], [3, 3]], )"
         R"("frames": [{"image": 9, "delay": 1}, {"image": "jump", "target": 7}]}]})"},
    };
    for (const auto& [name, text] : seeds) {
        std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
        out << text;
        // Empty text counts as a failure too, which covers an export that produced nothing.
        if (text.empty() || !out) {
            std::fprintf(stderr, "cannot write %s\n", (directory / name).c_str());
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
    // The && chain stops at the first failing set, so later directories are then not written.
    bool ok =
        WriteSeeds(root / "tga", MakeCorpusFixtures(ECorpusFormat::Tga, work, "/tmp")) &&
        WriteSeeds(root / "ktr", MakeCorpusFixtures(ECorpusFormat::Ktr, work, "/tmp")) &&
        WritePngSeeds(root / "png") &&
        WriteSeeds(root / "configuration",
                   MakeCorpusFixtures(ECorpusFormat::Configuration, work, "/tmp")) &&
        WriteSeeds(root / "library", MakeCorpusFixtures(ECorpusFormat::Library, work, "/tmp", 0));
    // One library with a texture, so that texture records are mutated too.
    auto textured = MakeCorpusFixtures(ECorpusFormat::Library, work, "/tmp", 1);
    // Keeps only the first textured fixture. It goes into the same directory as the plain
    // libraries, and the suffix keeps it from overwriting a plain one of the same name.
    textured.resize(1);
    ok = ok && WriteSeeds(root / "library", textured, "_texture");
    ok = ok && WriteEditsSeeds(root / "edits", work);
    // Reached after success and failure alike, so the scratch directory goes away before the exit
    // code is chosen.
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
