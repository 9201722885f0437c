#include "editor/CGfxBuilder.h"

#include "basic/CFileStream.h"
#include "basic/CSafeFileWriter.h"
#include "editor/AProgressSink.h"
#include "editor/LibraryConstants.h"
#include "gfx/CImage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace EditorBrin {

using Basic::CCharString;
using Basic::CFileStream;
using Graphics::CCanvas;

namespace {

constexpr int32_t kTextureSize = 256;
constexpr int32_t kTexturePixels = kTextureSize * kTextureSize;
constexpr int64_t kHeaderSize = 56;         ///< magic .. 32-bit flag of a version 2 file
constexpr int64_t kObjectEntrySize = 16;    ///< handle, type, flags, offset
constexpr int64_t kTextureEntrySize = 8;    ///< index, offset
constexpr int64_t kCanvasRecordHeader = 20; ///< width, height, bitsPerPixel, pitch, size
constexpr int kPasswordBlockSize = 32;

std::mutex& DefaultPasswordMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& DefaultPassword() {
    static std::string password = kDefaultPackagePassword;
    return password;
}

uint32_t GetWord(const unsigned char* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
           static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

void PutWord(unsigned char* out, uint32_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
    out[2] = static_cast<unsigned char>(value >> 16);
    out[3] = static_cast<unsigned char>(value >> 24);
}

/// The password block as stored: the eight little-endian words of plain XORed with the key.
void CodePasswordBlock(const unsigned char* in, unsigned char* out) {
    for (int i = 0; i < kPasswordBlockSize; i += 4) {
        PutWord(out + i, GetWord(in + i) ^ kPasswordKey);
    }
}

/// A little-endian pixel word of wordBytes (2 or 4) bytes.
uint32_t LoadPixelWord(const uint8_t* in, int wordBytes) {
    uint32_t word = 0;
    for (int b = 0; b < wordBytes; ++b) {
        word |= static_cast<uint32_t>(in[b]) << (8 * b);
    }
    return word;
}

void StorePixelWord(uint8_t* out, uint32_t word, int wordBytes) {
    for (int b = 0; b < wordBytes; ++b) {
        out[b] = static_cast<uint8_t>(word >> (8 * b));
    }
}

/// Each stored word is the plain word XORed with the previous stored word (the seed for the
/// first); words are little-endian in the pixel array as in the file. The pass works on
/// 64-bit groups of four 16-bit or two 32-bit words: a prefix XOR inside the group, then the
/// last stored word of the group before, spread over every lane.
void ScrambleTexture(const uint8_t* plain, uint8_t* stored, bool is32Bit) {
    const int32_t bytes = kTexturePixels * (is32Bit ? 4 : 2);
    if constexpr (std::endian::native == std::endian::little) {
        const int lane = is32Bit ? 32 : 16;
        const uint64_t spread = is32Bit ? 0x0000000100000001ull : 0x0001000100010001ull;
        uint64_t carry = (is32Bit ? uint64_t{kTextureSeed32} : uint64_t{kTextureSeed16}) * spread;
        for (int32_t i = 0; i < bytes; i += 8) {
            uint64_t group;
            std::memcpy(&group, plain + i, 8);
            group ^= group << lane;
            if (!is32Bit) {
                group ^= group << 32;
            }
            group ^= carry;
            std::memcpy(stored + i, &group, 8);
            carry = (group >> (64 - lane)) * spread;
        }
        return;
    }
    const int wordBytes = is32Bit ? 4 : 2;
    uint32_t prev = is32Bit ? kTextureSeed32 : kTextureSeed16;
    for (int32_t i = 0; i < bytes; i += wordBytes) {
        prev ^= LoadPixelWord(plain + i, wordBytes);
        StorePixelWord(stored + i, prev, wordBytes);
    }
}

/// The inverse of ScrambleTexture, in place: plain[i] = stored[i] XOR stored[i - 1], one pass
/// of independent 64-bit groups.
void UnscrambleTexture(uint8_t* pixels, bool is32Bit) {
    const int32_t bytes = kTexturePixels * (is32Bit ? 4 : 2);
    if constexpr (std::endian::native == std::endian::little) {
        const int lane = is32Bit ? 32 : 16;
        uint64_t previous =
            is32Bit ? uint64_t{kTextureSeed32} << 32 : uint64_t{kTextureSeed16} << 48;
        for (int32_t i = 0; i < bytes; i += 8) {
            uint64_t group;
            std::memcpy(&group, pixels + i, 8);
            const uint64_t plain = group ^ (group << lane | previous >> (64 - lane));
            std::memcpy(pixels + i, &plain, 8);
            previous = group;
        }
        return;
    }
    const int wordBytes = is32Bit ? 4 : 2;
    uint32_t prev = is32Bit ? kTextureSeed32 : kTextureSeed16;
    for (int32_t i = 0; i < bytes; i += wordBytes) {
        const uint32_t word = LoadPixelWord(pixels + i, wordBytes);
        StorePixelWord(pixels + i, word ^ prev, wordBytes);
        prev = word;
    }
}

int32_t TextureDepth(bool is32Bit) {
    return is32Bit ? 32 : 16;
}

bool IsLibraryTexture(const CCanvas& texture, bool is32Bit) {
    return texture.GetWidth() == kTextureSize && texture.GetHeight() == kTextureSize &&
           texture.GetBitsPerPixel() == TextureDepth(is32Bit) && texture.GetPixels() != nullptr;
}

CCharString Number(int64_t value) {
    return CCharString(std::to_string(value));
}

CCharString HandleText(int32_t handle) {
    return Number(static_cast<uint32_t>(handle));
}

struct SObjectEntry {
    int32_t handle = -1;
    uint8_t type = 0;
    uint32_t flags = 0;
    int32_t offset = 0;
};

/// Reads one word of the file's header or tables; false at the end of the file.
bool ReadWord(CFileStream& stream, int32_t& value) {
    unsigned char b[4];
    if (!stream.Read(b, 4)) {
        return false;
    }
    value = static_cast<int32_t>(GetWord(b));
    return true;
}

} // namespace

CGfxBuilder::CGfxBuilder() = default;
CGfxBuilder::~CGfxBuilder() = default;

// ---------------------------------------------------------------------------------------
// Objects and textures

GfxBrin::AGfxObject* CGfxBuilder::FindObject(int32_t handle) const {
    if (handle == -1) {
        return nullptr;
    }
    for (const auto& object : objects_) {
        if (object->GetHandle() == handle) {
            return object.get();
        }
    }
    return nullptr;
}

void CGfxBuilder::AddObject(std::unique_ptr<GfxBrin::AGfxObject> object) {
    if (!object) {
        return;
    }
    if (!listed_.insert(object.get()).second) {
        (void)object.release(); // already owned by the list: must not be destroyed twice
        return;
    }
    objects_.push_back(std::move(object));
}

void CGfxBuilder::RemoveObject(int32_t handle) {
    const auto found = std::find_if(objects_.begin(), objects_.end(),
                                    [handle](const auto& o) { return o->GetHandle() == handle; });
    if (found != objects_.end()) {
        listed_.erase(found->get());
        objects_.erase(found);
    }
}

void CGfxBuilder::GetHandles(std::vector<int32_t>& handles) const {
    for (const auto& object : objects_) {
        handles.push_back(object->GetHandle());
    }
}

void CGfxBuilder::MarkAllImagesUnplaced() {
    for (const auto& object : objects_) {
        for (int32_t i = 0; i < object->GetImageCount(); ++i) {
            if (GfxBrin::CImage* image = object->GetImageAt(i)) {
                image->SetTextureHandle(-1);
            }
        }
    }
}

CCanvas* CGfxBuilder::GetTexture(int32_t index) const {
    if (index < 0 || index >= GetTextureCount()) {
        return nullptr;
    }
    return textures_[static_cast<size_t>(index)].get();
}

void CGfxBuilder::SetTextures(std::vector<std::unique_ptr<CCanvas>> textures) {
    textures_ = std::move(textures);
}

bool CGfxBuilder::Set32Bit() {
    if (!textures_.empty()) {
        return false;
    }
    is32Bit_ = true;
    return true;
}

void CGfxBuilder::SetPassword(const char* text) {
    std::memset(password_, 0, sizeof password_);
    if (text) {
        std::strncpy(password_, text, sizeof password_ - 1);
    }
}

const char* CGfxBuilder::GetDefaultPackagePassword() {
    std::lock_guard lock(DefaultPasswordMutex());
    return DefaultPassword().c_str();
}

void CGfxBuilder::SetDefaultPackagePassword(const char* text) {
    std::lock_guard lock(DefaultPasswordMutex());
    DefaultPassword() = std::string(text ? text : "").substr(0, sizeof password_ - 1);
}

// ---------------------------------------------------------------------------------------
// Load

SLoadResult CGfxBuilder::Load(const char* path, const char* password) {
    fileName_ = path ? path : "";
    objects_.clear();
    listed_.clear();
    textures_.clear();
    readRefused_ = false;
    fileStamp_ = {};

    SLoadResult result;
    const auto damaged = [&](const CCharString& why) {
        result.status = ELoadStatus::Damaged;
        result.reason = why;
        readRefused_ = true;
        return result;
    };

    errno = 0;
    // Opened without waiting: a FIFO at the path would block an ordinary open until a
    // writer came, and it is refused below anyway.
    const int fd = open(fileName_.GetText(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            result.status = ELoadStatus::NewFile;
            return result;
        }
        return damaged(CCharString("the file cannot be opened: ") + std::strerror(errno));
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return damaged("it is not a regular file");
    }
    fileStamp_ = Basic::StampOfDescriptor(fd);
    std::FILE* file =
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return damaged(CCharString("the file cannot be opened: ") + std::strerror(errno));
    }
    CFileStream stream(file);
    // The stream closes itself on every way out of this function.
    struct SCloser {
        CFileStream& stream;
        ~SCloser() { stream.Close(); }
    } closer{stream};
    // A library is binary: its first bytes are never a byte-order mark to skip.
    stream.Seek(0);
    const int64_t fileSize = stream.GetSize();
    const CCharString cutShort = "the file ends inside its header";

