// Packs a rectangle list with zentab's texture packer, so that it can be timed side by side
// with other packers on the same list (bench/compare_packers.sh).
//   pack_list [--dense] [list.txt]   --dense: the dense packer; one "w h" per line (0 <= w, h <=
//   256); standard input without
//                             a file. Prints images, textures, occupancy and milliseconds.
#include "editor/DensePacker.h"
#include "editor/TexturePacker.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

/// Reads one number of a line; false unless it is a decimal number in 0 .. 256.
bool ReadSide(const char*& p, int32_t& side) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return false;
    }
    side = 0;
    while (*p >= '0' && *p <= '9' && side <= EditorBrin::kTextureSize) {
        side = side * 10 + (*p++ - '0');
    }
    return side <= EditorBrin::kTextureSize && (*p < '0' || *p > '9');
}

/// Reads every "w h" line; false (with a message) on a line that is not one.
bool ReadList(std::FILE* file, const char* name, std::vector<EditorBrin::SPackItem>& items) {
    char line[256];
    int32_t number = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        ++number;
        const char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        }
        if (*p == 0) {
            continue; // blank line
        }
        int32_t w = 0;
        int32_t h = 0;
        bool valid = ReadSide(p, w) && ReadSide(p, h);
        while (valid && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) {
            ++p;
        }
        if (!valid || *p != 0) {
            std::fprintf(stderr,
                         "pack_list: %s, line %" PRId32 ": expected \"w h\" with 0 <= w, h <= %d\n",
                         name, number, EditorBrin::kTextureSize);
            return false;
        }
        items.push_back({w, h, nullptr, 0});
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool dense = false;
    if (argc > 1 && std::string_view(argv[1]) == "--dense") {
        dense = true;
        --argc;
        ++argv;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: pack_list [--dense] [list.txt]\n");
        return 2;
    }
    const char* name = argc == 2 ? argv[1] : "standard input";
    std::FILE* file = argc == 2 ? std::fopen(argv[1], "r") : stdin;
    if (file == nullptr) {
        std::fprintf(stderr, "pack_list: cannot open %s\n", name);
        return 1;
    }
    std::vector<EditorBrin::SPackItem> items;
    const bool read = ReadList(file, name, items);
    if (file != stdin) {
        std::fclose(file);
    }
    if (!read) {
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<EditorBrin::SPlacement> placements =
        dense ? EditorBrin::PackTexturesDense(items) : EditorBrin::PackTextures(items);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const int32_t textures = placements.empty() ? 0 : placements.back().texture + 1;
    int64_t area = 0;
    for (const EditorBrin::SPackItem& item : items) {
        area += int64_t{item.width} * item.height;
    }
    const double occupancy =
        textures > 0 ? 100.0 * static_cast<double>(area) / (textures * 65536.0) : 0.0;
    std::printf("%s: %zu images, %" PRId32 " textures, occupancy %.1f%%, %.1f ms\n",
                dense ? "zentab-dense" : "zentab", items.size(), textures, occupancy, ms);
    return 0;
}
