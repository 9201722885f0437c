/*
 * Compares two libraries and renders them for people and scripts. DiffLibraries walks the objects
 * of both in handle order through CDiffMaker, which turns differences into lines and notes the
 * handles whose pixels changed. LibraryDiffToJson writes that result out, while ObjectPicture and
 * ComposeDiffPicture draw an object from each library and set the two side by side.
 * LibraryTextForm needs only one library and gives a text that can be compared line by line.
 * Pixels are decoded to SRgba wherever two texture formats must be comparable.
 */
#include "editor/LibraryDiff.h"

#include "editor/CGfxBuilder.h"
#include "editor/LibraryChanges.h"
#include "editor/LibraryFormat.h"
#include "editor/LibraryJson.h"
#include "editor/TextureFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace EditorBrin {

namespace {

using Graphics::EPixelFormat;
using Graphics::SRgba;

// Eight digits at least, so flags and colours line up: 255 gives 0x000000FF.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

std::string Pair(int32_t a, int32_t b) {
    return std::to_string(a) + ", " + std::to_string(b);
}

/// "texture 0 at 16, 0", or "not placed".
std::string PlacementText(const GfxBrin::CImage& image) {
    // A negative texture handle marks an image that lies in no texture, and its offsets are then
    // not shown.
    if (image.GetTextureHandle() < 0) {
        return "not placed";
    }
    return "texture " + std::to_string(image.GetTextureHandle()) + " at " +
           Pair(image.GetOffsetX(), image.GetOffsetY());
}

std::string Plural(size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string SizeText(const GfxBrin::CImage& image) {
    return std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight());
}

// The image field doubles as a command. For a jump, delay holds the target and not a time; for
// stop and break the other fields are not shown, so two such entries that differ only there read
// the same.
std::string FrameText(const GfxBrin::SFrame& frame) {
    switch (frame.image) {
    case GfxBrin::FRAME_STOP:
        return "stop";
    case GfxBrin::FRAME_JUMP:
        return "jump to " + std::to_string(frame.delay);
    case GfxBrin::FRAME_BREAK:
        return "break";
    default:
        break;
    }
    return "image " + std::to_string(frame.image) + ", " + std::to_string(frame.delay) +
           " ms, diffuse " + Hex(frame.diffuse) + ", specular " + Hex(frame.specular);
}

bool IsLarge(const GfxBrin::AGfxObject& object) {
    return object.GetType() == GfxBrin::GFX_LARGEIMAGE;
}

bool HasGrid(const GfxBrin::AGfxObject& object) {
    return object.GetType() == GfxBrin::GFX_CELLSPRITE ||
           object.GetType() == GfxBrin::GFX_CELLANIMATION;
}

/// "2 x 2 at 0, 0, cells 1011" (the cells row by row, 1 for a set cell).
std::string GridText(const GfxBrin::AGfxObject& object) {
    std::string cells;
    for (int32_t y = 0; y < object.GetCellsY(); ++y) {
        for (int32_t x = 0; x < object.GetCellsX(); ++x) {
            cells += object.IsCellSet(x, y) ? '1' : '0';
        }
    }
    // Says "none" when the grid has no cells, so that the text does not end in a blank.
    return std::to_string(object.GetCellsX()) + " x " + std::to_string(object.GetCellsY()) +
           " at " + Pair(object.GetCellOffsetX(), object.GetCellOffsetY()) + ", cells " +
           (cells.empty() ? "none" : cells);
}

// The type check is what makes the cast valid. The pointer leads into the object itself, so it
// lasts no longer than the object and its frame list.
const std::vector<GfxBrin::SFrame>* FramesOf(const GfxBrin::AGfxObject& object) {
    if (!GfxBrin::IsAnimationType(object.GetType())) {
        return nullptr;
    }
    return &static_cast<const GfxBrin::CAnimation&>(object).GetFrames();
}

/// The texture that holds image with the image wholly inside it; null otherwise.
const Graphics::CCanvas* TextureOf(const CGfxBuilder& library, const GfxBrin::CImage& image) {
    const Graphics::CCanvas* texture = library.GetTexture(image.GetTextureHandle());
    // Sums are taken in 64 bits, since offset plus width could overflow 32. Touching the edge is
    // allowed: offset 240 with width 16 fits a texture 256 wide.
    if (!texture || !texture->GetPixels() || image.GetOffsetX() < 0 || image.GetOffsetY() < 0 ||
        image.GetWidth() < 0 || image.GetHeight() < 0 ||
        int64_t{image.GetOffsetX()} + image.GetWidth() > texture->GetWidth() ||
        int64_t{image.GetOffsetY()} + image.GetHeight() > texture->GetHeight()) {
        return nullptr;
    }
    return texture;
}

/// Decodes the rows of image one by one into row and hands each to use.
template <typename Use>
bool ForEachDecodedRow(const CGfxBuilder& library, EPixelFormat format,
                       const GfxBrin::CImage& image, std::vector<SRgba>& row, Use&& use) {
    // Returns false without calling use when the image has no usable texture. An image of height 0
    // returns true, also without a call, so true does not mean that use ran.
    const Graphics::CCanvas* texture = TextureOf(library, image);
    if (!texture) {
        return false;
    }
    const int bytes = Graphics::BytesPerPixel(format);
    // row is the caller's buffer, kept between images to spare allocations. Its content is
    // replaced with every row, so use must copy what it wants to keep.
    row.resize(static_cast<size_t>(image.GetWidth()));
    for (int32_t y = 0; y < image.GetHeight(); ++y) {
        const uint8_t* texels = texture->GetPixels() +
                                static_cast<size_t>(image.GetOffsetY() + y) * texture->GetPitch() +
                                static_cast<size_t>(image.GetOffsetX()) * bytes;
        Graphics::DecodeRow(format, texels, row.size(), row.data());
        use(y, row);
    }
    return true;
}

/// A digest of the image's size and decoded pixels, so that equal pictures give equal
/// digests wherever they lie and whatever depth stores them.
uint64_t ImageDigest(const CGfxBuilder& library, EPixelFormat format, const GfxBrin::CImage& image,
                     std::vector<SRgba>& row) {
    CContentDigest digest;
    // The size goes in first: a 2 x 8 and a 4 x 4 image of one colour have the same pixel bytes
    // and would otherwise give the same digest.
    digest.AddWord(static_cast<uint32_t>(image.GetWidth()));
    digest.AddWord(static_cast<uint32_t>(image.GetHeight()));
    if (!ForEachDecodedRow(library, format, image, row,
                           [&digest](int32_t, const std::vector<SRgba>& pixels) {
                               digest.Add(pixels.data(), pixels.size() * sizeof(SRgba));
                           })) {
        digest.AddWord(~uint64_t{0}); // no pixels to be found
    }
    return digest.Value();
}

std::string ShortDigest(uint64_t value) {
    char text[24];
    // Dropping the low 16 bits leaves 48, which is 12 hex digits: 0x0123456789ABCDEF prints as
    // 0123456789ab. This form is for display; SamePixels compares whole digests.
    std::snprintf(text, sizeof text, "%012" PRIx64, value >> 16);
    return text;
}

/// An object with its place among the objects of its handle (0 for the first).
struct SKeyed {
    uint64_t key; ///< the handle as unsigned in the high word, the occurrence in the low
    const GfxBrin::AGfxObject* object;
};

/// The objects sorted by handle, each keyed so that the n-th object of a handle in one library
/// meets the n-th of the same handle in the other (a library may list a handle twice).
std::vector<SKeyed> KeyedByHandle(const CGfxBuilder& library) {
    std::vector<SKeyed> keyed;
    const std::vector<const GfxBrin::AGfxObject*> objects = ObjectsByHandle(library);
    keyed.reserve(objects.size());
    uint32_t occurrence = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Counts up while the handle repeats and restarts at 0 with a new one, which needs equal
        // handles to be neighbours. Handles 5, 5, 7 get the occurrences 0, 1, 0.
        occurrence =
            i > 0 && objects[i - 1]->GetHandle() == objects[i]->GetHandle() ? occurrence + 1 : 0;
        // The handle becomes unsigned before it is widened; otherwise a negative one would be
        // sign-extended. Make merges by these keys and so needs them ascending, with -1 as the
        // largest handle.
        keyed.push_back(
            {uint64_t{static_cast<uint32_t>(objects[i]->GetHandle())} << 32 | occurrence,
             objects[i]});
    }
    return keyed;
}