    int32_t first = 0;
    if (!ReadWord(stream, first)) {
        return damaged(fileSize == 0 ? "the file is empty" : "the file is too short");
    }
    int32_t version = 0;
    int32_t objectCount = 0;
    char storedPassword[kPasswordBlockSize] = {};
    bool passwordChanged = false;
    if (first == kLibraryMagic) {
        if (!ReadWord(stream, version) || !ReadWord(stream, objectCount)) {
            return damaged(cutShort);
        }
        if (version >= 2) {
            unsigned char block[kPasswordBlockSize];
            if (!stream.Read(block, sizeof block)) {
                return damaged(cutShort);
            }
            CodePasswordBlock(block, reinterpret_cast<unsigned char*>(storedPassword));
            if (std::memchr(storedPassword, 0, sizeof storedPassword) == nullptr) {
                return damaged("its password block is damaged");
            }
            result.version = version;
            if (std::strcmp(storedPassword, password ? password : "") != 0) {
                result.status = ELoadStatus::WrongPassword;
                readRefused_ = true;
                return result;
            }
        } else {
            std::strncpy(storedPassword, GetDefaultPackagePassword(), sizeof storedPassword - 1);
        }
        passwordChanged = true;
    } else {
        version = 0; // no magic: the first word is the object count
        objectCount = first;
    }
    result.version = version;

