// Writes PNG files of every colour type and bit depth (plain, interlaced, with a tRNS
// palette, and two damaged ones) into a directory, for the comparison of the Windows PNG
// reader with the Linux one (tests/windows/PngParity.sh).
#include "support/PngFiles.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The directory in path must exist already, as opening a stream does not create it.
void Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zentab_png_fixtures <directory>\n", stderr);
        return 2;
    }
    const std::string directory = argv[1];
    struct SKind {
        int colourType;
        int channels;
        std::vector<int> depths;
    };
    // Each row holds a PNG colour type, its samples per pixel and the bit depths the standard
    // allows for it. The 15 pairs give 30 plain and interlaced files, and the four palette depths
    // add one tRNS file each.
    const SKind kinds[] = {
        {0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}},
        {4, 2, {8, 16}},          {6, 4, {8, 16}},
    };
    // A fixed seed makes each run write the same pictures, so results from separate runs and
    // systems can be compared.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint8_t>(seed >> 16);
    };
    for (const SKind& kind : kinds) {
        for (const int depth : kind.depths) {
            for (int variant = 0; variant < 3; ++variant) {
                ZentabTest::SPngPicture picture;
                picture.width = 13;
                picture.height = 7;
                picture.colourType = kind.colourType;
                picture.bitDepth = depth;
                picture.interlaced = variant == 1;
                // Rows are padded to whole bytes: 13 one-bit samples take (13 + 7) / 8 = 2 bytes,
                // and 13 RGB pixels at 16 bits take 78.
                const size_t rowBytes =
                    (static_cast<size_t>(picture.width) * kind.channels * depth + 7) / 8;
                for (size_t i = 0; i < rowBytes * picture.height; ++i) {
                    picture.rows.push_back(next());
                }
                if (kind.colourType == 3) {
                    // Three bytes for each of the 2^depth entries, so every random index in the
                    // rows has a colour; depth 2 gives 12 bytes.
                    for (int i = 0; i < 3 << depth; ++i) {
                        picture.palette.push_back(next());
                    }
                    if (variant == 2) {
                        // Above depth 1 the alpha list is shorter than the palette, 3 of 4 entries
                        // at depth 2 and 129 of 256 at depth 8. PNG treats the entries left out as
                        // opaque.
                        for (int i = 0; i < (1 << depth) / 2 + 1; ++i) {
                            picture.paletteAlpha.push_back(next());
                        }
                    }
                } else if (variant == 2) {
                    // The rows have already drawn from the generator here, so moving this check up
                    // would change the bytes of the files that follow.
                    continue;
                }
                const std::string name = "type" + std::to_string(kind.colourType) + "-" +
                                         std::to_string(depth) + "bit" +
                                         (variant == 1   ? "-interlaced"
                                          : variant == 2 ? "-trns"
                                                         : "");
                Save(directory + "/" + name + ".png", ZentabTest::MakePng(picture));
            }
        }
    }
    // Damage that both readers must refuse: a wrong checksum, and a file cut short.
    std::vector<uint8_t> png = ZentabTest::MakePng(
        20, 20, [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 12 + y); });
    // The bit is flipped in a copy, so that the shortened file below is cut from an intact
    // picture.
    std::vector<uint8_t> badChecksum = png;
    badChecksum[ZentabTest::FindPngChunk(badChecksum, "IDAT")] ^= 0x40;
    Save(directory + "/damaged-checksum.png", badChecksum);
    // The closing IEND chunk takes 12 bytes, so a cut of 20 also removes the last 8 bytes of the
    // chunk before it.
    png.resize(png.size() - 20);
    Save(directory + "/damaged-truncated.png", png);
    return 0;
}
