/*
 * Builds small valid files in memory, each with the offsets of its header and numeric fields, so
 * that other code can damage exactly those places. MakeCorpusFixtures picks the builder by format.
 * Images and configuration texts are put together directly. Libraries are saved to disk, read back
 * and walked by DescribeLibrary, which follows the tables to the records; OlderVersion first
 * rewrites the saved bytes for the two older layouts. The offsets are written out by hand or
 * follow the record layout, so they must change together with the formats.
 */
#include "support/CorpusFixtures.h"

#include "support/ImageFiles.h"
#include "support/LibraryFixtures.h"
#include "editor/AProgressSink.h"
#include "editor/LibraryFormat.h"
#include "gfx/AGfxObject.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace ZentabTest {

namespace {

// ---------------------------------------------------------------------------------------
// Images

/// Pixels with runs and single pixels, so that run-length encoding makes both packet kinds.
Bytes PatternPixels(int width, int height, int bytesPerPixel) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The left half of a row has one value and the right half changes with x. With width
            // 9, row 1 starts with four pixels of value 40, and the pixel at x = 4 has 4 * 37 + 11
            // = 159. Its bytes are 159, 223 and 31, the last one being 287 cut to eight bits.
            const int v = x < width / 2 ? y * 40 : (x * 37 + y * 11);
            for (int b = 0; b < bytesPerPixel; ++b) {
                pixels.push_back(static_cast<uint8_t>(v + b * 64));
            }
        }
    }
    return pixels;
}

std::vector<SCorpusFixture> TgaFixtures() {
    std::vector<SCorpusFixture> fixtures;
    // Offsets of the two-byte fields in the 18-byte TGA header; the single-byte fields are reached
    // only by the flips of header bits.
    const std::vector<size_t> words16 = {3, 5, 8, 10, 12, 14};
    for (int depth : {16, 24, 32}) {
        for (bool rle : {false, true}) {
            STgaFields fields;
            fields.width = 9;
            fields.height = 5;
            fields.depth = depth;
            fields.type = rle ? 10 : 2;
            const Bytes pixels = PatternPixels(fields.width, fields.height, depth / 8);
            fixtures.push_back({"tga" + std::to_string(depth) + (rle ? "_rle" : "_raw"),
                                MakeTga(fields, rle ? EncodeRle(pixels, depth / 8) : pixels),
                                18,
                                {},
                                words16});
        }
    }
    // An image-ID field and a colour map before the pixels, and a top-left origin.
    STgaFields fields;
    fields.width = 4;
    fields.height = 3;
    fields.depth = 24;
    // A reader has to skip 5 bytes of image ID and 3 entries of 3 bytes, 14 bytes in all, between
    // the header and the pixels.
    fields.idLength = 5;
    fields.colourMapType = 1;
    fields.colourMapLength = 3;
    fields.colourMapEntrySize = 24;
    fields.descriptor = 0x20;
    fixtures.push_back(
        {"tga24_id_colourmap", MakeTga(fields, PatternPixels(4, 3, 3)), 18, {}, words16});
    return fixtures;
}

