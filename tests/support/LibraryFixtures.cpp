/*
 * Builds a sample graphics library in memory, compares two libraries piece by piece, and reads or
 * patches words in raw record bytes. MakeFullLibrary moves each object it makes, and at the end
 * the textures, into the library, which is returned with them. CompareLibraries puts both sides'
 * objects through their own Write and compares the bytes, so a field without a check of its own
 * still counts if it is written. The word helpers put the lowest byte first whatever the byte
 * order of the host.
 */
#include "support/LibraryFixtures.h"

#include "support/GfxRecordStreams.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include <cstring>
#include <sstream>

namespace ZentabTest {

using namespace GfxBrin;

namespace {

// Size and origin are derived from the offset, so images with different offsets differ in several
// fields at once: Image(0, 1, 2) is 17 by 10 with its origin at (-1, 1).
std::unique_ptr<CImage> Image(int32_t texture, int32_t x, int32_t y) {
    auto image = std::make_unique<CImage>();
    image->SetTextureHandle(texture);
    image->SetOffset(x, y);
    image->SetWidth(16 + x);
    image->SetHeight(8 + y);
    image->SetOrigin(-x, y / 2);
    return image;
}

std::vector<unsigned char> Record(const AGfxObject& object) {
    return WriteToBytes([&](Basic::CFileStream& s) { object.Write(s); });
}

} // namespace

std::unique_ptr<EditorBrin::CGfxBuilder> MakeFullLibrary(const std::string& path, bool is32Bit,
                                                         int textureCount) {
    auto library = std::make_unique<EditorBrin::CGfxBuilder>();
    library->Load(path.c_str(), "");
    if (is32Bit) {
        library->Set32Bit();
    }
    library->SetPassword("secret");

    // The handles follow no sorted order (5, 2, 9, 100, -1, 77, 300), so keeping the order of
    // insertion and sorting by handle give different results.
    auto sprite = std::make_unique<CSprite>();
    sprite->SetHandle(5);
    sprite->SetImage(Image(0, 1, 2));
    library->AddObject(std::move(sprite));

    // This sprite gets no image, which covers the record of a sprite without one.
    auto empty = std::make_unique<CInterfaceSprite>();
    empty->SetHandle(2);
    library->AddObject(std::move(empty));

    auto cellSprite = std::make_unique<CCellSprite>();
    cellSprite->SetHandle(9);
    // The highest and the lowest bit are both set, so a loss at either end of the word shows in a
    // comparison.
    cellSprite->SetFlags(0x80000001u);
    cellSprite->SetImage(Image(1, 30, 40));
    // The cell list holds one value for each cell, 3 * 2 = 6 here and 1 * 4 = 4 in the cell
    // animation below; keep the two in step when changing a grid.
    cellSprite->GetGrid() = CCellGrid{3, 2, -5, 7, {1, 0, 1, 0, 0, 1}};
    library->AddObject(std::move(cellSprite));

    auto animation = std::make_unique<CInterfaceAnimation>();
    animation->SetHandle(100);
    animation->SetFlags(kAttackAnimationFlag);
    // Only entries 0 and 2 are filled below, so entry 1 stays an empty image between two real
    // ones.
    animation->AddEmptyImages(3);
    animation->SetImageAt(0, Image(0, 50, 60));
    animation->SetImageAt(2, Image(1, 70, 80));
    // The first value of a frame is 0 or 2, the two filled entries, or one of the FRAME_
    // constants.
    animation->SetFrames({{0, 120, 0xFFFFFFFF, 0xFF000000},
                          {2, 80, 0x80FF00FF, 0x00123456},
                          {FRAME_BREAK, 0, 0xFFFFFFFF, 0},
                          {FRAME_JUMP, 1, 0xFFFFFFFF, 0},
                          {FRAME_STOP, 0, 0, 0}});
    library->AddObject(std::move(animation));

    auto plain = std::make_unique<CAnimation>();
    plain->SetHandle(-1);
    library->AddObject(std::move(plain));

    auto cellAnimation = std::make_unique<CCellAnimation>();
    cellAnimation->SetHandle(77);
    cellAnimation->AddEmptyImages(1);
    cellAnimation->SetImageAt(0, Image(1, 0, 0));
    cellAnimation->GetGrid() = CCellGrid{1, 4, 0, -3, {0, 1, 0, 1}};
    library->AddObject(std::move(cellAnimation));

    // Three pieces in two columns leave the last row incomplete. The pieces use textures 0, 1, 0
    // at x offsets 0, 10, 20.
    auto large = std::make_unique<CLargeImage>();
    large->SetHandle(300);
    large->AddEmptyPieces(3);
    for (int i = 0; i < 3; ++i) {
        large->SetPieceAt(i, Image(i % 2, 10 * i, 0));
    }
    large->SetColumns(2);
    library->AddObject(std::move(large));

    // The images above name textures 0 and 1, so a textureCount below 2 leaves some of them
    // without their texture.
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    for (int t = 0; t < textureCount; ++t) {
        auto texture = std::make_unique<Graphics::CCanvas>();
        texture->Create(256, 256, is32Bit ? 32 : 16);
        uint8_t* pixels = texture->Lock();
        for (int32_t i = 0; i < texture->GetSize(); ++i) {
            // i * 7 alone repeats every 256 bytes, which would make all rows alike; i >> 9 changes
            // every 512 bytes, the length of a row of 256 16-bit pixels. t * 13 sets the textures
            // apart: byte 1 is 7 in texture 0 and 20 in texture 1.
            pixels[i] = static_cast<uint8_t>((i * 7 + t * 13) ^ (i >> 9));
        }
        texture->Unlock();
        textures.push_back(std::move(texture));
    }
    library->SetTextures(std::move(textures));
    return library;
}

std::string CompareLibraries(const EditorBrin::CGfxBuilder& a, const EditorBrin::CGfxBuilder& b) {
    std::ostringstream out;
    // Objects are paired by index, so unequal counts are reported alone; a loop over them could
    // run past the end of the shorter list.
    if (a.GetObjects().size() != b.GetObjects().size()) {
        out << "object counts " << a.GetObjects().size() << " and " << b.GetObjects().size()
            << "; ";
    } else {
        for (size_t i = 0; i < a.GetObjects().size(); ++i) {
            const AGfxObject& x = *a.GetObjects()[i];
            const AGfxObject& y = *b.GetObjects()[i];
            // The records are serialised only when type, handle and flags already agree.
            if (x.GetType() != y.GetType() || x.GetHandle() != y.GetHandle() ||
                x.GetFlags() != y.GetFlags() || Record(x) != Record(y)) {
                out << "object " << i << " differs; ";
            }
        }
    }
    if (a.GetTextureCount() != b.GetTextureCount()) {
        out << "texture counts differ; ";
    } else {
        for (int32_t i = 0; i < a.GetTextureCount(); ++i) {
            const Graphics::CCanvas& x = *a.GetTexture(i);
            const Graphics::CCanvas& y = *b.GetTexture(i);
            // The sizes are compared first, so memcmp runs only when both canvases hold that many
            // bytes.
            if (x.GetSize() != y.GetSize() || x.GetBitsPerPixel() != y.GetBitsPerPixel() ||
                std::memcmp(x.GetPixels(), y.GetPixels(), static_cast<size_t>(x.GetSize())) != 0) {
                out << "texture " << i << " differs; ";
            }
        }
    }
    if (a.Is32Bit() != b.Is32Bit()) {
        out << "32-bit flags differ; ";
    }
    if (std::strcmp(a.GetPassword(), b.GetPassword()) != 0) {
        out << "passwords differ; ";
    }
    return out.str();
}

std::vector<unsigned char> LeWords(const std::vector<uint32_t>& words) {
    std::vector<unsigned char> bytes;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
        }
    }
    return bytes;
}

// Bytes 78 56 34 12 give 0x12345678. An offset with fewer than four bytes after it makes at()
// throw std::out_of_range.
uint32_t WordAt(const std::vector<unsigned char>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes.at(offset)) |
           static_cast<uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<uint32_t>(bytes.at(offset + 3)) << 24;
}

// Overwrites four bytes in place and never grows the vector. If the word crosses the end, at()
// throws after the bytes that fit have been changed.
void PutWordAt(std::vector<unsigned char>& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(offset + static_cast<size_t>(i)) = static_cast<unsigned char>(value >> (8 * i));
    }
}

} // namespace ZentabTest