/// How many of the count words of Word differ between a and b (as stored, unaligned).
template <typename Word> int64_t DifferingWords(const uint8_t* a, const uint8_t* b, int32_t count) {
    int64_t differ = 0;
    for (int32_t i = 0; i < count; ++i) {
        Word wordA;
        Word wordB;
        // The pointers may not be aligned for Word, so each word is copied out before it is
        // compared.
        std::memcpy(&wordA, a + static_cast<size_t>(i) * sizeof(Word), sizeof(Word));
        std::memcpy(&wordB, b + static_cast<size_t>(i) * sizeof(Word), sizeof(Word));
        differ += wordA != wordB ? 1 : 0;
    }
    return differ;
}

/// Builds the lines of one comparison.
class CDiffMaker {
public:
    // Keeps references to both libraries, so they must outlive the maker. One kind serves for
    // both, so the two formats can differ only through the depth of the textures.
    CDiffMaker(const CGfxBuilder& before, const CGfxBuilder& after, ELibraryKind kind)
        : before_(before), after_(after), formatBefore_(TextureFormat(before.Is32Bit(), kind)),
          formatAfter_(TextureFormat(after.Is32Bit(), kind)) {}

    // Merges the two sorted lists: the smaller key exists on one side only and is removed or
    // added, while equal keys are compared. Old handles 3, 5 against new 5, 7 give 3 removed, 5
    // compared and 7 added.
    SLibraryDiff Make() {
        const std::vector<SKeyed> old = KeyedByHandle(before_);
        const std::vector<SKeyed> now = KeyedByHandle(after_);
        auto a = old.begin();
        auto b = now.begin();
        const auto handle = [](const SKeyed& keyed) {
            return static_cast<uint32_t>(keyed.object->GetHandle());
        };
        while (a != old.end() || b != now.end()) {
            // The end of a list is tested before its iterator is read. In the next branch b is not
            // at its end, as this condition would have held otherwise.
            if (b == now.end() || (a != old.end() && a->key < b->key)) {
                Add(EDiffPart::Object, handle(*a), -1, "removed",
                    std::string("removed ") + GfxBrin::TypeName(a->object->GetType()));
                ++a;
            } else if (a == old.end() || b->key < a->key) {
                Add(EDiffPart::Object, handle(*b), -1, "added",
                    std::string("added ") + GfxBrin::TypeName(b->object->GetType()));
                ++b;
            } else {
                CompareObject(*a->object, *b->object);
                ++a;
                ++b;
            }
        }
        // Runs after all objects, so the texture lines close the list.
        CompareTextures();
        // Two objects of one handle may both have changed pixels: one picture for both.
        diff_.pixelsChanged.erase(
            std::unique(diff_.pixelsChanged.begin(), diff_.pixelsChanged.end()),
            diff_.pixelsChanged.end());
        // The result is moved out, so a maker serves for one call of Make.
        return std::move(diff_);
    }

private:
    // Puts the subject in front of what, so callers pass only the change itself: an image line
    // reads "5 image 2: pixels changed". index is -1 where there is none, and handle is 0 for
    // textures.
    void Add(EDiffPart part, uint32_t handle, int32_t index, const char* change,
             const std::string& what) {
        std::string text;
        switch (part) {
        case EDiffPart::Object:
            text = std::to_string(handle) + ": " + what;
            break;
        case EDiffPart::Image:
        case EDiffPart::Piece:
        case EDiffPart::Frame: {
            const char* label = part == EDiffPart::Image   ? " image "
                                : part == EDiffPart::Piece ? " piece "
                                                           : " frame ";
            text = std::to_string(handle) + label + std::to_string(index) + ": " + what;
            break;
        }
        case EDiffPart::Textures:
            text = "textures: " + what;
            break;
        case EDiffPart::Texture:
            text = "texture " + std::to_string(index) + ": " + what;
            break;
        }
        diff_.lines.push_back({part, handle, index, change, std::move(text)});
    }