std::vector<SCorpusFixture> KtrFixtures() {
    const auto planes = [](int64_t n) {
        Bytes bytes;
        for (int64_t i = 0; i < 4 * n; ++i) {
            // i * 29 alone would repeat after 256 bytes; the shifted term adds 1 every eight bytes
            // and breaks that period.
            bytes.push_back(static_cast<uint8_t>(i * 29 + (i >> 3)));
        }
        return bytes;
    };
    std::vector<SCorpusFixture> fixtures;
    // The words follow eight bytes of magic: eight of them end at 8 + 8 * 4 = 40 and ten at 48,
    // which are the header sizes given below.
    const std::vector<size_t> v1Words = {8, 12, 16, 20, 24, 28, 32, 36};
    const std::vector<size_t> v2Words = {8, 12, 16, 20, 24, 28, 32, 36, 40, 44};
    fixtures.push_back(
        {"ktr_v1", MakeKtr("Kestrone", {5, 3, 1, 1, 0, 0, 0, 0}, planes(15)), 40, v1Words, {}});
    // Cells of 32 x 16 pixels: columns 2..3 and rows 1..2 make a 64 x 32 image.
    const std::vector<int32_t> body = {2, 1, 4, 3, 3, 2, 0, 0, 0, 0};
    // The explicit length 8 keeps the zero byte inside the magic; without it the string would end
    // after "Kes_V2".
    fixtures.push_back(
        {"ktr_v2", MakeKtr(std::string("Kes_V2\0x", 8), body, planes(64 * 32)), 48, v2Words, {}});
    // One cell, from column 0 to 1 and row 0 to 1, so the planes cover 32 x 16 pixels.
    fixtures.push_back(
        {"ktr_v3",
         MakeKtr(std::string("Kes_V3\0\0", 8), {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, planes(32 * 16)),
         48,
         v2Words,
         {}});
    return fixtures;
}

// ---------------------------------------------------------------------------------------
// Libraries

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Offsets of the count words inside one object record of the given type at offset.
void AddRecordWords(const Bytes& file, uint32_t type, size_t offset, std::vector<size_t>& words) {
    // p walks through the record and each lambda leaves it behind the part it has read, so the
    // calls must come in the order in which the parts are stored. The counts are read from the
    // file to find the next part, which works only on an undamaged file.
    size_t p = offset;
    const auto word = [&](size_t at) { return WordAt(file, at); };
    const auto grid = [&]() {
        words.push_back(p);     // cellsX
        words.push_back(p + 4); // cellsY
        // Sixteen bytes of grid header, then one byte for each cell. The cast makes the product
        // size_t wide instead of 32 bits.
        p += 16 + static_cast<size_t>(word(p)) * word(p + 4);
    };
    const auto sprite = [&]() {
        words.push_back(p);
        // A zero word means that no sprite follows and takes 4 bytes; otherwise 28 more bytes
        // belong to the sprite.
        p += word(p) != 0 ? 4 + 28 : 4;
    };
    const auto animation = [&]() {
        words.push_back(p);
        const uint32_t images = word(p);
        p += 4;
        for (uint32_t i = 0; i < images; ++i) {
            sprite();
        }
        // The place of this second count depends on the sprites before it. With two images, one
        // present and one absent, it lies 4 + 32 + 4 = 40 bytes into the record. Its entries take
        // 16 bytes each.
        words.push_back(p);
        p += 4 + 16 * static_cast<size_t>(word(p));
    };
    switch (type) {
    case GfxBrin::GFX_SPRITE:
    case GfxBrin::GFX_INTERFACESPRITE:
        sprite();
        break;
    case GfxBrin::GFX_CELLSPRITE:
        sprite();
        grid();
        break;
    case GfxBrin::GFX_ANIMATION:
    case GfxBrin::GFX_INTERFACEANIMATION:
        animation();
        break;
    case GfxBrin::GFX_CELLANIMATION:
        animation();
        grid();
        break;
    case GfxBrin::GFX_LARGEIMAGE:
        words.push_back(p);
        p += 4 + 28 * static_cast<size_t>(word(p));
        words.push_back(p); // columns
        break;
    default:
        break;
    }
}

/// The word offsets of a library: header words, every table word, the count words of the
/// records and the five words of every texture record.
SCorpusFixture DescribeLibrary(const std::string& name, const Bytes& file, int version) {
    using namespace EditorBrin;
    const Bytes& bytes = file;
    const SHeaderLayout layout = HeaderLayoutOf(version, version >= 1);
    const size_t headerSize = layout.size;
    SCorpusFixture fixture{name, file, headerSize, {}, {}};
    for (size_t at = 0; at < headerSize; at += 4) {
        // A negative offset means that this layout has no password block.
        const int64_t block = layout.passwordBlock;
        if (block >= 0 && static_cast<int64_t>(at) >= block &&
            static_cast<int64_t>(at) < block + kPasswordBlockSize) {
            continue; // the password block is bytes, not words
        }
        fixture.wordOffsets.push_back(at);
    }
    const uint32_t objects = WordAt(bytes, layout.objectCount);
    const uint32_t textures = WordAt(bytes, layout.textureCount);
    // The object table starts right behind the header and the texture table right behind the
    // objects, so at runs on from the first loop into the second.
    size_t at = headerSize;
    for (uint32_t i = 0; i < objects; ++i, at += SGfxObject::kSize) {
        for (size_t w = 0; w < SGfxObject::kSize; w += 4) {
            fixture.wordOffsets.push_back(at + w);
        }
        AddRecordWords(file, WordAt(bytes, at + SGfxObject::kTypeOffset),
                       WordAt(bytes, at + SGfxObject::kRecordOffset), fixture.wordOffsets);
    }
    for (uint32_t i = 0; i < textures; ++i, at += STextureObject::kSize) {
        fixture.wordOffsets.push_back(at + STextureObject::kIndexOffset);
        fixture.wordOffsets.push_back(at + STextureObject::kRecordOffset);
        const size_t record = WordAt(bytes, at + STextureObject::kRecordOffset);
        for (size_t w = 0; w < STextureRecord::kHeaderSize; w += 4) {
            fixture.wordOffsets.push_back(record + w);
        }
    }
    return fixture;
}

/// The same library in an older layout: the header is written anew and every offset in the
/// tables moves with the shorter header.
Bytes OlderVersion(const Bytes& v2, int version) {
    using namespace EditorBrin;
    SLibraryHeader header;
    header.hasMagic = version >= 1;
    header.version = version;
    header.objectCount = static_cast<int32_t>(WordAt(v2, kHeaderLayout.objectCount));
    header.largestHandle = WordAt(v2, kHeaderLayout.largestHandle);
    header.textureCount = static_cast<int32_t>(WordAt(v2, kHeaderLayout.textureCount));
    header.is32Bit = WordAt(v2, kHeaderLayout.flag) != 0;
    Bytes out(static_cast<size_t>(header.Size()));
    header.Write(out.data());

    // The offsets are changed in a full copy that still has the long header, so the tables are
    // found at their v2 places. Only afterwards is that header left out and the rest appended to
    // the new one. What follows the header moves forward by shift bytes, and so does each record
    // offset.
    Bytes bytes = v2;
    const uint32_t shift = static_cast<uint32_t>(kHeaderLayout.size - header.Size());
    const auto move = [&](size_t at) { PutWordAt(bytes, at, WordAt(bytes, at) - shift); };
    size_t at = kHeaderLayout.size;
    for (int32_t i = 0; i < header.objectCount; ++i, at += SGfxObject::kSize) {
        move(at + SGfxObject::kRecordOffset);
    }
    for (int32_t i = 0; i < header.textureCount; ++i, at += STextureObject::kSize) {
        move(at + STextureObject::kRecordOffset);
    }
    out.insert(out.end(), bytes.begin() + kHeaderLayout.size, bytes.end());
    return out;
}

std::vector<SCorpusFixture> LibraryFixtures(const std::string& workDirectory, int textures) {
    std::vector<SCorpusFixture> fixtures;
    for (bool is32Bit : {false, true}) {
        const std::string path =
            workDirectory + "/corpus_fixture" + (is32Bit ? "32" : "16") + ".igcl";
        std::remove(path.c_str()); // a library left by an earlier call would not open
        auto library = MakeFullLibrary(path, is32Bit, textures);
        EditorBrin::CNullProgress progress;
        // A failed save gives an empty list, even when the 16-bit fixtures were already made.
        if (!library->Save(progress)) {
            return {};
        }
        const Bytes file = ReadAll(path);
        fixtures.push_back(DescribeLibrary(is32Bit ? "library_v2_32" : "library_v2_16", file, 2));
        // The older layouts are derived from the 16-bit library alone. A successful call thus
        // returns four fixtures, in the order v2 16-bit, v1, v0, v2 32-bit.
        if (!is32Bit) {
            fixtures.push_back(DescribeLibrary("library_v1", OlderVersion(file, 1), 1));
            fixtures.push_back(DescribeLibrary("library_v0", OlderVersion(file, 0), 0));
        }
    }
    return fixtures;
}

// ---------------------------------------------------------------------------------------
// Configuration files: bytes of text; the whole file counts as header for the bit flips.

SCorpusFixture Text(const std::string& name, const std::string& text) {
    return {name, Bytes(text.begin(), text.end()), text.size(), {}, {}};
}

std::vector<SCorpusFixture> ConfigurationFixtures(const std::string& outputDirectory) {
    // The texts vary line ends, letter case, separators and key order; the last one ends right
    // after a key, with no value and no line end.
    return {
        Text("config_typical", "outputpath: " + outputDirectory + "\r\ninterface: KTR true\r\n"),
        Text("config_bom_and_ignored_keys", "\xFF\xFEOUTPUTPATH:\t" + outputDirectory +
                                                " Interface: tga FALSE\ndinosaurs: KTR true\n"
                                                "vegetation: a b\n"),
        Text("config_long_word_last_key",
             std::string(300, 'w') + "\n\n  interface: ktr\toutputpath:"),
    };
}

} // namespace

std::vector<SCorpusFixture> MakeCorpusFixtures(ECorpusFormat format,
                                               const std::string& workDirectory,
                                               const std::string& outputDirectory,
                                               int libraryTextures) {
    // There is no default case, so compilers can warn about a format that is not handled here. A
    // new format also needs its name in PrintTo, which indexes an array by the enum value.
    switch (format) {
    case ECorpusFormat::Tga:
        return TgaFixtures();
    case ECorpusFormat::Ktr:
        return KtrFixtures();
    case ECorpusFormat::Library:
        return LibraryFixtures(workDirectory, libraryTextures);
    case ECorpusFormat::Configuration:
        return ConfigurationFixtures(outputDirectory);
    }
    return {};
}

} // namespace ZentabTest
