// The whole build of "Generate Textures" on generated directories of TGA files, beside the
// time of reading the same files plainly (as cat would). Prints one line per run:
//   bench_build [--quick] [--keep DIR]
//   bench_build --sources N DIR    only writes N small sources (as the small sets) into DIR
// Sets: 5,000 and 10,000 small 32-bit TGAs (8-64 px, analysis on), 2,000 mixed 16-256 px
// of 16, 24 and 32 bits; each with one read worker and with one per hardware thread. The
// build is timed as "Generate Textures" runs it; saving the library is timed beside it.
// Then the growth with the object count: 25,000, 50,000 and 100,000 tiny sources (4-16 px),
// each built into a new library and rebuilt into the saved one (median of five runs).
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SSet {
    const char* name;
    int files;
    int minSize;
    int maxSize;
    bool mixedDepths;
};

void WriteTga(const fs::path& path, int w, int h, int bits, std::mt19937& random) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<unsigned char>(w);
    bytes[13] = static_cast<unsigned char>(w >> 8);
    bytes[14] = static_cast<unsigned char>(h);
    bytes[15] = static_cast<unsigned char>(h >> 8);
    bytes[16] = static_cast<unsigned char>(bits);
    bytes[17] = bits == 32 ? 8 : (bits == 16 ? 1 : 0);
    const int bytesPerPixel = bits / 8;
    const unsigned colour = random();
    // A filled disc on a transparent ground, so the analysis has something to cut.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = 2 * x - w, dy = 2 * y - h;
            const bool inside = dx * dx + dy * dy <= w * h;
            for (int b = 0; b < bytesPerPixel; ++b) {
                unsigned char v = static_cast<unsigned char>(colour >> (8 * (b % 3)));
                if (bits == 32 && b == 3) {
                    v = inside ? 255 : 0;
                } else if (bits == 16 && b == 1) {
                    v = static_cast<unsigned char>((v & 0x7F) | (inside ? 0x80 : 0));
                }
                bytes.push_back(v);
            }
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void Generate(const fs::path& dir, const SSet& set) {
    fs::create_directories(dir);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> size(set.minSize, set.maxSize);
    const int depths[] = {16, 24, 32};
    for (int i = 0; i < set.files; ++i) {
        const int bits = set.mixedDepths ? depths[i % 3] : 32;
        const fs::path sub = dir / std::to_string(i % 16);
        if (i < 16) {
            fs::create_directories(sub);
        }
        WriteTga(sub / (std::to_string(1 + i) + ".tga"), size(random), size(random), bits, random);
    }
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Reads every file of dir once into a small buffer, as cat does.
double Cat(const fs::path& dir, int64_t& bytes) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> buffer(1 << 17);
    bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;) {
            bytes += static_cast<int64_t>(n);
        }
        std::fclose(f);
    }
    return Seconds(start);
}

/// Takes the time at which each stage begins.
class CStageClock : public EditorBrin::AProgressSink {
public:
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void Step() override {}
    void ShowStage(const char*) override { times.push_back(std::chrono::steady_clock::now()); }
    /// Milliseconds from the beginning of stage i to that of stage i + 1.
    double Stage(size_t i) const {
        return i + 1 < times.size()
                   ? std::chrono::duration<double, std::milli>(times[i + 1] - times[i]).count()
                   : 0;
    }
    std::vector<std::chrono::steady_clock::time_point> times;
};

void Run(const fs::path& dir, const SSet& set, int threads) {
    EditorBrin::CGfxBuilder library;
    library.Load((dir.string() + "/bench.igcl").c_str(), "");
    EditorBrin::SBuildSettings settings;
    settings.directory = dir.string();
    settings.interfaceAnalyse = true;
    settings.threads = threads;
    EditorBrin::CLineLog log;
    CStageClock progress;
    int64_t catBytes = 0;
    const double catSeconds = Cat(dir, catBytes);
    const auto start = std::chrono::steady_clock::now();
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, library, log, progress);
    const double seconds = Seconds(start);
    const auto saveStart = std::chrono::steady_clock::now();
    EditorBrin::CNullProgress quiet;
    library.Save(quiet);
    const double saveSeconds = Seconds(saveStart);
    fs::remove(dir.string() + "/bench.igcl");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("build %-14s threads %2d: %6d images %5d textures %8.1f ms %9.0f images/s "
                "%7.0f textures/s (read %.1f, pack %.1f, objects %.1f ms) + save %.1f ms | cat "
                "%6.1f MB %7.1f ms | "
                "build/cat %.2f | peak RSS %ld MB\n",
                set.name,
                threads == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : threads,
                summary.sourceFiles, summary.textures, seconds * 1e3, summary.sourceFiles / seconds,
                summary.textures / seconds, progress.Stage(0), progress.Stage(1), progress.Stage(2),
                saveSeconds * 1e3, catBytes / 1e6, catSeconds * 1e3, seconds / catSeconds,
                usage.ru_maxrss / 1024);
    std::fflush(stdout);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct SBuildTimes {
    double build = 0;   ///< milliseconds of "Generate Textures"
    double objects = 0; ///< of which the object stage
};