    // Each kind of difference gets a line of its own, and a change of type does not end the
    // comparison. The checks below must therefore cope with two objects of different types.
    void CompareObject(const GfxBrin::AGfxObject& a, const GfxBrin::AGfxObject& b) {
        const uint32_t handle = static_cast<uint32_t>(b.GetHandle());
        if (a.GetType() != b.GetType()) {
            Add(EDiffPart::Object, handle, -1, "type",
                std::string("type ") + GfxBrin::TypeName(a.GetType()) + " -> " +
                    GfxBrin::TypeName(b.GetType()));
        }
        if (a.GetFlags() != b.GetFlags()) {
            Add(EDiffPart::Object, handle, -1, "flags",
                "flags " + Hex(a.GetFlags()) + " -> " + Hex(b.GetFlags()));
        }
        // One large image is enough to speak of pieces, so an object that became or ceased to be
        // one uses the same word in all its lines.
        const bool large = IsLarge(a) || IsLarge(b);
        if (a.GetImageCount() != b.GetImageCount()) {
            Add(EDiffPart::Object, handle, -1, large ? "pieces" : "images",
                std::string(large ? "pieces " : "images ") + std::to_string(a.GetImageCount()) +
                    " -> " + std::to_string(b.GetImageCount()));
        }
        // Both must be large images, since the cast to CLargeImage is valid only then.
        if (IsLarge(a) && IsLarge(b)) {
            const auto columns = [](const GfxBrin::AGfxObject& object) {
                return static_cast<const GfxBrin::CLargeImage&>(object).GetColumns();
            };
            if (columns(a) != columns(b)) {
                Add(EDiffPart::Object, handle, -1, "columns",
                    "columns " + std::to_string(columns(a)) + " -> " + std::to_string(columns(b)));
            }
        }
        // The grids are compared as their text, which covers size, offset and cells at once. One
        // side may be a type without a grid; its text is still made from the accessors every
        // object has.
        if ((HasGrid(a) || HasGrid(b)) && GridText(a) != GridText(b)) {
            Add(EDiffPart::Object, handle, -1, "grid",
                "grid " + GridText(a) + " -> " + GridText(b));
        }
        bool pixels = false;
        const int32_t slots = std::max(a.GetImageCount(), b.GetImageCount());
        const EDiffPart part = large ? EDiffPart::Piece : EDiffPart::Image;
        // Runs to the longer list, so GetImageAt is also asked for slots beyond the shorter one
        // and must answer null there. With 2 old and 3 new images, slot 2 is reported as added.
        for (int32_t i = 0; i < slots; ++i) {
            // CompareSlot stands on the left of || so that it runs for every slot. The other way
            // round, the first changed slot would stop the calls and the later lines would be
            // lost.
            pixels = CompareSlot(handle, part, i, a.GetImageAt(i), b.GetImageAt(i)) || pixels;
        }
        CompareFrames(handle, a, b);
        if (pixels) {
            // Objects arrive in ascending handle order, so repeated handles end up next to each
            // other here; the std::unique in Make depends on that.
            diff_.pixelsChanged.push_back(handle);
        }
    }

