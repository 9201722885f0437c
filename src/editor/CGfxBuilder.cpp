#include "editor/CGfxBuilder.h"

#include "basic/CFileStream.h"
#include "basic/CSafeFileWriter.h"
#include "basic/SystemFile.h"
#include "editor/AProgressSink.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryFormat.h"
#include "gfx/CImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace EditorBrin {

using Basic::CCharString;
using Basic::CFileStream;
using Graphics::CCanvas;

namespace {

CCharString Number(int64_t value) {
    return CCharString(std::to_string(value));
}

/// "4 of its bytes after the tables belong to no record, the first at offset 131148".
CCharString UnusedText(int64_t unused, int64_t first) {
    return Number(unused) + " of its bytes after the tables belong to no record, the first at " +
           "offset " + Number(first);
}

CCharString HandleText(int32_t handle) {
    return Number(static_cast<uint32_t>(handle));
}

/// Opens path for reading and takes its stamp. Null when it cannot be read as a library
/// file: missing is true when there is no file at all, else reason says why.
std::FILE* OpenLibraryFile(const CCharString& path, Basic::SFileStamp& stamp, bool& missing,
                           CCharString& reason) {
    missing = false;
    errno = 0;
    // Opened without waiting: a FIFO at the path would block an ordinary open until a
    // writer came, and it is refused below anyway.
    bool notRegular = false;
    std::FILE* file = Basic::OpenRegularFile(path.GetText(), notRegular);
    if (notRegular) {
        reason = "it is not a regular file";
        return nullptr;
    }
    if (!file) {
        missing = errno == ENOENT || errno == ENOTDIR;
        reason = CCharString("the file cannot be opened: ") + std::strerror(errno);
        return nullptr;
    }
    stamp = Basic::StampOfDescriptor(fileno(file));
    return file;
}

/// The records a load has read, as [begin, end) spans of the file. Every record is stored
/// once, so all of them together fit in the bytes after the tables: counting what they take
/// keeps memory bounded by the file's size even when table entries point at one record.
class CRecordSpans {
public:
    CRecordSpans(int64_t tablesEnd, int64_t fileSize, size_t records)
        : tablesEnd_(tablesEnd), fileSize_(fileSize) {
        spans_.reserve(records);
    }

    /// False when the records so far take more bytes than follow the tables.
    bool Add(int64_t begin, int64_t end) {
        consumed_ += end - begin;
        spans_.emplace_back(begin, end);
        return consumed_ <= fileSize_ - tablesEnd_;
    }

    /// How the records cover the bytes after the tables.
    struct SFill {
        CCharString overlap; ///< empty unless records overlap each other or the tables
        int64_t unused = 0;  ///< bytes no record uses
        int64_t firstUnused = -1;
    };

    /// The format has no padding, so bytes no record uses mean a damaged header or tables (a
    /// zeroed header reads as an empty version 0 library otherwise).
    SFill Check() {
        std::sort(spans_.begin(), spans_.end());
        SFill fill;
        int64_t cursor = tablesEnd_;
        const auto gap = [&](int64_t begin) {
            if (begin > cursor) {
                if (fill.firstUnused < 0) {
                    fill.firstUnused = cursor;
                }
                fill.unused += begin - cursor;
            }
        };
        for (const auto& [begin, end] : spans_) {
            if (begin < cursor) {
                fill.overlap = begin < tablesEnd_ ? "a record lies inside its header or tables"
                                                  : "its records overlap";
                return fill;
            }
            gap(begin);
            cursor = end;
        }
        gap(fileSize_);
        return fill;
    }

