/*
 * Turns the header, password block, entry tables and texture records of a library file into memory
 * and back, and computes a content digest. Words are put together byte by byte in little-endian
 * order, so the file form does not depend on the host. Reading follows the stream: ReadStart, then
 * ReadCounts, then the two tables, whose vectors must already have their sizes. Writers of the
 * header and tables fill a buffer supplied by the caller. Texture pixels are stored as a chain of
 * XORed words, which ScrambleTexture builds and UnscrambleTexture undoes.
 */
#include "editor/LibraryFormat.h"

#include "basic/CFileStream.h"
#include "graphics/CCanvas.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace EditorBrin {

using Basic::CCharString;
using Basic::CFileStream;
using Graphics::CCanvas;

namespace {

// The casts come before the shifts so that a top byte of 0x80 or more does not land in the sign
// bit of an int. Bytes 01 02 00 00 give 0x0201, which is 513. The input needs no alignment.
uint32_t GetWord(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void PutWord(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

/// Reads one word; false at the end of the file.
bool ReadWord(CFileStream& stream, int32_t& value) {
    uint8_t b[kLibraryWordSize];
    // On a short read value keeps what it had, so callers must look at the result before using it.
    if (!stream.Read(b, sizeof b)) {
        return false;
    }
    value = static_cast<int32_t>(GetWord(b));
    return true;
}

const char* const kCutShort = "the file ends inside its header";

/// A little-endian pixel word of wordBytes (2 or 4) bytes.
uint32_t LoadPixelWord(const uint8_t* in, int wordBytes) {
    uint32_t word = 0;
    for (int b = 0; b < wordBytes; ++b) {
        word |= static_cast<uint32_t>(in[b]) << (8 * b);
    }
    return word;
}

// Bits above wordBytes are dropped, so a 16-bit pixel may be passed in a wider word.
void StorePixelWord(uint8_t* out, uint32_t word, int wordBytes) {
    for (int b = 0; b < wordBytes; ++b) {
        out[b] = static_cast<uint8_t>(word >> (8 * b));
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Password block

bool SPasswordBlock::Read(CFileStream& stream) {
    // The block is read into a local buffer first, so a short read leaves plain unchanged.
    uint8_t stored[kPasswordBlockSize];
    if (!stream.Read(stored, sizeof stored)) {
        return false;
    }
    for (int32_t i = 0; i < kPasswordBlockSize; i += kLibraryWordSize) {
        uint8_t word[kLibraryWordSize];
        // XOR with the same key undoes itself, which is why Write repeats this step to get the
        // stored form back.
        PutWord(word, GetWord(stored + i) ^ kPasswordKey);
        std::memcpy(plain + i, word, sizeof word);
    }
    return true;
}

void SPasswordBlock::Write(uint8_t* out) const {
    for (int32_t i = 0; i < kPasswordBlockSize; i += kLibraryWordSize) {
        uint8_t word[kLibraryWordSize];
        std::memcpy(word, plain + i, sizeof word);
        PutWord(out + i, GetWord(word) ^ kPasswordKey);
    }
}

// Searches no further than the array, so it can be asked before plain is handled as a C string.
bool SPasswordBlock::IsTerminated() const {
    return std::memchr(plain, 0, sizeof plain) != nullptr;
}

namespace {

/// The SplitMix64 finaliser: every bit of the result depends on every bit of z.
uint64_t MixBits(uint64_t z) {
    // Zero maps to zero, and different inputs give different results, since each xor-shift and
    // each multiplication by an odd number can be undone.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

} // namespace

// Keeps the text and its zero byte and overwrites the rest with bytes that depend only on the seed
// and the text length. With a length of 5, filling starts at index 6. When plain has no zero byte,
// length equals the array size and the loop does not run.
void SPasswordBlock::FillAfterTerminator(uint64_t seed) {
    const size_t length = strnlen(plain, sizeof plain);
    uint64_t bits = 0;
    for (size_t i = length + 1, drawn = 0; i < sizeof plain; ++i, ++drawn) {
        // Each mixed 64-bit value supplies eight bytes, lowest first, so a new one is drawn at
        // bytes 0, 8, 16 and so on of the filled part.
        if (drawn % 8 == 0) {
            seed += kGoldenGamma;
            bits = MixBits(seed);
        }
        plain[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
}

// ---------------------------------------------------------------------------------------
// Content digest

void CContentDigest::AddWord(uint64_t word) {
    // A multiplication carries changes only towards higher bits; the rotation brings high bits
    // down so that later words spread them too. The result depends on the order of the words.
    state_ = std::rotl(state_ ^ word, 29) * kGoldenGamma;
}

void CContentDigest::Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        AddWord(static_cast<uint64_t>(GetWord(bytes + i)) |
                static_cast<uint64_t>(GetWord(bytes + i + 4)) << 32);
    }
    // The bytes left over form one last word padded with zeros, which is added even when there are
    // none. For 11 bytes the digest takes one full word, a tail of three bytes and then the size.
    uint64_t tail = 0;
    for (size_t b = 0; i + b < size; ++b) {
        tail |= static_cast<uint64_t>(bytes[i + b]) << (8 * b);
    }
    AddWord(tail);
    // The size separates data that differs only in trailing zeros: the bytes 1 and 1 0 have the
    // same tail but sizes 1 and 2. It also means that splitting data over two Add calls gives
    // another digest than one call.
    AddWord(size);
}

// The final mixing works on a copy of the state, so more data can be added after asking for the
// value.
uint64_t CContentDigest::Value() const {
    return MixBits(state_);
}

// ---------------------------------------------------------------------------------------
// Header

bool SLibraryHeader::ReadStart(CFileStream& stream, CCharString& reason) {
    int32_t first = 0;
    if (!ReadWord(stream, first)) {
        reason = stream.GetSize() == 0 ? "the file is empty" : "the file is too short";
        return false;
    }
    hasMagic = first == kLibraryMagic;
    if (!hasMagic) {
        version = 0; // no magic: the first word is the object count
        objectCount = first;
        return true;
    }
    // These reads must stay in file order, and the first failure stops the chain. HasPasswordBlock
    // is asked only once version has been filled in.
    if (!ReadWord(stream, version) || !ReadWord(stream, objectCount) ||
        (HasPasswordBlock() && !password.Read(stream))) {
        reason = kCutShort;
        return false;
    }
    // The check works on the decoded text, so it has to follow password.Read.
    if (HasPasswordBlock() && !password.IsTerminated()) {
        reason = "its password block is damaged";
        return false;
    }
    return true;
}

// Continues where ReadStart stopped in the stream and relies on the fields it set to choose the
// layout. The members are assigned only after all the words have been read, so a failure leaves
// them as they were.
bool SLibraryHeader::ReadCounts(CFileStream& stream, CCharString& reason) {
    int32_t largest = 0;
    int32_t flag = 0;
    // A negative offset marks a layout without a depth flag; no word is read for it then, and
    // is32Bit becomes false.
    const bool hasFlag = Layout().flag >= 0;
    if (!ReadWord(stream, largest) || !ReadWord(stream, textureCount) ||
        (hasFlag && !ReadWord(stream, flag))) {
        reason = kCutShort;
        return false;
    }
    largestHandle = static_cast<uint32_t>(largest);
    is32Bit = hasFlag && flag != 0;
    return true;
}

// Places each word at its layout offset instead of appending, so the order of the calls here is
// free. out must have room for the whole header. The fields that select the layout have to be set
// before the call.
void SLibraryHeader::Write(uint8_t* out) const {
    const SHeaderLayout layout = Layout();
    if (hasMagic) {
        PutWord(out + kMagicOffset, static_cast<uint32_t>(kLibraryMagic));
        PutWord(out + kVersionOffset, static_cast<uint32_t>(version));
    }
    if (layout.flag >= 0) {
        PutWord(out + layout.flag, is32Bit ? 1 : 0);
    }
    PutWord(out + layout.objectCount, static_cast<uint32_t>(objectCount));
    if (HasPasswordBlock()) {
        password.Write(out + layout.passwordBlock);
    }
    PutWord(out + layout.largestHandle, largestHandle);
    PutWord(out + layout.textureCount, static_cast<uint32_t>(textureCount));
}

// ---------------------------------------------------------------------------------------
// Tables

bool SGfxObject::Read(CFileStream& stream) {
    int32_t code = 0;
    int32_t bits = 0;
    // Fields are filled as the words arrive, so a failed read can leave handle already replaced.
    if (!ReadWord(stream, handle) || !ReadWord(stream, code) || !ReadWord(stream, bits) ||
        !ReadWord(stream, offset)) {
        return false;
    }
    type = static_cast<uint8_t>(code); // only the low 8 bits carry the code
    flags = static_cast<uint32_t>(bits);
    return true;
}

void SGfxObject::Write(uint8_t* out) const {
    PutWord(out + kHandleOffset, static_cast<uint32_t>(handle));
    // The type takes a full word with its upper 24 bits zero: a word read as 0x103 is written back
    // as 3.
    PutWord(out + kTypeOffset, type);
    PutWord(out + kFlagsOffset, flags);
    PutWord(out + kRecordOffset, static_cast<uint32_t>(offset));
}

bool STextureObject::Read(CFileStream& stream) {
    return ReadWord(stream, index) && ReadWord(stream, offset);
}

void STextureObject::Write(uint8_t* out) const {
    PutWord(out + kIndexOffset, static_cast<uint32_t>(index));
    PutWord(out + kRecordOffset, static_cast<uint32_t>(offset));
}

// Reads as many entries as the vectors already hold, all objects before the first texture, and
// stops at the first entry that fails. Empty vectors read nothing and succeed.
bool SLibraryTables::Read(CFileStream& stream, CCharString& reason) {
    const bool read =
        std::all_of(objects.begin(), objects.end(), [&](auto& e) { return e.Read(stream); }) &&
        std::all_of(textures.begin(), textures.end(), [&](auto& e) { return e.Read(stream); });
    if (!read) {
        reason = kCutShort;
    }
    return read;
}

// The texture entries follow the last object directly, so out needs the object count times
// SGfxObject::kSize plus the texture count times STextureObject::kSize.
void SLibraryTables::Write(uint8_t* out) const {
    for (const SGfxObject& entry : objects) {
        entry.Write(out);
        out += SGfxObject::kSize;
    }
    for (const STextureObject& entry : textures) {
        entry.Write(out);
        out += STextureObject::kSize;
    }
}

// ---------------------------------------------------------------------------------------
// Texture records

bool STextureRecord::Fits(const CCanvas& texture) const {
    // The scrambling passes take their length from constants and not from the canvas, so a canvas
    // of another size or depth must be refused before its pixels reach them.
    return texture.GetWidth() == kTextureSize && texture.GetHeight() == kTextureSize &&
           texture.GetBitsPerPixel() == Depth() && texture.GetPixels() != nullptr;
}

bool STextureRecord::Create(CCanvas& texture) const {
    return texture.Create(kTextureSize, kTextureSize, Depth());
}

// The canvas must already have the record's size and depth, as Create gives it. Its pixels arrive
// scrambled from the stream and are decoded in place.
bool STextureRecord::Read(CFileStream& stream, CCanvas& texture) const {
    if (!Fits(texture) || !texture.Read(stream)) {
        return false;
    }
    UnscrambleTexture(texture.Lock(), is32Bit);
    texture.Unlock();
    return true;
}

// The scrambled copy goes to scratch, so texture stays plain. Encode has to run first because it
// fills both the header and the pixels that the two writes send out.
bool STextureRecord::Write(CFileStream& stream, const CCanvas& texture, CCanvas& scratch) const {
    uint8_t header[kHeaderSize];
    return Encode(texture, scratch, header) && stream.Write(header, sizeof header) &&
           stream.Write(scratch.GetPixels(), static_cast<size_t>(scratch.GetSize()));
}

bool STextureRecord::Encode(const CCanvas& texture, CCanvas& scratch, uint8_t* header) const {
    if (!Fits(texture) || !Fits(scratch)) {
        return false;
    }
    ScrambleTexture(texture.GetPixels(), scratch.Lock(), is32Bit);
    scratch.Unlock();
    // The canvas record's header, word for word as CCanvas::Write puts it.
    PutWord(header, static_cast<uint32_t>(scratch.GetWidth()));
    PutWord(header + 4, static_cast<uint32_t>(scratch.GetHeight()));
    PutWord(header + 8, static_cast<uint32_t>(scratch.GetBitsPerPixel()));
    PutWord(header + kPitchOffset, static_cast<uint32_t>(scratch.GetPitch()));
    PutWord(header + kSizeOffset, static_cast<uint32_t>(scratch.GetSize()));
    return true;
}

// Builds the whole record in memory without a scratch canvas. out needs kHeaderSize bytes plus the
// pixel bytes, and nothing is written to it when the texture does not fit.
bool STextureRecord::EncodeInto(const CCanvas& texture, uint8_t* out) const {
    if (!Fits(texture)) {
        return false;
    }
    // The canvas record's header, word for word as CCanvas::Write puts it.
    PutWord(out, static_cast<uint32_t>(texture.GetWidth()));
    PutWord(out + 4, static_cast<uint32_t>(texture.GetHeight()));
    PutWord(out + 8, static_cast<uint32_t>(texture.GetBitsPerPixel()));
    PutWord(out + kPitchOffset, static_cast<uint32_t>(texture.GetPitch()));
    PutWord(out + kSizeOffset, static_cast<uint32_t>(texture.GetSize()));
    ScrambleTexture(texture.GetPixels(), out + kHeaderSize, is32Bit);
    return true;
}

// ---------------------------------------------------------------------------------------
// Scrambling

/// Each stored word is the plain word XORed with the previous stored word (the seed for the
/// first); words are little-endian in the pixel array as in the file. The pass works on
/// 64-bit groups of four 16-bit or two 32-bit words: a prefix XOR inside the group, then the
/// last stored word of the group before, spread over every lane.
void ScrambleTexture(const uint8_t* plain, uint8_t* stored, bool is32Bit) {
    const int32_t bytes = kTexturePixels * (is32Bit ? 4 : 2);
    if constexpr (std::endian::native == std::endian::little) {
        const int lane = is32Bit ? 32 : 16;
        const uint64_t spread = is32Bit ? 0x0000000100000001ull : 0x0001000100010001ull;
        // Multiplying by spread copies one word into every lane: 0x1234 becomes
        // 0x1234123412341234. The loop handles whole groups, so the byte count must be a multiple
        // of 8.
        uint64_t carry = (is32Bit ? uint64_t{kTextureSeed32} : uint64_t{kTextureSeed16}) * spread;
        for (int32_t i = 0; i < bytes; i += 8) {
            uint64_t group;
            std::memcpy(&group, plain + i, 8);
            // For 16-bit words a, b, c, d from the lowest lane up, this shift gives a, a^b, b^c,
            // c^d, and the shift by 32 completes a, a^b, a^b^c, a^b^c^d. Words 1, 2, 3, 4 thus
            // become 1, 3, 0, 4 before the carry is applied. Two 32-bit words need only the first
            // shift.
            group ^= group << lane;
            if (!is32Bit) {
                group ^= group << 32;
            }
            group ^= carry;
            std::memcpy(stored + i, &group, 8);
            // The top lane holds the last stored word of the group, which the next group continues
            // from.
            carry = (group >> (64 - lane)) * spread;
        }
        return;
    }
    const int wordBytes = is32Bit ? 4 : 2;
    // prev is both the running XOR and the word just stored, so one variable carries the chain.
    uint32_t prev = is32Bit ? kTextureSeed32 : kTextureSeed16;
    for (int32_t i = 0; i < bytes; i += wordBytes) {
        prev ^= LoadPixelWord(plain + i, wordBytes);
        StorePixelWord(stored + i, prev, wordBytes);
    }
}

/// The inverse of ScrambleTexture, in place: plain[i] = stored[i] XOR stored[i - 1]. No word
/// depends on another's result, so the pass runs on 16-byte vectors where there are any (each
/// vector XORed with itself moved up one word, the last word of the vector before filling the
/// gap), else on independent 64-bit groups.
void UnscrambleTexture(uint8_t* pixels, bool is32Bit) {
    const int32_t bytes = kTexturePixels * (is32Bit ? 4 : 2);
#if defined(__SSE2__) || defined(_M_X64)
    {
        // Only the top word of previous is ever used, so the seed is moved there: 12 bytes up for
        // a 32-bit word, 14 for a 16-bit one. The byte count must be a multiple of 16 for this
        // loop.
        __m128i previous =
            is32Bit ? _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(kTextureSeed32)), 12)
                    : _mm_slli_si128(_mm_cvtsi32_si128(kTextureSeed16), 14);
        for (int32_t i = 0; i < bytes; i += 16) {
            auto* at = reinterpret_cast<__m128i*>(pixels + i);
            const __m128i stored = _mm_loadu_si128(at);
            // With 32-bit words s0 to s3 and p3 as the last word of the vector before, this gives
            // p3, s0, s1, s2, the left neighbour of each word.
            const __m128i before =
                is32Bit ? _mm_or_si128(_mm_slli_si128(stored, 4), _mm_srli_si128(previous, 12))
                        : _mm_or_si128(_mm_slli_si128(stored, 2), _mm_srli_si128(previous, 14));
            _mm_storeu_si128(at, _mm_xor_si128(stored, before));
            // The next vector needs the stored words, not the decoded ones, which have just
            // replaced them in memory.
            previous = stored;
        }
        return;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        const int lane = is32Bit ? 32 : 16;
        uint64_t previous =
            is32Bit ? uint64_t{kTextureSeed32} << 32 : uint64_t{kTextureSeed16} << 48;
        for (int32_t i = 0; i < bytes; i += 8) {
            uint64_t group;
            std::memcpy(&group, pixels + i, 8);
            // Moving the group up by one lane frees the lowest lane, and the top word of the
            // previous stored group fills it. For the first group that word is the seed.
            const uint64_t plain = group ^ (group << lane | previous >> (64 - lane));
            std::memcpy(pixels + i, &plain, 8);
            previous = group;
        }
        return;
    }
    const int wordBytes = is32Bit ? 4 : 2;
    uint32_t prev = is32Bit ? kTextureSeed32 : kTextureSeed16;
    for (int32_t i = 0; i < bytes; i += wordBytes) {
        // The stored word is kept before its place is overwritten, because the next word is
        // decoded with it.
        const uint32_t word = LoadPixelWord(pixels + i, wordBytes);
        StorePixelWord(pixels + i, word ^ prev, wordBytes);
        prev = word;
    }
}

} // namespace EditorBrin