    /// True when the slot's pixels differ.
    bool CompareSlot(uint32_t handle, EDiffPart part, int32_t i, const GfxBrin::CImage* a,
                     const GfxBrin::CImage* b) {
        if (!a || !b) {
            if (a || b) {
                const GfxBrin::CImage& there = a ? *a : *b;
                Add(part, handle, i, a ? "removed" : "added",
                    std::string(a ? "removed, was " : "added, ") + PlacementText(there) +
                        ", size " + SizeText(there));
                // An image present on one side only counts as changed pixels, so the object gets a
                // picture.
                return true;
            }
            return false;
        }
        const bool placed = a->GetTextureHandle() == b->GetTextureHandle() &&
                            a->GetOffsetX() == b->GetOffsetX() &&
                            a->GetOffsetY() == b->GetOffsetY();
        const bool sized = a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight();
        // The size test comes first because SamePixels expects images of one size.
        const bool samePixels = sized && SamePixels(*a, *b);
        const std::string placement = PlacementText(*a) + " -> " + PlacementText(*b);
        if (!placed) {
            // "moved" promises that the same picture lies elsewhere. When the size or pixels
            // changed too, the line says "placement" and a second line tells the rest.
            Add(part, handle, i, samePixels ? "moved" : "placement",
                (samePixels ? "moved " : "placement ") + placement);
        }
        if (!sized) {
            // A new size already implies other pixels, so no separate pixel line follows, although
            // the slot still returns true.
            Add(part, handle, i, "size", "size " + SizeText(*a) + " -> " + SizeText(*b));
        } else if (!samePixels) {
            Add(part, handle, i, "pixels-changed", "pixels changed");
        }
        // An origin has no effect on the result: a slot that differs in it alone gets a line but
        // no picture.
        if (a->GetOriginX() != b->GetOriginX() || a->GetOriginY() != b->GetOriginY()) {
            Add(part, handle, i, "origin",
                "origin " + Pair(a->GetOriginX(), a->GetOriginY()) + " -> " +
                    Pair(b->GetOriginX(), b->GetOriginY()));
        }
        return !samePixels;
    }