    int32_t largestHandle = 0;
    int32_t textureCount = 0;
    int32_t flag = 0;
    if (!ReadWord(stream, largestHandle) || !ReadWord(stream, textureCount) ||
        (version >= 1 && !ReadWord(stream, flag))) {
        return damaged(cutShort);
    }
    const bool is32Bit = version >= 1 && flag != 0;
    if (objectCount < 0 || textureCount < 0) {
        return damaged(CCharString("its object count ") + Number(objectCount) +
                       " or texture count " + Number(textureCount) + " is negative");
    }
    const int64_t tablesEnd =
        stream.Tell() + kObjectEntrySize * objectCount + kTextureEntrySize * textureCount;
    if (tablesEnd > fileSize) {
        return damaged(CCharString("its tables for ") + Number(objectCount) + " objects and " +
                       Number(textureCount) + " textures run past the end of the file");
    }
    const int64_t textureRecordSize =
        kCanvasRecordHeader + int64_t{kTexturePixels} * (TextureDepth(is32Bit) / 8);
    const int64_t recordBytes = fileSize - tablesEnd;
    if (textureRecordSize * textureCount > recordBytes) {
        return damaged(CCharString("its ") + Number(textureCount) +
                       " textures need more bytes than the file holds");
    }

    std::vector<SObjectEntry> entries(static_cast<size_t>(objectCount));
    for (SObjectEntry& entry : entries) {
        int32_t type = 0;
        int32_t flags = 0;
        if (!ReadWord(stream, entry.handle) || !ReadWord(stream, type) ||
            !ReadWord(stream, flags) || !ReadWord(stream, entry.offset)) {
            return damaged(cutShort);
        }
        entry.type = static_cast<uint8_t>(type); // only the low 8 bits carry the code
        entry.flags = static_cast<uint32_t>(flags);
    }
    std::vector<int32_t> textureOffsets(static_cast<size_t>(textureCount));
    for (int32_t& offset : textureOffsets) {
        int32_t index = 0;
        if (!ReadWord(stream, index) || !ReadWord(stream, offset)) {
            return damaged(cutShort);
        }
    }

