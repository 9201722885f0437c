#pragma once

// The byte layout of a library file, in one place: a header, the object table, the texture
// table, then the object records and the texture records at the offsets the tables give.
// Every integer is a 32-bit little-endian word, assembled byte by byte. CGfxBuilder's Load and
// Save are the steps over these records; the tests take their offsets from here too.

#include "basic/CCharString.h"
#include "editor/LibraryConstants.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace Basic {
class CFileStream;
}
namespace Graphics {
class CCanvas;
}

namespace EditorBrin {

inline constexpr int32_t kLibraryWordSize = 4;
inline constexpr int32_t kTexturePixels = kTextureSize * kTextureSize;

/// Where the words of a header lie; -1 for a word the header lacks.
struct SHeaderLayout {
    int32_t objectCount;
    int32_t passwordBlock;
    int32_t largestHandle;
    int32_t textureCount;
    int32_t flag;
    int32_t size; ///< bytes before the object table
};

inline constexpr int32_t kMagicOffset = 0;
inline constexpr int32_t kVersionOffset = 4;
inline constexpr int32_t kPasswordBlockSize = 32;
static_assert(kPasswordBlockSize == kMaxPasswordLength + 1, "the block holds the terminator");

/// The layout of a header that starts with the magic word and version (a version of 2 and
/// above is read as 2; below 2 there is no password block, below 1 no flag word), or of a
/// version 0 file, which has neither.
constexpr SHeaderLayout HeaderLayoutOf(int32_t version, bool hasMagic) {
    if (!hasMagic) {
        return {0, -1, 4, 8, -1, 12};
    }
    if (version >= 2) {
        return {8, 12, 44, 48, 52, 56};
    }
    if (version == 1) {
        return {8, -1, 12, 16, 20, 24};
    }
    return {8, -1, 12, 16, -1, 20};
}

/// The layout Save writes.
inline constexpr SHeaderLayout kHeaderLayout = HeaderLayoutOf(kLibraryVersion, true);

/// The password block: plain, the password, its terminator and filler bytes; stored, its
/// eight words each XORed with kPasswordKey.
struct SPasswordBlock {
    char plain[kPasswordBlockSize] = {};

    /// Reads and decodes the stored block; false when it cannot be read whole.
    bool Read(Basic::CFileStream& stream);
    /// Writes the stored block into out (kPasswordBlockSize bytes).
    void Write(uint8_t* out) const;
    /// Whether plain holds a terminated password.
    bool IsTerminated() const;
    /// Replaces every byte after the first terminator by bytes drawn from seed (SplitMix64),
    /// so that equal libraries give equal files while the filler still varies between them.
    void FillAfterTerminator(uint64_t seed);
};

/// A 64-bit digest of a library's contents, the seed of its password block's filler. Each
/// 8-byte little-endian word w (the tail padded with zeros, the length mixed in after it)
/// turns the state s into rotl(s ^ w, 29) * 0x9E3779B97F4A7C15; Value ends with the SplitMix64
/// finaliser. Not a cryptographic hash: it only has to tell different contents apart.
class CContentDigest {
public:
    void Add(const void* data, size_t size);
    void AddWord(uint64_t word);
    uint64_t Value() const;

private:
    uint64_t state_ = 0xCBF29CE484222325ull;
};

/// The header of any version. It is read in two steps with the password checked between
/// them: a file opened with the wrong password is told as such, whatever follows the block.
struct SLibraryHeader {
    bool hasMagic = true;              ///< false: a version 0 file, whose first word is the count
    int32_t version = kLibraryVersion; ///< 0 for a file without the magic word
    int32_t objectCount = 0;
    SPasswordBlock password; ///< version 2 and above
    uint32_t largestHandle = 0;
    int32_t textureCount = 0;
    bool is32Bit = false; ///< the flag word is not 0 (version 1 and above)

    /// Reads the magic word, version and object count (or a version 0 file's object count)
    /// and, from version 2, the password block (decoded). False with reason when the file ends
    /// there or the block holds no terminated password.
    bool ReadStart(Basic::CFileStream& stream, Basic::CCharString& reason);
    /// Reads the rest: the largest handle, the texture count and, from version 1, the flag.
    bool ReadCounts(Basic::CFileStream& stream, Basic::CCharString& reason);
    bool HasPasswordBlock() const { return hasMagic && version >= 2; }
    SHeaderLayout Layout() const { return HeaderLayoutOf(version, hasMagic); }
    int32_t Size() const { return Layout().size; }
    /// Writes the header in its own layout into out (Size() bytes).
    void Write(uint8_t* out) const;
};

/// One entry of the object table.
struct SGfxObject {
    static constexpr int32_t kSize = 16;
    static constexpr int32_t kHandleOffset = 0;
    static constexpr int32_t kTypeOffset = 4;
    static constexpr int32_t kFlagsOffset = 8;
    static constexpr int32_t kRecordOffset = 12;

    int32_t handle = -1;
    uint8_t type = 0; ///< the type code: the low 8 bits of the stored word
    uint32_t flags = 0;
    int32_t offset = 0; ///< absolute file position of the object's record

