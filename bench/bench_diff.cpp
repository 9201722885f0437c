// zentab diff beside the load it needs: comparing two libraries of 10,000 objects must take at
// most 1.5 times the time of loading both. Prints one line per case:
//   bench_diff [--quick]
// Both libraries hold 16 x 16 interface sprites, 256 to a texture, random 16-bit texels.
// Cases: "few changes" (10 sprites with a changed texel, 50 pairs swapped places) and
// "repack" (every sprite moved to another place, the same pixels: every image is decoded).
// Times are medians of five runs, warm cache, of Load of both files and of Load of both
// followed by DiffLibraries (what the command does).
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryDiff.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "gfx/CSprite.h"
#include "graphics/CCanvas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 16;
constexpr int kPerRow = 256 / kSide;
constexpr int kPerTexture = kPerRow * kPerRow;

/// Where sprite i lies: its slot in the textures (texture, x, y).
struct SSlot {
    int texture;
    int x;
    int y;
};

SSlot SlotOf(int slot) {
    return {slot / kPerTexture, (slot % kPerTexture) % kPerRow * kSide,
            (slot % kPerTexture) / kPerRow * kSide};
}

/// Writes a library of objects sprites; slotOf gives each sprite's slot, pixel its texels by
/// (sprite, x, y) inside the sprite.
void WriteLibrary(const std::string& path, int objects, const std::function<int(int)>& slotOf,
                  const std::function<uint16_t(int, int, int)>& pixel) {
    fs::remove(path);
    EditorBrin::CGfxBuilder library;
    library.Load(path.c_str(), "");
    const int textures = (objects + kPerTexture - 1) / kPerTexture;
    std::vector<std::unique_ptr<Graphics::CCanvas>> canvases;
    for (int t = 0; t < textures; ++t) {
        auto canvas = std::make_unique<Graphics::CCanvas>();
        canvas->Create(256, 256, 16);
        std::memset(canvas->Lock(), 0, 256 * 256 * 2);
        canvases.push_back(std::move(canvas));
    }
    for (int i = 0; i < objects; ++i) {
        const SSlot slot = SlotOf(slotOf(i));
        uint8_t* texels = canvases[static_cast<size_t>(slot.texture)]->Lock();
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint16_t value = pixel(i, x, y);
                uint8_t* at = texels + ((slot.y + y) * 256 + slot.x + x) * 2;
                at[0] = static_cast<uint8_t>(value);
                at[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        auto image = std::make_unique<GfxBrin::CImage>();
        image->SetTextureHandle(slot.texture);
        image->SetOffset(slot.x, slot.y);
        image->SetWidth(kSide);
        image->SetHeight(kSide);
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(i + 1);
        sprite->SetImage(std::move(image));
        library.AddObject(std::move(sprite));
    }
    library.SetTextures(std::move(canvases));
    EditorBrin::CNullProgress quiet;
    if (!library.Save(quiet)) {
        std::fprintf(stderr, "bench_diff: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

/// Milliseconds of one run of work, median of runs.
double Time(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return Median(times);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int objects = quick ? 2000 : 10000;
    const char* base = std::getenv("ZENTAB_BENCH_DIR");
    const fs::path dir =
        fs::path(base ? base : "/tmp") / ("zentab_bench_diff_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<uint16_t> noise(static_cast<size_t>(objects) * kSide * kSide);
    std::mt19937 random(7);
    for (uint16_t& value : noise) {
        value = static_cast<uint16_t>(random() | 0xF000u);
    }
    const auto pixelOf = [&noise](int i, int x, int y) {
        return noise[(static_cast<size_t>(i) * kSide + y) * kSide + x];
    };
    const std::string old = (dir / "old.igcl").string();
    WriteLibrary(
        old, objects, [](int i) { return i; }, pixelOf);

    struct SCase {
        const char* name;
        std::function<int(int)> slotOf;
        std::function<uint16_t(int, int, int)> pixel;
    };
    const SCase cases[] = {
        {"few changes", [](int i) { return i < 100 ? (i ^ 1) : i; }, // 50 pairs swap their places
         [&](int i, int x, int y) {
             return i % 1000 == 500 && x == 3 && y == 3 ? uint16_t(pixelOf(i, x, y) ^ 0x0F0F)
                                                        : pixelOf(i, x, y);
         }},
        {"repack", [objects](int i) { return objects - 1 - i; }, pixelOf},
    };
    std::printf("%-12s %8s %10s %10s %8s %s\n", "case", "objects", "load ms", "diff ms", "ratio",
                "lines");
    bool withinLimit = true;
    for (const SCase& c : cases) {
        const std::string now = (dir / "new.igcl").string();
        WriteLibrary(now, objects, c.slotOf, c.pixel);
        size_t lines = 0;
        const auto loadBoth = [&](EditorBrin::CGfxBuilder& a, EditorBrin::CGfxBuilder& b) {
            a.Load(old.c_str(), "", EditorBrin::kDefaultPackagePassword,
                   EditorBrin::ELoadMode::ReadUnused);
            b.Load(now.c_str(), "", EditorBrin::kDefaultPackagePassword,
                   EditorBrin::ELoadMode::ReadUnused);
        };
        const double load = Time(5, [&] {
            EditorBrin::CGfxBuilder a, b;
            loadBoth(a, b);
        });
        const double diff = Time(5, [&] {
            EditorBrin::CGfxBuilder a, b;
            loadBoth(a, b);
            lines =
                EditorBrin::DiffLibraries(a, b, EditorBrin::ELibraryKind::Interface).lines.size();
        });
        const double ratio = diff / load;
        withinLimit = withinLimit && ratio <= 1.5;
        std::printf("%-12s %8d %10.1f %10.1f %8.2f %zu\n", c.name, objects, load, diff, ratio,
                    lines);
    }
    fs::remove_all(dir);
    std::printf("%s\n", withinLimit ? "within the limit of 1.5" : "ABOVE the limit of 1.5");
    return withinLimit ? 0 : 1;
}