    // Every record is stored once, so all of them together fit in the bytes after the
    // tables; counting what they take keeps memory bounded by the file's size even when
    // table entries point at the same record.
    int64_t consumed = 0;
    std::vector<std::pair<int64_t, int64_t>> spans; // [begin, end) of every record read
    spans.reserve(entries.size() + textureOffsets.size());
    std::vector<std::unique_ptr<GfxBrin::AGfxObject>> objects;
    objects.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const SObjectEntry& entry = entries[i];
        const CCharString which = CCharString("object ") + Number(static_cast<int64_t>(i)) +
                                  " (handle " + HandleText(entry.handle) + ")";
        auto object = GfxBrin::CreateGfxObject(entry.type);
        if (!object) {
            return damaged(which + " has the unknown type code " + Number(entry.type));
        }
        if (entry.offset < 0 || entry.offset >= fileSize || !stream.Seek(entry.offset)) {
            return damaged(which + " lies at offset " + Number(entry.offset) +
                           ", outside the file");
        }
        if (!object->Read(stream)) {
            return damaged(CCharString("the record of ") + which +
                           " is damaged or runs past the end of the file");
        }
        consumed += stream.Tell() - entry.offset;
        spans.emplace_back(entry.offset, stream.Tell());
        if (consumed > recordBytes) {
            return damaged(CCharString("the record of ") + which + " overlaps other records");
        }
        object->SetHandle(entry.handle);
        object->SetFlags(entry.flags);
        objects.push_back(std::move(object));
    }

    std::vector<std::unique_ptr<CCanvas>> textures;
    textures.reserve(textureOffsets.size());
    for (size_t i = 0; i < textureOffsets.size(); ++i) {
        const int32_t offset = textureOffsets[i];
        const CCharString which = CCharString("texture ") + Number(static_cast<int64_t>(i));
        if (offset < 0 || offset + textureRecordSize > fileSize || !stream.Seek(offset)) {
            return damaged(which + " at offset " + Number(offset) +
                           " runs past the end of the file");
        }
        consumed += textureRecordSize;
        spans.emplace_back(offset, offset + textureRecordSize);
        if (consumed > recordBytes) {
            return damaged(which + " overlaps other records");
        }
        auto texture = std::make_unique<CCanvas>();
        if (!texture->Create(kTextureSize, kTextureSize, TextureDepth(is32Bit))) {
            return damaged("there is not enough memory for its textures");
        }
        if (!texture->Read(stream)) {
            return damaged(which + " is not a 256 x 256 texture of " +
                           Number(TextureDepth(is32Bit)) + " bits per pixel");
        }
        UnscrambleTexture(texture->Lock(), is32Bit);
        texture->Unlock();
        textures.push_back(std::move(texture));
    }

    // The format has no padding: the records fill the bytes after the tables exactly, so
    // bytes no record uses mean a damaged header or tables (a zeroed header reads as an empty
    // version 0 library otherwise).
    std::sort(spans.begin(), spans.end());
    int64_t cursor = tablesEnd;
    int64_t unused = 0;
    for (const auto& [begin, end] : spans) {
        if (begin < cursor) {
            return damaged(begin < tablesEnd ? "a record lies inside its header or tables"
                                             : "its records overlap");
        }
        unused += begin - cursor;
        cursor = end;
    }
    unused += fileSize - cursor;
    if (unused > 0) {
        return damaged(Number(unused) + " of its bytes after the tables belong to no record " +
                       "(a library file has no padding)");
    }

    objects_ = std::move(objects);
    for (const auto& object : objects_) {
        listed_.insert(object.get());
    }
    textures_ = std::move(textures);
    is32Bit_ = is32Bit;
    if (passwordChanged) {
        SetPassword(storedPassword);
    }
    std::memset(storedPassword, 0, sizeof storedPassword);
    result.status = ELoadStatus::Opened;
    return result;
}