    /// Whether the images (of one size) decode to the same pixels. In one pixel format the
    /// texels are compared as stored, since every texture format decodes each stored value
    /// to a colour of its own; across formats by the digests of the decoded pixels.
    bool SamePixels(const GfxBrin::CImage& a, const GfxBrin::CImage& b) {
        // Stored bytes of two formats cannot be compared directly. Both digests may use row_ in
        // turn, as each is finished and returned by value before the comparison.
        if (formatBefore_ != formatAfter_) {
            return ImageDigest(before_, formatBefore_, a, row_) ==
                   ImageDigest(after_, formatAfter_, b, row_);
        }
        return SameImagePixels(before_, a, after_, b);
    }

    void CompareFrames(uint32_t handle, const GfxBrin::AGfxObject& a,
                       const GfxBrin::AGfxObject& b) {
        const std::vector<GfxBrin::SFrame>* old = FramesOf(a);
        const std::vector<GfxBrin::SFrame>* now = FramesOf(b);
        if (!old || !now) {
            return; // a change of type, told above
        }
        // Entries are matched by position, not by content. Inserting X before A, B therefore gives
        // A -> X, B -> A and an added B, and not a single added entry.
        const size_t count = std::max(old->size(), now->size());
        for (size_t i = 0; i < count; ++i) {
            const int32_t index = static_cast<int32_t>(i);
            if (i >= now->size()) {
                Add(EDiffPart::Frame, handle, index, "removed", "removed " + FrameText((*old)[i]));
            } else if (i >= old->size()) {
                Add(EDiffPart::Frame, handle, index, "added", "added " + FrameText((*now)[i]));
            } else if (!((*old)[i] == (*now)[i])) {
                Add(EDiffPart::Frame, handle, index, "frame",
                    FrameText((*old)[i]) + " -> " + FrameText((*now)[i]));
            }
        }
    }

    // Textures are matched by index, so one inserted at the front makes the later ones compare
    // with a different neighbour.
    void CompareTextures() {
        if (before_.Is32Bit() != after_.Is32Bit()) {
            Add(EDiffPart::Textures, 0, -1, "depth",
                std::string(before_.Is32Bit() ? "32-bit" : "16-bit") + " -> " +
                    (after_.Is32Bit() ? "32-bit" : "16-bit"));
        }
        // The loop below takes textures from both libraries only for indexes under both counts,
        // because it dereferences the results.
        const int32_t countA = before_.GetTextureCount();
        const int32_t countB = after_.GetTextureCount();
        if (countA != countB) {
            Add(EDiffPart::Textures, 0, -1, "count",
                std::to_string(countA) + " -> " + std::to_string(countB));
        }
        for (int32_t i = 0; i < std::max(countA, countB); ++i) {
            if (i >= countB) {
                Add(EDiffPart::Texture, 0, i, "removed", "removed");
            } else if (i >= countA) {
                Add(EDiffPart::Texture, 0, i, "added", "added");
            } else if (const int64_t differ =
                           DifferingTexels(*before_.GetTexture(i), *after_.GetTexture(i));
                       differ != 0) {
                Add(EDiffPart::Texture, 0, i, "texels",
                    std::to_string(differ) + (differ == 1 ? " texel differs" : " texels differ"));
            }
        }
    }

    /// Texels that differ as decoded, so that textures of two depths compare too.
    int64_t DifferingTexels(const Graphics::CCanvas& a, const Graphics::CCanvas& b) const {
        // Without pixels on both sides or with unequal sizes no texel has a partner, so the larger
        // pixel count stands for the difference.
        if (!a.GetPixels() || !b.GetPixels() || a.GetWidth() != b.GetWidth() ||
            a.GetHeight() != b.GetHeight()) {
            return int64_t{std::max(a.GetPixelCount(), b.GetPixelCount())};
        }
        int64_t differ = 0;
        const int bytesA = Graphics::BytesPerPixel(formatBefore_);
        const int bytesB = Graphics::BytesPerPixel(formatAfter_);
        const bool raw = formatBefore_ == formatAfter_;
        for (int32_t y = 0; y < a.GetHeight(); ++y) {
            const uint8_t* rowA = a.GetPixels() + static_cast<size_t>(y) * a.GetPitch();
            const uint8_t* rowB = b.GetPixels() + static_cast<size_t>(y) * b.GetPitch();
            // Equal rows are passed over with one memcmp; only a row that differs is counted texel
            // by texel.
            if (raw && std::memcmp(rowA, rowB, static_cast<size_t>(a.GetWidth()) * bytesA) == 0) {
                continue;
            }
            if (raw) {
                // The word must be as wide as a texel, or one changed texel would count twice or
                // two would count as one.
                differ += bytesA == 2 ? DifferingWords<uint16_t>(rowA, rowB, a.GetWidth())
                                      : DifferingWords<uint32_t>(rowA, rowB, a.GetWidth());
                continue;
            }
            for (int32_t x = 0; x < a.GetWidth(); ++x) {
                // A depth change alone adds nothing here as long as each texel decodes to the same
                // colour in both formats.
                const bool same =
                    Graphics::DecodeToRgba(formatBefore_, rowA + static_cast<size_t>(x) * bytesA) ==
                    Graphics::DecodeToRgba(formatAfter_, rowB + static_cast<size_t>(x) * bytesB);
                differ += same ? 0 : 1;
            }
        }
        return differ;
    }