    bool HasRecords() const { return !spans_.empty(); }

private:
    int64_t tablesEnd_;
    int64_t fileSize_;
    int64_t consumed_ = 0;
    std::vector<std::pair<int64_t, int64_t>> spans_;
};

/// Creates the object of every table entry and reads its record; false with reason at the
/// first that cannot be.
bool ReadObjects(CFileStream& stream, const std::vector<SGfxObject>& entries, CRecordSpans& spans,
                 std::vector<std::unique_ptr<GfxBrin::AGfxObject>>& objects, CCharString& reason) {
    objects.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const SGfxObject& entry = entries[i];
        const CCharString which = CCharString("object ") + Number(static_cast<int64_t>(i)) +
                                  " (handle " + HandleText(entry.handle) + ")";
        auto object = GfxBrin::CreateGfxObject(entry.type);
        if (!object) {
            reason = which + " has the unknown type code " + Number(entry.type);
            return false;
        }
        if (entry.offset < 0 || entry.offset >= stream.GetSize() || !stream.Seek(entry.offset)) {
            reason = which + " lies at offset " + Number(entry.offset) + ", outside the file";
            return false;
        }
        if (!object->Read(stream)) {
            reason = CCharString("the record of ") + which +
                     " is damaged or runs past the end of the file";
            return false;
        }
        if (!spans.Add(entry.offset, stream.Tell())) {
            reason = CCharString("the record of ") + which + " overlaps other records";
            return false;
        }
        object->SetHandle(entry.handle);
        object->SetFlags(entry.flags);
        objects.push_back(std::move(object));
    }
    return true;
}

/// Reads and unscrambles the texture of every table entry; false with reason at the first
/// that cannot be. The entries are checked in order first; the records before the first
/// entry that fails its check are then read side by side, straight from the file.
bool ReadTextures(CFileStream& stream, const std::vector<STextureObject>& entries,
                  const STextureRecord& record, CRecordSpans& spans,
                  std::vector<std::unique_ptr<CCanvas>>& textures, CCharString& reason) {
    std::vector<int64_t> positions;
    positions.reserve(entries.size());
    CCharString entryReason;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int32_t offset = entries[i].offset;
        const CCharString which = CCharString("texture ") + Number(static_cast<int64_t>(i));
        if (offset < 0 || offset + record.Size() > stream.GetSize()) {
            entryReason = which + " at offset " + Number(offset) + " runs past the end of the file";
            break;
        }
        if (!spans.Add(offset, offset + record.Size())) {
            entryReason = which + " overlaps other records";
            break;
        }
        positions.push_back(offset);
    }
    // Stream positions count from where the stream began in the file.
    const int64_t start = ftello(stream.GetHandle()) - stream.Tell();
    for (int64_t& position : positions) {
        position += start;
    }
    const STextureReadEnd end =
        ReadTextureRecords(stream.GetHandle(), positions, record.is32Bit, textures);
    if (end.failed < positions.size()) {
        reason = end.noMemory ? CCharString("there is not enough memory for its textures")
                              : CCharString("texture ") + Number(static_cast<int64_t>(end.failed)) +
                                    " is not a 256 x 256 texture of " + Number(record.Depth()) +
                                    " bits per pixel";
        return false;
    }
    if (entryReason.HasText()) {
        textures.clear();
        reason = entryReason;
        return false;
    }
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

// ---------------------------------------------------------------------------------------
// Load

namespace {

/// Why the counts of header cannot be those of a file of fileSize bytes; empty when they can.
CCharString CountsRefusal(const SLibraryHeader& header, int64_t fileSize) {
    const int32_t objectCount = header.objectCount;
    const int32_t textureCount = header.textureCount;
    if (objectCount < 0 || textureCount < 0) {
        return CCharString("its object count ") + Number(objectCount) + " or texture count " +
               Number(textureCount) + " is negative";
    }
    const int64_t tablesEnd = header.Size() + SLibraryTables::SizeOf(objectCount, textureCount);
    if (tablesEnd > fileSize) {
        return CCharString("its tables for ") + Number(objectCount) + " objects and " +
               Number(textureCount) + " textures run past the end of the file";
    }
    if (STextureRecord{header.is32Bit}.Size() * textureCount > fileSize - tablesEnd) {
        return CCharString("its ") + Number(textureCount) +
               " textures need more bytes than the file holds";
    }
    return CCharString();
}

} // namespace

