// zentab lint's checks beside the build of the same directory: the lint must cost no more
// than the build it comes before. Prints one line per set:
//   bench_lint [--quick] [--keep DIR]
// Sets: 10,000 small raw 32-bit TGAs (8-64 px; lint reads their headers only), 2,000
// run-length-encoded 32-bit TGAs (16-256 px; lint decodes them, since only that shows their
// damage) and 200 large raw TGAs (300-800 px, a large-image library). Both run with one
// worker per hardware thread, warm cache, median of five runs; the build is "Generate
// Textures" without saving.
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/SourceLint.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// One set to generate and time. Both sides of an image are drawn from minSize to maxSize, ends
// included, and files is also the count that main demands of the lint result.
struct SSet {
    const char* name;
    int files;
    int minSize;
    int maxSize;
    bool rle;
    EditorBrin::ELibraryKind kind;
};

// Appends the low byte first, the order of TGA header fields: 300 (0x012C) becomes 0x2C, 0x01.
void Put16(std::vector<unsigned char>& bytes, int value) {
    bytes.push_back(static_cast<unsigned char>(value));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

/// A 32-bit TGA of a disc on a transparent ground; run-length encoded one row at a time.
void WriteTga(const fs::path& path, int w, int h, bool rle, std::mt19937& random) {
    // The third byte is the image type: 10 is run-length-encoded true colour, 2 the raw kind.
    // These 12 bytes and the 6 pushed below make the 18-byte TGA header.
    std::vector<unsigned char> bytes = {
        0, 0, static_cast<unsigned char>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(bytes, w);
    Put16(bytes, h);
    bytes.push_back(32);
    // Eight alpha bits. The origin bits stay clear, so the first row written is the bottom one.
    bytes.push_back(8);
    const unsigned colour = random();
    for (int y = 0; y < h; ++y) {
        std::vector<unsigned> row(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            // Doubled distances from the centre keep the test in whole numbers. A 64 x 64 image
            // compares with 4096, a radius of 32 px; in a long image the shorter side cuts the
            // disc.
            const int dx = 2 * x - w, dy = 2 * y - h;
            row[static_cast<size_t>(x)] = dx * dx + dy * dy <= w * h ? (colour | 0xFF000000u) : 0u;
        }
        for (int x = 0; x < w;) {
            int run = 1;
            if (rle) {
                // The packet byte has seven bits for run - 1, hence the limit of 128: 200 equal
                // texels give 0xFF (128) and 0xC7 (72). The search ends with the row, so no packet
                // crosses into the next. Raw files keep run at 1 and get no packet byte.
                while (x + run < w && run < 128 &&
                       row[static_cast<size_t>(x + run)] == row[static_cast<size_t>(x)]) {
                    ++run;
                }
                bytes.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
            }
            for (int b = 0; b < 4; ++b) {
                bytes.push_back(static_cast<unsigned char>(row[static_cast<size_t>(x)] >> (8 * b)));
            }
            x += run;
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void Generate(const fs::path& dir, const SSet& set) {
    // A directory that exists is reused unwritten, which saves the generation when --keep names
    // the same place again. Its name carries the file count, so quick and full sets stay apart.
    if (fs::exists(dir)) {
        return;
    }
    // The fixed seed makes the same bench program write the same files each time.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> size(set.minSize, set.maxSize);
    for (int i = 0; i < set.files; ++i) {
        // Spreads the files over 16 subdirectories, so that the directory walk is measured too; i
        // = 17 becomes 1/18.tga.
        const fs::path sub = dir / std::to_string(i % 16);
        fs::create_directories(sub);
        WriteTga(sub / (std::to_string(1 + i) + ".tga"), size(random), size(random), set.rle,
                 random);
    }
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// Sorts its own copy. The list must not be empty; five values give the third smallest, one value
// gives itself.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    fs::path keep;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keep = argv[++i];
        }
    }
    // The process id keeps runs at the same time out of each other's files.
    const fs::path root =
        keep.empty() ? fs::temp_directory_path() / ("bench_lint_" + std::to_string(::getpid()))
                     : keep;
    const int scale = quick ? 10 : 1;
    const SSet sets[] = {
        {"small-raw", 10000 / scale, 8, 64, false, EditorBrin::ELibraryKind::Interface},
        {"rle", 2000 / scale, 16, 256, true, EditorBrin::ELibraryKind::Interface},
        {"large-raw", 200 / scale, 300, 800, false, EditorBrin::ELibraryKind::LargeImage},
    };
    const int runs = quick ? 1 : 5;
    std::printf("| set | files | MB | build ms | lint ms | lint / build |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const SSet& set : sets) {
        const fs::path dir = root / (std::string(set.name) + "-" + std::to_string(set.files));
        Generate(dir, set);
        uintmax_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        }
        EditorBrin::SBuildSettings settings;
        settings.directory = dir.string();
        settings.libraryKind = set.kind;
        // Warm the cache once.
        EditorBrin::LintSources(settings);
        std::vector<double> build;
        std::vector<double> lint;
        for (int run = 0; run < runs; ++run) {
            // A new library, log and progress sink for each run, so that no build starts with what
            // the last one left in them.
            EditorBrin::CGfxBuilder library;
            EditorBrin::CLineLog log;
            EditorBrin::CNullProgress progress;
            auto start = std::chrono::steady_clock::now();
            EditorBrin::GenerateTextures(settings, library, log, progress);
            build.push_back(Milliseconds(start));
            start = std::chrono::steady_clock::now();
            const EditorBrin::SLintResult result = EditorBrin::LintSources(settings);
            lint.push_back(Milliseconds(start));
            // A lint that saw fewer or more files than were generated would make the ratio
            // meaningless, so the bench stops.
            if (static_cast<int>(result.files.size()) != set.files) {
                std::fprintf(stderr, "lint saw %zu files of %d\n", result.files.size(), set.files);
                return 1;
            }
        }
        std::printf("| %s | %d | %.0f | %.0f | %.0f | %.2f |\n", set.name, set.files,
                    static_cast<double>(bytes) / 1e6, Median(build), Median(lint),
                    Median(lint) / Median(build));
    }
    // Only the temporary tree is removed; a directory given with --keep stays for the next run.
    if (keep.empty()) {
        fs::remove_all(root);
    }
    return 0;
}