    const CGfxBuilder& before_;
    const CGfxBuilder& after_;
    EPixelFormat formatBefore_;
    EPixelFormat formatAfter_;
    // Scratch row for ImageDigest, shared by all comparisons to spare allocations. It is the
    // reason SamePixels is not const.
    std::vector<SRgba> row_;
    SLibraryDiff diff_;
};

const char* PartName(EDiffPart part) {
    switch (part) {
    case EDiffPart::Object:
        return "object";
    case EDiffPart::Image:
        return "image";
    case EDiffPart::Piece:
        return "piece";
    case EDiffPart::Frame:
        return "frame";
    case EDiffPart::Textures:
        return "textures";
    // Leaves the switch for the last return, so every path returns a name.
    case EDiffPart::Texture:
        break;
    }
    return "texture";
}

/// Copies picture into canvas (of canvasWidth pixels a row) at x, y.
void Blit(const SRgbaPicture& picture, std::vector<SRgba>& canvas, int32_t canvasWidth, int32_t x,
          int32_t y) {
    // Does not clip: picture must fit into canvas at x, y, which ComposeDiffPicture ensures by
    // sizing the canvas for its three panels.
    for (int32_t row = 0; row < picture.height; ++row) {
        std::copy_n(picture.pixels.begin() + static_cast<ptrdiff_t>(row) * picture.width,
                    picture.width,
                    canvas.begin() + static_cast<ptrdiff_t>(y + row) * canvasWidth + x);
    }
}

} // namespace

SLibraryDiff DiffLibraries(const CGfxBuilder& before, const CGfxBuilder& after, ELibraryKind kind) {
    return CDiffMaker(before, after, kind).Make();
}

nlohmann::ordered_json LibraryDiffToJson(const SLibraryDiff& diff, const std::string& oldPath,
                                         const std::string& newPath) {
    // An ordered_json keeps keys in the order they are set, so the output reads part, handle,
    // index, change, text.
    nlohmann::ordered_json changes = nlohmann::ordered_json::array();
    for (const SDiffLine& line : diff.lines) {
        nlohmann::ordered_json entry;
        entry["part"] = PartName(line.part);
        // Texture lines carry a filler handle of 0, which would look like a real object.
        if (line.part != EDiffPart::Textures && line.part != EDiffPart::Texture) {
            entry["handle"] = line.handle;
        }
        // A negative index means that the line concerns the whole object or all textures. Index 0
        // is a real slot and is written.
        if (line.index >= 0) {
            entry["index"] = line.index;
        }
        entry["change"] = line.change;
        entry["text"] = line.text;
        changes.push_back(std::move(entry));
    }
    nlohmann::ordered_json json;
    json["old"] = oldPath;
    json["new"] = newPath;
    json["same"] = diff.Same();
    json["changes"] = std::move(changes);
    json["pixelsChanged"] = diff.pixelsChanged;
    return json;
}