SLoadResult CGfxBuilder::Load(const char* path, const char* password,
                              const char* defaultPackagePassword, ELoadMode mode) {
    fileName_ = path ? path : "";
    objects_.clear();
    listed_.clear();
    textures_.clear();
    readRefused_ = false;
    unusedRefusal_ = CCharString();
    fileStamp_ = {};

    SLoadResult result;
    const auto damaged = [&](const CCharString& why) {
        result.status = ELoadStatus::Damaged;
        result.reason = why;
        readRefused_ = true;
        return result;
    };

    bool missing = false;
    CCharString why;
    std::FILE* file = OpenLibraryFile(fileName_, fileStamp_, missing, why);
    if (missing) {
        result.status = ELoadStatus::NewFile;
        return result;
    }
    if (!file) {
        return damaged(why);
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

    // The header, with the password checked before the counts of the file are believed.
    SLibraryHeader header;
    if (!header.ReadStart(stream, why)) {
        return damaged(why);
    }
    result.version = header.version;
    if (header.HasPasswordBlock() &&
        std::strcmp(header.password.plain, password ? password : "") != 0) {
        result.status = ELoadStatus::WrongPassword;
        readRefused_ = true;
        return result;
    }
    if (!header.ReadCounts(stream, why)) {
        return damaged(why);
    }
    // The tables, allocated only once the file is known to hold them and the textures.
    why = CountsRefusal(header, fileSize);
    if (why.HasText()) {
        return damaged(why);
    }
    const int64_t tablesEnd =
        header.Size() + SLibraryTables::SizeOf(header.objectCount, header.textureCount);
    const STextureRecord textureRecord{header.is32Bit};
    SLibraryTables tables;
    tables.objects.resize(static_cast<size_t>(header.objectCount));
    tables.textures.resize(static_cast<size_t>(header.textureCount));
    if (!tables.Read(stream, why)) {
        return damaged(why);
    }

    // The records at the tables' offsets, which must use every byte after the tables.
    CRecordSpans spans(tablesEnd, fileSize, tables.objects.size() + tables.textures.size());
    std::vector<std::unique_ptr<GfxBrin::AGfxObject>> objects;
    std::vector<std::unique_ptr<CCanvas>> textures;
    if (!ReadObjects(stream, tables.objects, spans, objects, why) ||
        !ReadTextures(stream, tables.textures, textureRecord, spans, textures, why)) {
        return damaged(why);
    }
    const CRecordSpans::SFill fill = spans.Check();
    if (fill.overlap.HasText()) {
        return damaged(fill.overlap);
    }
    if (fill.unused > 0) {
        const CCharString unused = UnusedText(fill.unused, fill.firstUnused);
        // Without a single record there is nothing to show, and a header that was zeroed
        // would pass for an empty library.
        if (mode == ELoadMode::Whole || !spans.HasRecords()) {
            return damaged(unused + " (a library file has no padding)");
        }
        result.unusedBytes = fill.unused;
        result.firstUnusedOffset = fill.firstUnused;
        result.warning = unused + "; they are not read (a library file has no padding)";
        unusedRefusal_ = fileName_ + " is not overwritten: " + unused +
                         ", and a save would drop them (save the library to a new file instead)";
    }

    objects_ = std::move(objects);
    for (const auto& object : objects_) {
        listed_.insert(object.get());
    }
    textures_ = std::move(textures);
    is32Bit_ = header.is32Bit;
    // A file with the magic word but no password block gets the default package password;
    // a version 0 file leaves the password as it was.
    if (header.HasPasswordBlock()) {
        SetPassword(header.password.plain);
    } else if (header.hasMagic) {
        SetPassword(defaultPackagePassword);
    }
    std::memset(header.password.plain, 0, sizeof header.password.plain);
    result.status = ELoadStatus::Opened;
    return result;
}

// ---------------------------------------------------------------------------------------
// Save

CCharString CGfxBuilder::SaveRefusal() const {
    if (readRefused_) {
        return fileName_ + " could not be read (wrong password or damaged file); it is " +
               "not overwritten";
    }
    return unusedRefusal_;
}

bool CGfxBuilder::SaveAs(const char* path, AProgressSink& progress, CCharString* reason) {
    const CCharString previousName = fileName_;
    const bool previousRefused = readRefused_;
    const CCharString previousUnused = unusedRefusal_;
    // The unread file stays guarded: only a new path lifts the refusal.
    if (!(fileName_ == CCharString(path))) {
        readRefused_ = false;
        unusedRefusal_ = CCharString();
    }
    fileName_ = path;
    if (Save(progress, reason)) {
        return true;
    }
    fileName_ = previousName;
    readRefused_ = previousRefused;
    unusedRefusal_ = previousUnused;
    return false;
}

bool CGfxBuilder::Save(AProgressSink& progress, CCharString* reason) {
    return WriteFile(progress, reason, nullptr);
}

bool CGfxBuilder::SaveIfChanged(AProgressSink& progress, bool& upToDate, CCharString* reason) {
    upToDate = false;
    return WriteFile(progress, reason, &upToDate);
}

bool CGfxBuilder::MatchesFile(AProgressSink& progress, bool& matches, CCharString* reason) {
    matches = false;
    return WriteFile(progress, reason, &matches, true);
}

namespace {

/// The object records of a save, put together in memory.
struct SMemoryRecords {
    char* data = nullptr;
    size_t size = 0;
    SMemoryRecords() = default;
    SMemoryRecords(const SMemoryRecords&) = delete;
    SMemoryRecords& operator=(const SMemoryRecords&) = delete;
    ~SMemoryRecords() { std::free(data); }
};

/// Reads a file from its start and tells whether it continues with given bytes.
class CFileComparison {
public:
    explicit CFileComparison(std::FILE* file) : stream_(file) {}
    ~CFileComparison() { stream_.Close(); }
    CFileComparison(const CFileComparison&) = delete;
    CFileComparison& operator=(const CFileComparison&) = delete;

    int64_t GetSize() const { return stream_.GetSize(); }
    bool Continues(const void* bytes, size_t size) {
        const auto* expected = static_cast<const uint8_t*>(bytes);
        while (size > 0) {
            const size_t piece = std::min(size, kPiece);
            buffer_.resize(piece);
            if (!stream_.Read(buffer_.data(), piece) ||
                std::memcmp(buffer_.data(), expected, piece) != 0) {
                return false;
            }
            expected += piece;
            size -= piece;
        }
        return true;
    }

private:
    static constexpr size_t kPiece = size_t{1} << 20;
    CFileStream stream_;
    std::vector<uint8_t> buffer_;
};

} // namespace

namespace {

using ObjectList = std::vector<std::unique_ptr<GfxBrin::AGfxObject>>;

/// Everything a save writes before the texture records, laid out in memory: the header (its
/// bytes made once the content digest is known), the tables and the object records.
struct SSaveLayout {
    SLibraryHeader header;
    SLibraryTables tables;
    SMemoryRecords records;
    std::vector<uint8_t> tableBytes;
    std::vector<uint8_t> headerBytes;
    std::vector<const CCanvas*> textureList;
    int64_t fileSize = 0;
};

const char* const kTooLarge = "the library is too large for its file format (2 GiB)";
const char* const kNoMemoryForObjects = "there is not enough memory to store its objects";

/// Why the textures cannot be saved as records of textureRecord's depth; empty when they can.
CCharString TextureRefusal(const std::vector<std::unique_ptr<CCanvas>>& textures,
                           const STextureRecord& textureRecord) {
    for (size_t j = 0; j < textures.size(); ++j) {
        if (!textures[j] || !textureRecord.Fits(*textures[j])) {
            return CCharString("texture ") + Number(static_cast<int64_t>(j)) +
                   " is not a 256 x 256 texture of " + Number(textureRecord.Depth()) +
                   " bits per pixel";
        }
    }
    return CCharString();
}

/// Writes the object records into layout.records, from recordsStart in the file, and their
/// table entries. The records come together in memory before anything is written: the filler
/// of the password block in the header before them is drawn from their digest. They are small
/// beside the textures.
bool LayOutObjectRecords(const ObjectList& objects, int64_t recordsStart, SSaveLayout& layout,
                         CCharString& why) {
    const int64_t largest = std::numeric_limits<int32_t>::max();
    std::FILE* memory = Basic::OpenMemoryFile(&layout.records.data, &layout.records.size);
    if (!memory) {
        why = kNoMemoryForObjects;
        return false;
    }
    CFileStream stream(memory);
    for (const auto& object : objects) {
        const int64_t position = recordsStart + stream.Tell();
        if (stream.Tell() < 0 || position > largest) {
            stream.Close();
            why = kTooLarge;
            return false;
        }
        layout.tables.objects.push_back({object->GetHandle(), object->GetType(), object->GetFlags(),
                                         static_cast<int32_t>(position)});
        errno = 0;
        if (!object->Write(stream)) {
            stream.Close();
            why = errno != 0
                      ? CCharString(kNoMemoryForObjects)
                      : CCharString("the object with handle ") + HandleText(object->GetHandle()) +
                            " cannot be stored: a piece or its grid is incomplete";
            return false;
        }
    }
#ifdef _WIN32
    if (!Basic::ReadMemoryFile(stream.GetHandle(), &layout.records.data, &layout.records.size)) {
        stream.Close();
        why = kNoMemoryForObjects;
        return false;
    }
#endif
    if (!stream.Close()) {
        why = kNoMemoryForObjects;
        return false;
    }
    return true;
}

/// Lays out a save of objects and textures: the header's counts, the object records, the
/// tables and the file's size. False with why when it cannot be saved.
bool LayOutSave(const ObjectList& objects, const std::vector<std::unique_ptr<CCanvas>>& textures,
                bool is32Bit, SSaveLayout& layout, CCharString& why) {
    const STextureRecord textureRecord{is32Bit};
    layout.textureList.reserve(textures.size());
    for (const auto& texture : textures) {
        layout.textureList.push_back(texture.get());
    }
    SLibraryHeader& header = layout.header;
    header.objectCount = static_cast<int32_t>(objects.size());
    header.textureCount = static_cast<int32_t>(textures.size());
    header.is32Bit = is32Bit;
    // The largest handle is compared as unsigned, so -1 is the largest of all.
    for (const auto& object : objects) {
        header.largestHandle =
            std::max(header.largestHandle, static_cast<uint32_t>(object->GetHandle()));
    }
    const int64_t recordsStart =
        header.Size() + SLibraryTables::SizeOf(header.objectCount, header.textureCount);
    layout.tables.objects.reserve(objects.size());
    layout.tables.textures.reserve(textures.size());
    if (!LayOutObjectRecords(objects, recordsStart, layout, why)) {
        return false;
    }
    const int64_t texturesStart = recordsStart + static_cast<int64_t>(layout.records.size);
    layout.fileSize = texturesStart + textureRecord.Size() * static_cast<int64_t>(textures.size());
    if (layout.fileSize > std::numeric_limits<int32_t>::max()) {
        why = kTooLarge;
        return false;
    }
    for (size_t j = 0; j < textures.size(); ++j) {
        layout.tables.textures.push_back(
            {static_cast<int32_t>(j),
             static_cast<int32_t>(texturesStart + textureRecord.Size() * static_cast<int64_t>(j))});
    }
    layout.tableBytes.resize(static_cast<size_t>(layout.tables.Size()));
    layout.tables.Write(layout.tableBytes.data());
    layout.headerBytes.resize(static_cast<size_t>(header.Size()));
    return true;
}

/// Whether file holds exactly the bytes of layout (whose header bytes are made).
bool FileHoldsLayout(std::FILE* file, const SSaveLayout& layout, bool is32Bit) {
    CFileComparison disk(file);
    return disk.GetSize() == layout.fileSize &&
           disk.Continues(layout.headerBytes.data(), layout.headerBytes.size()) &&
           disk.Continues(layout.tableBytes.data(), layout.tableBytes.size()) &&
           disk.Continues(layout.records.data, layout.records.size) &&
           WriteTextureRecords(layout.textureList, is32Bit, [&](const uint8_t* data, size_t size) {
               return disk.Continues(data, size);
           });
}

/// Writes layout and the texture records into writer's temporary file. With headerFirst the
/// header bytes are made already; otherwise makeHeader runs on a thread of its own beside the
/// texture writing, and the header is written last over a placeholder of zeros.
bool WriteLayout(Basic::CSafeFileWriter& writer, SSaveLayout& layout, bool is32Bit,
                 bool headerFirst, const std::function<void()>& makeHeader, AProgressSink& progress,
                 CCharString& why) {
    CFileStream& stream = writer.GetStream();
    const auto writeError = [&]() {
        return CCharString("cannot write ") + writer.GetTemporaryPath() +
               (errno != 0 ? CCharString(": ") + std::strerror(errno) : CCharString());
    };
    std::optional<std::thread> digesting;
    if (!headerFirst) {
        try {
            digesting.emplace(makeHeader);
        } catch (const std::system_error&) {
            makeHeader(); // no thread to spare: the digest comes first
        }
    }
    const struct SJoin {
        std::optional<std::thread>& thread;
        void operator()() const {
            if (thread && thread->joinable()) {
                thread->join();
            }
        }
        ~SJoin() { (*this)(); }
    } joinDigest{digesting};
    const std::vector<uint8_t> zeros(headerFirst ? 0 : layout.headerBytes.size(), 0);
    errno = 0;
    if (!stream.Write(headerFirst ? layout.headerBytes.data() : zeros.data(),
                      layout.headerBytes.size()) ||
        !stream.Write(layout.tableBytes.data(), layout.tableBytes.size()) ||
        !stream.Write(layout.records.data, layout.records.size)) {
        why = writeError();
        return false;
    }
    errno = 0;
    bool writeFailed = false;
    if (!WriteTextureRecords(layout.textureList, is32Bit, [&](const uint8_t* data, size_t size) {
            writeFailed = !stream.Write(data, size);
            return !writeFailed;
        })) {
        why = writeFailed ? writeError()
                          : CCharString("there is not enough memory to store its textures");
        return false;
    }
    if (stream.Tell() != layout.fileSize) {
        why = writeError();
        return false;
    }
    if (!headerFirst) {
        joinDigest();
        progress.SetPosition(2);
        errno = 0;
        if (!stream.Seek(0) ||
            !stream.Write(layout.headerBytes.data(), layout.headerBytes.size())) {
            why = writeError();
            return false;
        }
    }
    return true;
}

} // namespace

bool CGfxBuilder::WriteFile(AProgressSink& progress, CCharString* reason, bool* upToDate,
                            bool compareOnly) {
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
    const CCharString refusal = SaveRefusal();
    if (refusal.HasText()) {
        return fail(refusal);
    }
    const CCharString textureRefusal = TextureRefusal(textures_, STextureRecord{is32Bit_});
    if (textureRefusal.HasText()) {
        return fail(textureRefusal);
    }
    progress.SetMaximum(4);
    progress.SetPosition(0);
    SSaveLayout layout;
    CCharString why;
    if (!LayOutSave(objects_, textures_, is32Bit_, layout, why)) {
        return fail(why);
    }
    progress.SetPosition(1);

    // Equal contents and password give an equal file: nothing random goes into it. The
    // digest is one chain over every texture byte; a plain save computes it beside the
    // writing of the textures and writes the header last.
    const auto makeHeader = [&] {
        CContentDigest digest;
        digest.Add(password_, strnlen(password_, sizeof password_));
        digest.AddWord(is32Bit_ ? 1 : 0);
        digest.Add(layout.tableBytes.data(), layout.tableBytes.size());
        digest.Add(layout.records.data, layout.records.size);
        for (const auto& texture : textures_) {
            digest.Add(texture->GetPixels(), static_cast<size_t>(texture->GetSize()));
        }
        SLibraryHeader& header = layout.header;
        std::memcpy(header.password.plain, password_, sizeof password_);
        header.password.FillAfterTerminator(digest.Value());
        std::memcpy(password_, header.password.plain, sizeof password_); // keeps its filler
        header.Write(layout.headerBytes.data());
        std::memset(header.password.plain, 0, sizeof header.password.plain);
    };
    const bool headerFirst = upToDate != nullptr || textures_.size() < 2;
    if (headerFirst) {
        makeHeader();
        progress.SetPosition(2);
    }

    if (upToDate) {
        Basic::SFileStamp stamp;
        bool missing = false;
        CCharString unread;
        if (std::FILE* file = OpenLibraryFile(fileName_, stamp, missing, unread)) {
            *upToDate = FileHoldsLayout(file, layout, is32Bit_);
            if (*upToDate && !compareOnly) {
                // The file stays, but what killed saves left beside it goes as with a write.
                Basic::CSafeFileWriter::RemoveStaleTemporaries(fileName_.GetText());
                fileStamp_ = stamp;
            }
        }
    }
    if (compareOnly || (upToDate && *upToDate)) {
        progress.SetPosition(0);
        return true;
    }
    Basic::CSafeFileWriter writer;
    if (!writer.Open(fileName_.GetText(), &why)) {
        return fail(why);
    }
    if (!WriteLayout(writer, layout, is32Bit_, headerFirst, makeHeader, progress, why)) {
        return fail(why);
    }
    progress.SetPosition(3);

    const bool committed = writer.Commit(&why);
    if (writer.GetCommittedStamp().exists) {
        fileStamp_ = writer.GetCommittedStamp(); // in place, even when the sync failed after
    }
    if (!committed) {
        return fail(why);
    }
    progress.SetPosition(4);
    progress.SetPosition(0);
    return true;
}

} // namespace EditorBrin
