// The texture packer on generated sets: small images (8 - 64 px) at growing counts and a
// realistic interface set, beside the straightforward search where it finishes in
// reasonable time. Run: build/dev/bench/bench_packer (see bench/README.md).
#include "support/ReferencePacker.h"

#include "basic/CCharString.h"
#include "editor/TexturePacker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using EditorBrin::SPackItem;
using EditorBrin::SPlacement;

// The items hold pointers into paths. A deque leaves its elements in place when it grows at the
// end, whereas a vector would move them and leave earlier items dangling. A copied set would still
// point into the paths of the original, so pass sets by reference.
struct SBenchSet {
    std::deque<Basic::CCharString> paths;
    std::vector<SPackItem> items;

    void Add(int32_t w, int32_t h, const std::string& path) {
        paths.emplace_back(path.c_str());
        items.push_back({w, h, &paths.back(), 0});
    }
};

SBenchSet SmallImages(int32_t count) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> side(8, 64);
    SBenchSet set;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = side(random);
        // Names come from 100,000 numbers, so they arrive unsorted and some repeat at the larger
        // counts.
        set.Add(w, side(random), "ui/img_" + std::to_string(random() % 100000) + ".tga");
    }
    return set;
}

/// What an interface directory holds after cropping: animation frames of one size per
/// animation, icons, buttons, bars, font glyphs and a few panels.
SBenchSet InterfaceSet() {
    std::mt19937 random(99);
    // Both ends are included. The generator is captured by reference, so each draw moves the one
    // sequence on; adding or reordering a draw changes every image after it.
    const auto uniform = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    SBenchSet set;
    int32_t handle = 100;
    // The handle runs on through both loops: animations take 100 - 219, single images 220 - 1119.
    for (int32_t a = 0; a < 120; ++a, ++handle) { // animations, 4 - 24 frames each
        const int32_t w = uniform(24, 96);
        const int32_t h = uniform(24, 96);
        const int32_t frames = uniform(4, 24);
        for (int32_t f = 0; f < frames; ++f) {
            // Each frame loses up to 3 px per side on its own, so the frames of one animation are
            // close in size but seldom equal.
            set.Add(w - uniform(0, 3), h - uniform(0, 3),
                    "ui/anim/" + std::to_string(handle) + "a" + std::to_string(frames) + "_" +
                        std::to_string(f) + ".tga");
        }
    }
    for (int32_t i = 0; i < 900; ++i, ++handle) {
        int32_t w = 0;
        int32_t h = 0;
        // The five kinds are equally likely, and no side exceeds 256.
        switch (uniform(0, 4)) {
        case 0: // icons
            w = uniform(20, 48);
            h = w + uniform(-3, 3);
            break;
        case 1: // buttons and bars
            w = uniform(80, 200);
            h = uniform(18, 40);
            break;
        case 2: // glyphs
            w = uniform(5, 16);
            h = uniform(9, 18);
            break;
        case 3: // frames and borders
            w = uniform(2, 12);
            h = uniform(60, 256);
            break;
        default: // panels
            w = uniform(120, 256);
            h = uniform(80, 220);
            break;
        }
        set.Add(w, h, "ui/" + std::to_string(handle) + "_item.tga");
    }
    return set;
}

// Times pack on a set built beforehand, so generating images is not part of the figure. The pack
// function is a parameter, which puts both packers through the same loop and counters.
template <typename Pack> void RunPacker(benchmark::State& state, const SBenchSet& set, Pack pack) {
    size_t textures = 0;
    for (auto _ : state) {
        const std::vector<SPlacement> placements = pack(set.items);
        // Takes the texture count from the last placement, which relies on the placements being
        // ordered by texture: a last index of 6 means 7 textures.
        textures = placements.empty() ? 0 : placements.back().texture + 1;
        // Makes the result count as used, so that the compiler cannot drop the work.
        benchmark::DoNotOptimize(placements.data());
    }
    state.counters["images"] = static_cast<double>(set.items.size());
    state.counters["textures"] = static_cast<double>(textures);
    // The value is per iteration; the library multiplies it by the iterations and divides by the
    // time. 1,000 images packed in 2 ms show as 500,000 images/s.
    state.counters["images/s"] = benchmark::Counter(static_cast<double>(set.items.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["textures/s"] = benchmark::Counter(
        static_cast<double>(textures), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PackSmall(benchmark::State& state) {
    const SBenchSet set = SmallImages(static_cast<int32_t>(state.range(0)));
    RunPacker(state, set, EditorBrin::PackTextures);
}

// SmallImages has a fixed seed, so a given count packs the same images here as in BM_PackSmall and
// the two rows compare directly.
void BM_ReferenceSmall(benchmark::State& state) {
    const SBenchSet set = SmallImages(static_cast<int32_t>(state.range(0)));
    RunPacker(state, set, ReferencePacking::PackTexturesReference);
}

void BM_PackInterface(benchmark::State& state) {
    const SBenchSet set = InterfaceSet();
    RunPacker(state, set, EditorBrin::PackTextures);
}

void BM_ReferenceInterface(benchmark::State& state) {
    const SBenchSet set = InterfaceSet();
    RunPacker(state, set, ReferencePacking::PackTexturesReference);
}

} // namespace

BENCHMARK(BM_PackSmall)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
// The straightforward search grows with about N^2: 20,000 images take tens of seconds.
BENCHMARK(BM_ReferenceSmall)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackInterface)->Unit(benchmark::kMillisecond);
// One iteration only, as for the small sets: the slow search would otherwise be repeated until the
// library's minimum time is reached.
BENCHMARK(BM_ReferenceInterface)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
