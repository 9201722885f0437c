// Reading speed of the TGA and KTR readers on files written once to the temporary directory.
#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"
#include "graphics/TGAReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Opening with "wb" replaces a file of the same name. The path is returned even if the open fails,
// so a missing file first shows as a failed load in the benchmark.
std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

/// A width x height TGA of depth bits; run-length encoded in runs of 8 equal pixels.
std::string MakeTga(int width, int height, int depth, bool rle) {
    const int bpp = depth / 8;
    // The 18-byte TGA header: type 10 is run-length encoded true colour, 2 is uncompressed. Sizes
    // go low byte first, so 2048 is stored as 0, 8.
    std::vector<uint8_t> file = {0,
                                 0,
                                 uint8_t(rle ? 10 : 2),
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 uint8_t(width),
                                 uint8_t(width >> 8),
                                 uint8_t(height),
                                 uint8_t(height >> 8),
                                 uint8_t(depth),
                                 0};
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels;) {
        if (rle) {
            // The last run is cut short when the pixel count is no multiple of 8, so the packets
            // never describe more pixels than the header does.
            const size_t run = std::min<size_t>(8, pixels - i);
            // The high bit marks a run packet and the low seven bits hold its length less one: 8
            // pixels give 0x87. One pixel value follows for the whole run.
            file.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            for (int b = 0; b < bpp; ++b) {
                file.push_back(static_cast<uint8_t>(i * 7 + b));
            }
            i += run;
        } else {
            for (int b = 0; b < bpp; ++b) {
                file.push_back(static_cast<uint8_t>(i * 7 + b));
            }
            ++i;
        }
    }
    // Width, depth and encoding are in the name, so different argument sets get separate files.
    // Height is not.
    return WriteFile("zentab-bench-" + std::to_string(width) + "-" + std::to_string(depth) +
                         (rle ? "-rle.tga" : ".tga"),
                     file);
}

void BM_LoadTga(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int depth = static_cast<int>(state.range(1));
    const bool rle = state.range(2) != 0;
    // Made before the loop, so writing the file is not timed.
    const std::string path = MakeTga(size, size, depth, rle);
    Graphics::CCanvas canvas;
    for (auto _ : state) {
        if (!Graphics::LoadTGA(path.c_str(), canvas, Graphics::EPixelFormat::A4R4G4B4)) {
            state.SkipWithError("LoadTGA failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(canvas.GetPixels());
    }
    // Items are pixels: 65,536 per iteration at size 256.
    state.SetItemsProcessed(state.iterations() * size * size);
    std::filesystem::remove(path);
}
// Eight combinations; the lists fill range(0), range(1) and range(2) in this order.
BENCHMARK(BM_LoadTga)
    ->ArgsProduct({{256, 2048}, {24, 32}, {0, 1}})
    ->ArgNames({"size", "depth", "rle"})
    ->Unit(benchmark::kMillisecond);

void BM_LoadKtr(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    std::vector<uint8_t> file = {'K', 'e', 's', 't', 'r', 'o', 'n', 'e'};
    // Eight 32-bit words, low byte first, follow the 8-byte signature, so pixels start at byte 40.
    for (int32_t word : {size, size, 0, 0, 0, 0, 0, 0}) {
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
        }
    }
    // Keeps the header and appends four bytes per pixel: 262,184 bytes in all at size 256.
    file.resize(file.size() + 4 * static_cast<size_t>(size) * size, 0x5A);
    const std::string path = WriteFile("zentab-bench-" + std::to_string(size) + ".ktr", file);
    Graphics::CCanvas canvas;
    int32_t x = 0, y = 0;
    for (auto _ : state) {
        if (!Graphics::LoadKTR(path.c_str(), canvas, x, y)) {
            state.SkipWithError("LoadKTR failed");
            break;
        }
        benchmark::DoNotOptimize(canvas.GetPixels());
    }
    state.SetItemsProcessed(state.iterations() * size * size);
    // Reached after a failed load too, since the break leaves only the loop.
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadKtr)->Arg(256)->Arg(2048)->ArgName("size")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