    bool Read(Basic::CFileStream& stream);
    void Write(uint8_t* out) const;
};

/// One entry of the texture table.
struct STextureObject {
    static constexpr int32_t kSize = 8;
    static constexpr int32_t kIndexOffset = 0;
    static constexpr int32_t kRecordOffset = 4;

    int32_t index = 0;  ///< written as the texture's position; the reader keeps table order
    int32_t offset = 0; ///< absolute file position of the texture record

    bool Read(Basic::CFileStream& stream);
    void Write(uint8_t* out) const;
};

/// Both tables, which follow the header.
struct SLibraryTables {
    std::vector<SGfxObject> objects;
    std::vector<STextureObject> textures;

    /// Bytes of the tables for these counts.
    static int64_t SizeOf(int64_t objectCount, int64_t textureCount) {
        return SGfxObject::kSize * objectCount + STextureObject::kSize * textureCount;
    }
    int64_t Size() const {
        return SizeOf(static_cast<int64_t>(objects.size()), static_cast<int64_t>(textures.size()));
    }
    /// Reads as many entries as objects and textures hold (the caller sized them after
    /// checking that they fit in the file); false with reason when the file ends first.
    bool Read(Basic::CFileStream& stream, Basic::CCharString& reason);
    /// Writes the tables into out (Size() bytes).
    void Write(uint8_t* out) const;
};

/// A texture record: the canvas record of a 256 x 256 texture of the library's depth, its
/// pixels scrambled. Each stored word is the plain word XORed with the previous stored word;
/// the first is XORed with the seed of the depth.
struct STextureRecord {
    static constexpr int32_t kHeaderSize = 20; ///< width, height, bitsPerPixel, pitch, size
    static constexpr int32_t kPitchOffset = 12;
    static constexpr int32_t kSizeOffset = 16;

    bool is32Bit = false;

    int32_t Depth() const { return is32Bit ? 32 : 16; }
    int64_t Size() const { return kHeaderSize + int64_t{kTexturePixels} * (Depth() / 8); }
    /// Whether texture can be stored: a 256 x 256 canvas of this depth with pixels.
    bool Fits(const Graphics::CCanvas& texture) const;
    /// Makes texture a 256 x 256 canvas of this depth; false when it cannot be allocated.
    bool Create(Graphics::CCanvas& texture) const;
    /// Reads the record at the stream's position into texture, made by Create (nothing is
    /// allocated here), and unscrambles it. False when the record does not describe such a
    /// texture or its pixels cannot all be read.
    bool Read(Basic::CFileStream& stream, Graphics::CCanvas& texture) const;
    /// Writes texture (which Fits) scrambled, by way of scratch (made by Create, reused
    /// from texture to texture).
    bool Write(Basic::CFileStream& stream, const Graphics::CCanvas& texture,
               Graphics::CCanvas& scratch) const;
    /// The bytes Write would write, without a stream: the record's header goes into header
    /// (kHeaderSize bytes), the scrambled pixels into scratch. False when either does not Fit.
    bool Encode(const Graphics::CCanvas& texture, Graphics::CCanvas& scratch,
                uint8_t* header) const;
    /// The whole record, header and scrambled pixels, into out (Size() bytes). False when
    /// texture does not Fit.
    bool EncodeInto(const Graphics::CCanvas& texture, uint8_t* out) const;
};

/// How ReadTextureRecords ended.
struct STextureReadEnd {
    size_t failed = 0;     ///< the first texture that could not be read; the count when none
    bool noMemory = false; ///< that texture's canvas could not be allocated
};

/// Reads the texture records at positions (absolute offsets in file, each checked by the
/// caller to lie inside it) into new canvases, unscrambled, each record in one read of its
/// header and one of its pixels straight into its canvas, on up to threads workers (0: one
/// per hardware thread; few textures stay on the calling thread). The stream's position is
/// neither used nor moved. On a failure textures is left empty.
STextureReadEnd ReadTextureRecords(std::FILE* file, const std::vector<int64_t>& positions,
                                   bool is32Bit,
                                   std::vector<std::unique_ptr<Graphics::CCanvas>>& textures,
                                   int threads = 0);

/// Hands on one whole texture record (STextureRecord::Size() bytes); false stops the writing.
using FWriteRecord = std::function<bool(const uint8_t* data, size_t size)>;

/// Scrambles the textures (each must Fit) on up to threads workers and hands their records to
/// write one after another in their order, on the calling thread, as they become ready; a few
/// records per worker are held at a time. False when a texture does not Fit, memory runs out
/// or write refused; nothing is handed on after that.
bool WriteTextureRecords(const std::vector<const Graphics::CCanvas*>& textures, bool is32Bit,
                         const FWriteRecord& write, int threads = 0);

/// Scrambles the kTexturePixels words of plain into stored (words of 4 bytes when is32Bit,
/// else 2, little-endian as in the file).
void ScrambleTexture(const uint8_t* plain, uint8_t* stored, bool is32Bit);
/// The inverse of ScrambleTexture, in place.
void UnscrambleTexture(uint8_t* pixels, bool is32Bit);

} // namespace EditorBrin