// Each object takes one line whatever it contains, in handle order, so a line-based comparison of
// two such texts names the object with each changed line.
std::vector<std::string> LibraryTextForm(const CGfxBuilder& library, ELibraryKind kind) {
    const EPixelFormat format = TextureFormat(library.Is32Bit(), kind);
    std::vector<std::string> lines;
    lines.push_back(std::string("library: ") +
                    (kind == ELibraryKind::LargeImage ? "large image" : "interface") + ", " +
                    (library.Is32Bit() ? "32-bit" : "16-bit") + ", " +
                    Plural(library.GetObjects().size(), "object") + ", " +
                    Plural(static_cast<size_t>(library.GetTextureCount()), "texture"));
    std::vector<SRgba> row;
    for (const GfxBrin::AGfxObject* object : ObjectsByHandle(library)) {
        std::string line = "object " + std::to_string(static_cast<uint32_t>(object->GetHandle())) +
                           ": " + GfxBrin::TypeName(object->GetType()) + ", flags " +
                           Hex(object->GetFlags());
        if (IsLarge(*object)) {
            line += ", columns " +
                    std::to_string(static_cast<const GfxBrin::CLargeImage&>(*object).GetColumns());
        }
        if (HasGrid(*object)) {
            line += ", grid " + GridText(*object);
        }
        const char* label = IsLarge(*object) ? "; piece " : "; image ";
        for (int32_t i = 0; i < object->GetImageCount(); ++i) {
            line += label + std::to_string(i) + ": ";
            const GfxBrin::CImage* image = object->GetImageAt(i);
            // An empty slot is still listed, which keeps the numbers of the later ones equal to
            // their real indexes.
            if (!image) {
                line += "none";
                continue;
            }
            line += PlacementText(*image) + ", size " + SizeText(*image) + ", origin " +
                    Pair(image->GetOriginX(), image->GetOriginY()) + ", pixels " +
                    ShortDigest(ImageDigest(library, format, *image, row));
        }
        if (const std::vector<GfxBrin::SFrame>* frames = FramesOf(*object)) {
            line += "; frames:";
            for (size_t i = 0; i < frames->size(); ++i) {
                line += (i == 0 ? " " : " | ") + FrameText((*frames)[i]);
            }
        }
        lines.push_back(std::move(line));
    }
    // Textures are digested as stored, images as decoded. Changing the depth thus alters these
    // lines even where the digests of the images stay equal, and a changed texel outside every
    // image shows up only here.
    for (int32_t i = 0; i < library.GetTextureCount(); ++i) {
        const Graphics::CCanvas* texture = library.GetTexture(i);
        CContentDigest digest;
        if (texture && texture->GetPixels()) {
            digest.Add(texture->GetPixels(), static_cast<size_t>(texture->GetSize()));
        }
        lines.push_back("texture " + std::to_string(i) + ": texels " + ShortDigest(digest.Value()));
    }
    return lines;
}

// Works in two passes: the first places the slots and finds the size of the picture, the second
// decodes the pixels into it. An unknown handle gives the picture as constructed, without pixels
// added.
SRgbaPicture ObjectPicture(const CGfxBuilder& library, ELibraryKind kind, uint32_t handle) {
    SRgbaPicture picture;
    const GfxBrin::AGfxObject* object = library.FindObject(static_cast<int32_t>(handle));
    if (!object) {
        return picture;
    }
    // Where each slot goes: a large image's pieces in their grid of 256 x 256 cells, the
    // entries of an animation from left to right.
    const bool large = IsLarge(*object);
    // At least 1, as the column count divides the slot index below. For other objects columns is
    // not used.
    const int32_t columns =
        large ? std::max(1, static_cast<const GfxBrin::CLargeImage&>(*object).GetColumns()) : 0;
    std::vector<std::pair<int32_t, int32_t>> at(static_cast<size_t>(object->GetImageCount()));
    int32_t x = 0;
    for (int32_t i = 0; i < object->GetImageCount(); ++i) {
        const GfxBrin::CImage* image = object->GetImageAt(i);
        // An image without a usable texture takes no room. Its place stays 0, 0, but
        // ForEachDecodedRow makes the same TextureOf test in the second pass and draws nothing for
        // it.
        if (!image || !TextureOf(library, *image)) {
            continue;
        }
        // With 3 columns, piece 4 goes to column 1 of row 1, at 256, 256. Images of widths 10 and
        // 20 go to x 0 and 10 and make a picture 30 wide.
        at[static_cast<size_t>(i)] =
            large ? std::pair{(i % columns) * kTextureSize, (i / columns) * kTextureSize}
                  : std::pair{x, 0};
        x += large ? 0 : image->GetWidth();
        picture.width =
            std::max(picture.width, at[static_cast<size_t>(i)].first + image->GetWidth());
        picture.height =
            std::max(picture.height, at[static_cast<size_t>(i)].second + image->GetHeight());
    }
    // Filled before drawing, so places no image covers, such as below a shorter frame, keep the
    // default SRgba. Drawing needs the final width, as it fixes where each row starts.
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, SRgba{});
    const EPixelFormat format = TextureFormat(library.Is32Bit(), kind);
    std::vector<SRgba> row;
    for (int32_t i = 0; i < object->GetImageCount(); ++i) {
        const GfxBrin::CImage* image = object->GetImageAt(i);
        if (!image) {
            continue;
        }
        // Plain copies: a lambda cannot capture structured bindings in every compiler.
        const int32_t left = at[static_cast<size_t>(i)].first;
        const int32_t top = at[static_cast<size_t>(i)].second;
        // Every row fits without clipping, since the first pass enlarged the picture to hold each
        // image that passes the texture test.
        ForEachDecodedRow(library, format, *image, row,
                          [&](int32_t y, const std::vector<SRgba>& pixels) {
                              std::copy(pixels.begin(), pixels.end(),
                                        picture.pixels.begin() +
                                            static_cast<ptrdiff_t>(top + y) * picture.width + left);
                          });
    }
    return picture;
}