// ---------------------------------------------------------------------------------------
// Save

bool CGfxBuilder::SaveAs(const char* path, AProgressSink& progress, CCharString* reason) {
    const CCharString previousName = fileName_;
    const bool previousRefused = readRefused_;
    // The unread file stays guarded: only a new path lifts the refusal.
    if (!(fileName_ == CCharString(path))) {
        readRefused_ = false;
    }
    fileName_ = path;
    if (Save(progress, reason)) {
        return true;
    }
    fileName_ = previousName;
    readRefused_ = previousRefused;
    return false;
}

bool CGfxBuilder::Save(AProgressSink& progress, CCharString* reason) {
    const auto fail = [&](const CCharString& why) {
        if (reason) {
            *reason = why;
        }
        progress.SetPosition(0);
        return false;
    };
    if (!fileName_.HasText()) {
        return fail("the library has no file name");
    }
    if (readRefused_) {
        return fail(fileName_ + " could not be read (wrong password or damaged file); it is " +
                    "not overwritten");
    }
    const int32_t depth = TextureDepth(is32Bit_);
    for (size_t j = 0; j < textures_.size(); ++j) {
        if (!textures_[j] || !IsLibraryTexture(*textures_[j], is32Bit_)) {
            return fail(CCharString("texture ") + Number(static_cast<int64_t>(j)) +
                        " is not a 256 x 256 texture of " + Number(depth) + " bits per pixel");
        }
    }

    Basic::CSafeFileWriter writer;
    CCharString openReason;
    if (!writer.Open(fileName_.GetText(), &openReason)) {
        return fail(openReason);
    }
    CFileStream& stream = writer.GetStream();
    progress.SetMaximum(4);
    progress.SetPosition(0);
    const auto writeError = [&]() {
        return CCharString("cannot write ") + writer.GetTemporaryPath() +
               (errno != 0 ? CCharString(": ") + std::strerror(errno) : CCharString());
    };

    // Header: the largest handle is compared as unsigned, so -1 is the largest of all.
    uint32_t largestHandle = 0;
    for (const auto& object : objects_) {
        largestHandle = std::max(largestHandle, static_cast<uint32_t>(object->GetHandle()));
    }
    const auto objectCount = static_cast<int32_t>(objects_.size());
    const auto textureCount = static_cast<int32_t>(textures_.size());
    // Filler after the terminator makes the stored block differ from save to save.
    thread_local std::mt19937 random{std::random_device{}()};
    const size_t length = std::strlen(password_);
    for (size_t i = length + 1; i < sizeof password_; ++i) {
        password_[i] = static_cast<char>(random() & 0xFF);
    }
    unsigned char header[kHeaderSize];
    PutWord(header, static_cast<uint32_t>(kLibraryMagic));
    PutWord(header + 4, static_cast<uint32_t>(kLibraryVersion));
    PutWord(header + 8, static_cast<uint32_t>(objectCount));
    CodePasswordBlock(reinterpret_cast<const unsigned char*>(password_), header + 12);
    PutWord(header + 44, largestHandle);
    PutWord(header + 48, static_cast<uint32_t>(textureCount));
    PutWord(header + 52, is32Bit_ ? 1 : 0);
    errno = 0;
    const int64_t tableSize = kObjectEntrySize * objectCount + kTextureEntrySize * textureCount;
    std::vector<unsigned char> tables(static_cast<size_t>(tableSize));
    // The tables are written once as placeholders and again, with the offsets, at the end.
    if (!stream.Write(header, sizeof header) || !stream.Write(tables.data(), tables.size())) {
        return fail(writeError());
    }
    const auto recordPosition = [&](int64_t& position) {
        position = stream.Tell();
        return position >= 0 && position <= std::numeric_limits<int32_t>::max();
    };
    const CCharString tooLarge = "the library is too large for its file format (2 GiB)";

    unsigned char* entry = tables.data();
    for (const auto& object : objects_) {
        int64_t position = 0;
        if (!recordPosition(position)) {
            return fail(tooLarge);
        }
        PutWord(entry, static_cast<uint32_t>(object->GetHandle()));
        PutWord(entry + 4, object->GetType());
        PutWord(entry + 8, object->GetFlags());
        PutWord(entry + 12, static_cast<uint32_t>(position));
        entry += kObjectEntrySize;
        errno = 0;
        if (!object->Write(stream)) {
            CCharString why = writeError();
            if (errno == 0) {
                why = CCharString("the object with handle ") + HandleText(object->GetHandle()) +
                      " cannot be stored: a piece or its grid is incomplete";
            }
            return fail(why);
        }
    }
    progress.SetPosition(1);

    // One texture at a time is scrambled into this buffer and written.
    const int32_t textureBytes = kTexturePixels * (depth / 8);
    std::vector<uint8_t> scrambled(textures_.empty() ? 0 : static_cast<size_t>(textureBytes));
    for (size_t j = 0; j < textures_.size(); ++j) {
        int64_t position = 0;
        if (!recordPosition(position) ||
            position + kCanvasRecordHeader + textureBytes > std::numeric_limits<int32_t>::max()) {
            return fail(tooLarge);
        }
        PutWord(entry, static_cast<uint32_t>(j));
        PutWord(entry + 4, static_cast<uint32_t>(position));
        entry += kTextureEntrySize;
        const CCanvas& texture = *textures_[j];
        unsigned char record[kCanvasRecordHeader];
        PutWord(record, static_cast<uint32_t>(texture.GetWidth()));
        PutWord(record + 4, static_cast<uint32_t>(texture.GetHeight()));
        PutWord(record + 8, static_cast<uint32_t>(texture.GetBitsPerPixel()));
        PutWord(record + 12, static_cast<uint32_t>(texture.GetPitch()));
        PutWord(record + 16, static_cast<uint32_t>(texture.GetSize()));
        ScrambleTexture(texture.GetPixels(), scrambled.data(), is32Bit_);
        errno = 0;
        if (!stream.Write(record, sizeof record) ||
            !stream.Write(scrambled.data(), scrambled.size())) {
            return fail(writeError());
        }
    }
    progress.SetPosition(2);

    errno = 0;
    if (!stream.Seek(kHeaderSize) || !stream.Write(tables.data(), tables.size())) {
        return fail(writeError());
    }
    progress.SetPosition(3);

    CCharString commitReason;
    const bool committed = writer.Commit(&commitReason);
    if (writer.GetCommittedStamp().exists) {
        fileStamp_ = writer.GetCommittedStamp(); // in place, even when the sync failed after
    }
    if (!committed) {
        return fail(commitReason);
    }
    progress.SetPosition(4);
    progress.SetPosition(0);
    return true;
}

} // namespace EditorBrin