SBuildTimes TimedBuild(const fs::path& dir, EditorBrin::CGfxBuilder& library) {
    EditorBrin::SBuildSettings settings;
    settings.directory = dir.string();
    settings.interfaceAnalyse = true;
    EditorBrin::CLineLog log;
    CStageClock progress;
    const auto start = std::chrono::steady_clock::now();
    EditorBrin::GenerateTextures(settings, library, log, progress);
    return {Seconds(start) * 1e3, progress.Stage(2)};
}

/// A first build (new library) and a rebuild (the saved library loaded again) of the same
/// sources; returns the median first-build time.
double RunGrowth(const fs::path& dir, int files, int runs) {
    const std::string file = dir.string() + "/bench.igcl";
    std::vector<double> first, firstObjects, rebuild, rebuildObjects;
    for (int run = 0; run < runs; ++run) {
        fs::remove(file);
        {
            EditorBrin::CGfxBuilder library;
            library.Load(file.c_str(), "");
            const SBuildTimes times = TimedBuild(dir, library);
            first.push_back(times.build);
            firstObjects.push_back(times.objects);
            EditorBrin::CNullProgress quiet;
            library.Save(quiet);
        }
        EditorBrin::CGfxBuilder library;
        library.Load(file.c_str(), "");
        const SBuildTimes times = TimedBuild(dir, library);
        rebuild.push_back(times.build);
        rebuildObjects.push_back(times.objects);
    }
    fs::remove(file);
    const double firstMs = Median(first);
    const double rebuildMs = Median(rebuild);
    std::printf("objects %6d sources: first build %7.1f ms (objects %6.1f ms), rebuild %7.1f ms "
                "(objects %6.1f ms), first/rebuild %.2f\n",
                files, firstMs, Median(firstObjects), rebuildMs, Median(rebuildObjects),
                firstMs / rebuildMs);
    std::fflush(stdout);
    return firstMs;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    fs::path root;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "--sources") == 0 && i + 2 < argc) {
            const int count = std::atoi(argv[i + 1]);
            Generate(argv[i + 2], SSet{"sources", count, 8, 64, false});
            return 0;
        } else {
            std::fprintf(stderr, "usage: bench_build [--quick] [--keep DIR] | --sources N DIR\n");
            return 2;
        }
    }
    const bool keep = !root.empty();
    if (!keep) {
        root = fs::temp_directory_path() / ("zentab-bench-build-" + std::to_string(getpid()));
    }
    const SSet sets[] = {
        {"small-5000", quick ? 500 : 5000, 8, 64, false},
        {"small-10000", quick ? 1000 : 10000, 8, 64, false},
        {"mixed-2000", quick ? 200 : 2000, 16, 256, true},
    };
    for (const SSet& set : sets) {
        const fs::path dir = root / set.name;
        if (!fs::exists(dir)) {
            Generate(dir, set);
        }
        Run(dir, set, 1);
        Run(dir, set, 0);
    }
    const int growth[] = {25000, 50000, 100000};
    std::vector<double> firstMs;
    for (const int files : growth) {
        const int count = quick ? files / 10 : files;
        const SSet set{"tiny", count, 4, 16, false};
        const fs::path dir = root / ("tiny-" + std::to_string(count));
        if (!fs::exists(dir)) {
            Generate(dir, set);
        }
        firstMs.push_back(RunGrowth(dir, count, quick ? 3 : 5));
    }
    std::printf("objects first build t(%d)/t(%d) = %.2f\n", quick ? 10000 : 100000,
                quick ? 2500 : 25000, firstMs.back() / firstMs.front());
    if (!keep) {
        fs::remove_all(root);
    }
    return 0;
}