// Lays out three panels of one size: before, after and the difference. Both inputs are aligned at
// their top-left corner, and the smaller one is extended to the larger size.
SRgbaPicture ComposeDiffPicture(const SRgbaPicture& before, const SRgbaPicture& after) {
    constexpr int32_t kGap = 4;
    constexpr int32_t kCell = 8;
    // At least 1 x 1, so two empty pictures still give a valid result.
    const int32_t width = std::max({before.width, after.width, 1});
    const int32_t height = std::max({before.height, after.height, 1});
    // Past the edge a picture reads as the default SRgba. Where only one picture has a pixel, the
    // two count as different unless that pixel equals the default.
    const auto at = [](const SRgbaPicture& picture, int32_t x, int32_t y) {
        return x < picture.width && y < picture.height
                   ? picture.pixels[static_cast<size_t>(y) * picture.width + x]
                   : SRgba{};
    };
    const auto overChecker = [](SRgba pixel, int32_t x, int32_t y) {
        // Squares of 8 pixels alternate between white and light grey: x 0 to 7 in the top row has
        // 255, x 8 to 15 has 204.
        const int back = ((x / kCell + y / kCell) % 2) != 0 ? 204 : 255;
        const auto mix = [&](uint8_t channel) {
            // Blends by alpha in int, so the products do not overflow a byte. Channel 200 with
            // alpha 128 over 255 gives (25600 + 32385) / 255 = 227.
            return static_cast<uint8_t>((channel * pixel.a + back * (255 - pixel.a)) / 255);
        };
        return SRgba{mix(pixel.r), mix(pixel.g), mix(pixel.b), 255};
    };
    SRgbaPicture difference;
    difference.width = width;
    difference.height = height;
    difference.pixels.resize(static_cast<size_t>(width) * height);
    // Both panels start as copies of the still blank difference, which gives them their size.
    SRgbaPicture panels[2] = {difference, difference};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const SRgba old = at(before, x, y);
            const SRgba now = at(after, x, y);
            const size_t i = static_cast<size_t>(y) * width + x;
            panels[0].pixels[i] = overChecker(old, x, y);
            panels[1].pixels[i] = overChecker(now, x, y);
            const SRgba shown = panels[1].pixels[i];
            // The raw pixels are compared, alpha included, not the blended ones. Two fully
            // transparent pixels with different colours look alike in the first two panels and are
            // still marked. Equal pixels are squeezed into 96 to 181, a pale version of the new
            // picture against which the magenta stands out.
            difference.pixels[i] = old == now ? SRgba{static_cast<uint8_t>(shown.r / 3 + 96),
                                                      static_cast<uint8_t>(shown.g / 3 + 96),
                                                      static_cast<uint8_t>(shown.b / 3 + 96), 255}
                                              : SRgba{255, 0, 255, 255};
        }
    }
    SRgbaPicture result;
    // Three panels and two gaps: a width of 100 gives 308, with the panels starting at 0, 104 and
    // 208.
    result.width = 3 * width + 2 * kGap;
    result.height = height;
    // Dark grey everywhere first; the panels then cover all but the gaps, which remain as
    // dividers.
    result.pixels.assign(static_cast<size_t>(result.width) * height, SRgba{64, 64, 64, 255});
    Blit(panels[0], result.pixels, result.width, 0, 0);
    Blit(panels[1], result.pixels, result.width, width + kGap, 0);
    Blit(difference, result.pixels, result.width, 2 * (width + kGap), 0);
    return result;
}

} // namespace EditorBrin
