#include "editor/CTextureBuilder.h"

#include "basic/Directory.h"
#include "basic/RunInOrder.h"
#include "basic/SystemFile.h"
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/SourceFormats.h"
#include "editor/SourceName.h"
#include "editor/TexturePacker.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"
#include "graphics/PixelFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace EditorBrin {

namespace {

using Basic::CCharString;
using Graphics::CCanvas;

/// A gap in the handles longer than this is reported as one range line, and so is every
/// gap once this many single lines were written: a single file named 4000000000.tga must
/// not flood the log with billions of lines.
constexpr uint32_t kMaxListedGap = 10000;
constexpr uint64_t kMaxListedHandles = 100000;
/// A longer run of empty entries of one animation is reported as one range line: a loaded
/// library can hold millions of them.
constexpr int32_t kMaxListedMissingFrames = 100;

/// More workers than this only cost memory and start-up time; reading is bound by the disk
/// long before.
constexpr size_t kMaxReadWorkers = 256;

using Basic::ThreadCount;

/// Source files up to this size are read without taking room in the read budget.
constexpr int64_t kSmallReadFile = int64_t{1} << 20;

constexpr int64_t kTexturePixels = int64_t{kTextureSize} * kTextureSize;

std::string Unsigned(int32_t handle) {
    return std::to_string(static_cast<uint32_t>(handle));
}

/// A finding about the source at path.
SBuildFinding SourceFinding(EFindingCode code, const CCharString& path, CCharString text) {
    SBuildFinding finding(code, std::move(text));
    finding.path = path;
    return finding;
}

/// A finding about the source at path, with the handle and frame its name gives.
SBuildFinding SourceFinding(EFindingCode code, const CCharString& path, const SSourceName& name,
                            CCharString text) {
    SBuildFinding finding = SourceFinding(code, path, std::move(text));
    if (name.handle != kUnfitHandle) {
        finding.handle = static_cast<uint32_t>(name.handle);
    }
    if (name.isAnimation) {
        finding.frame = name.frameIndex;
    }
    return finding;
}

/// A finding about the object with handle, or about its entries from frame on.
SBuildFinding ObjectFinding(EFindingCode code, int32_t handle, CCharString text,
                            std::optional<int32_t> frame = std::nullopt, int32_t frames = 1) {
    SBuildFinding finding(code, std::move(text));
    finding.handle = static_cast<uint32_t>(handle);
    finding.frame = frame;
    finding.count = static_cast<uint64_t>(frames);
    return finding;
}

int64_t ByteSize(const CCanvas& canvas) {
    return int64_t{canvas.GetWidth()} * canvas.GetHeight() * (canvas.GetBitsPerPixel() / 8);
}

/// Copies the w x h rectangle at (sx, sy) of source into a new canvas of the same depth.
std::unique_ptr<CCanvas> CopyRect(const CCanvas& source, int32_t sx, int32_t sy, int32_t w,
                                  int32_t h) {
    auto piece = std::make_unique<CCanvas>();
    if (!piece->Create(w, h, source.GetBitsPerPixel())) {
        return nullptr;
    }
    const int32_t bytesPerPixel = source.GetBitsPerPixel() / 8;
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    uint8_t* target = piece->Lock();
    if (rowBytes != 0 && h != 0) {
        for (int32_t row = 0; row < h; ++row) {
            std::memcpy(target + static_cast<size_t>(row) * piece->GetPitch(),
                        source.GetPixels() + static_cast<int64_t>(sy + row) * source.GetPitch() +
                            static_cast<int64_t>(sx) * bytesPerPixel,
                        rowBytes);
        }
    }
    piece->Unlock();
    return piece;
}

/// FindObject by a hash index: the object stages look up every placed image, and a linear
/// search per image would make big builds quadratic. Gives the first object with a handle,
/// as the library does.
class CObjectIndex {
public:
    explicit CObjectIndex(const EditorBrin::CGfxBuilder& library) {
        for (const auto& object : library.GetObjects()) {
            objects_.emplace(object->GetHandle(), object.get());
        }
    }
    /// Null for -1, which names no object.
    GfxBrin::AGfxObject* Find(int32_t handle) const {
        if (handle == -1) {
            return nullptr;
        }
        const auto found = objects_.find(handle);
        return found == objects_.end() ? nullptr : found->second;
    }
    void Add(EditorBrin::CGfxBuilder& library, std::unique_ptr<GfxBrin::AGfxObject> object) {
        objects_.emplace(object->GetHandle(), object.get());
        library.AddObject(std::move(object));
    }

private:
    std::unordered_map<int32_t, GfxBrin::AGfxObject*> objects_;
};

/// Which source first set each sprite, animation entry or large image in this build. Two
/// sources of one entry both reach it and the one placed last wins, so the others are
/// reported (the log stays silent about it).
class CSourceClaims {
public:
    /// The first source of the entry (handle, frame; -1 for a sprite or a large image) when
    /// that is not path and path was not named for the entry before; else null.
    const CCharString* Claim(int32_t handle, int32_t frame, const CCharString& path) {
        const uint64_t key =
            uint64_t{static_cast<uint32_t>(handle)} << 32 | static_cast<uint32_t>(frame);
        const auto [owner, added] = owners_.try_emplace(key, &path);
        // Exact bytes: names that differ in case only are two files all the same.
        if (added || owner->second->Str() == path.Str() ||
            !reported_.emplace(key, path.Str()).second) {
            return nullptr;
        }
        return owner->second;
    }

private:
    std::unordered_map<uint64_t, const CCharString*> owners_; ///< paths of placed records
    std::set<std::pair<uint64_t, std::string>> reported_;
};

/// path gives entry (such as "sprite 201"), as first does; outcome says which image is used.
SBuildFinding DuplicateFinding(const CCharString& path, const SSourceName& name,
                               const std::string& entry, const CCharString& first,
                               const char* outcome) {
    return SourceFinding(EFindingCode::SourceDuplicate, path, name,
                         CCharString("Image '") + path + "' gives " + CCharString(entry) +
                             ", as '" + first + "' does; " + outcome);
}

} // namespace

/// What reading one source file gave: the records to pack (none, one, or the pieces of a
/// large image), the findings and the counters of that file.
struct CTextureBuilder::SReadResult {
    std::vector<std::unique_ptr<SImageInfo>> accepted;
    std::vector<SBuildFinding> findings;
    int64_t readBytes = 0;
    int64_t analysedBytes = 0;
    int64_t pixelsCutOff = 0;
    std::optional<SCropMargins> crop; ///< what cropping cut off, when it ran
    bool outOfMemory = false;         ///< reading failed before a line could be made
};

CTextureBuilder::CTextureBuilder() = default;
CTextureBuilder::~CTextureBuilder() = default;

void CTextureBuilder::GatherImages(uint8_t imageKind, const char* directory, ABuildLog& log,
                                   bool use32Bit) {
    buildLog_ = &log;
    use32Bit_ = use32Bit;
    buildLog_->Clear();
    pixelsCutOff_ = 0;
    readBytes_ = 0;
    analysedBytes_ = 0;
    std::vector<Basic::SListFailure> unlisted;
    Basic::ListFiles(files_, directory, SourceFormatOf(imageKind).pattern, true, &unlisted,
                     &directories_);
    imageKind_ = imageKind;
    sources_.assign(files_.size(), SSourceRecord());
    sourcesNamed_ = false;
    for (size_t i = 0; i < files_.size(); ++i) {
        sources_[i].path = files_[i];
    }

    buildLog_->AppendLine(CCharString("Number of Images read: ") + CCharString(GetFileCount()));
    buildLog_->AppendLine("");
    // The objects of sources in such a directory lose their images; the log must say why.
    for (const Basic::SListFailure& failure : unlisted) {
        buildLog_->AddFinding(SourceFinding(EFindingCode::DirectoryUnlistable, failure.path,
                                            CCharString("ERROR:  Directory '") + failure.path +
                                                "' could not be listed (" + failure.reason + ")"));
    }

    // Every number from 1 up to the largest handle that no file provides.
    std::vector<uint32_t> handles;
    handles.reserve(files_.size());
    for (const CCharString& file : files_) {
        // A name whose handle does not fit is refused by the read stage; it provides nothing.
        const int32_t handle = ReportHandle(file);
        if (handle != kUnfitHandle) {
            handles.push_back(static_cast<uint32_t>(handle));
        }
    }
    std::sort(handles.begin(), handles.end());
    // 64-bit, so that no sum near the top of the handle range wraps.
    uint64_t previous = 0;
    uint64_t listed = 0;
    for (const uint64_t handle : handles) {
        if (handle > previous + 1) {
            const uint64_t gap = handle - previous - 1;
            if (gap <= kMaxListedGap && listed + gap <= kMaxListedHandles) {
                for (uint64_t k = previous + 1; k < handle; ++k) {
                    SBuildFinding missing(EFindingCode::HandleMissing,
                                          "Missing handle: " + std::to_string(k));
                    missing.handle = static_cast<uint32_t>(k);
                    buildLog_->AddFinding(missing);
                }
                listed += gap;
            } else {
                SBuildFinding missing(EFindingCode::HandleMissing,
                                      "Missing handles: " + std::to_string(previous + 1) + " to " +
                                          std::to_string(handle - 1) + " (" + std::to_string(gap) +
                                          " handles)");
                missing.handle = static_cast<uint32_t>(previous + 1);
                missing.count = gap;
                buildLog_->AddFinding(missing);
            }
        }
        previous = handle;
    }
}

void CTextureBuilder::SetLibrary(const CGfxBuilder& library) {
    library_ = &library;
    libraryObjects_.clear();
    for (const auto& object : library.GetObjects()) {
        libraryObjects_.emplace(object->GetHandle(), object.get());
    }
}

GfxBrin::AGfxObject* CTextureBuilder::PreviousObject(int32_t handle) const {
    const auto found = libraryObjects_.find(handle);
    return handle == -1 || found == libraryObjects_.end() ? nullptr : found->second;
}

std::optional<SBuildFinding> CTextureBuilder::RefuseName(const SSourceName& name,
                                                         const CCharString& path) const {
    auto refuse = [&](EFindingCode code, const std::string& why) {
        return SourceFinding(code, path, name, CCharString("ERROR:  Image '") + path + "'" + why);
    };
    if (name.handle == kUnfitHandle) {
        return refuse(EFindingCode::HandleOverflow,
                      " has a handle of 4294967295 or more, which does not fit in 32 bits");
    }
    if (!name.isAnimation) {
        return std::nullopt;
    }
    const std::string limit = std::to_string(kMaxAnimationFrames);
    if (name.frameCount > kMaxAnimationFrames) {
        return refuse(EFindingCode::FrameLimit,
                      " names more than " + limit + " frames, the most an animation can have");
    }
    if (name.frameIndex >= kMaxAnimationFrames) {
        return refuse(EFindingCode::FrameLimit, " names a frame index of " + limit +
                                                    " or more; an animation has at most " + limit +
                                                    " frames");
    }
    const std::string frame = " names frame " + std::to_string(name.frameIndex) + " of " +
                              std::to_string(name.frameCount) + " frames";
    // An existing animation takes any index below its own entries, or below the name's
    // count, to which the object stage grows it.
    const GfxBrin::AGfxObject* object = PreviousObject(name.handle);
    if (object && object->GetType() == GfxBrin::GFX_INTERFACEANIMATION) {
        const int32_t entries = static_cast<const GfxBrin::CAnimation*>(object)->GetImageCount();
        if (name.frameIndex < std::max(entries, name.frameCount)) {
            return std::nullopt;
        }
        return refuse(EFindingCode::FrameOutOfRange,
                      frame + ", and animation " + Unsigned(name.handle) + " has " +
                          std::to_string(entries) +
                          " entries (the frame index must be below the frame count or the "
                          "entries)");
    }
    if (name.frameIndex >= name.frameCount) {
        return refuse(EFindingCode::FrameOutOfRange,
                      frame + " (the frame index must be below the frame count)");
    }
    return std::nullopt;
}

bool CTextureBuilder::ReadSource(const CCharString& path, const SSourceName& name, bool analyse,
                                 SReadResult& result, CCharString& reason) const {
    // The type is checked before opening: opening a FIFO would wait for a writer for ever.
    const Basic::EPathKind kind = Basic::KindOfPath(path.GetText());
    if (kind == Basic::EPathKind::Missing) {
        reason = "cannot open the file: " + std::generic_category().message(errno);
        return false;
    }
    if (kind != Basic::EPathKind::Regular) {
        reason = "not a regular file";
        return false;
    }
    const bool interfaceLibrary = libraryKind_ != ELibraryKind::LargeImage;
    auto record = std::make_unique<SImageInfo>();
    record->path = path;
    // The reader of the source format, into the layout of this library's textures.
    const SSourceFormat& source = SourceFormatOf(imageKind_);
    if (!interfaceLibrary && !source.convertsToTarget) {
        reason = CCharString(source.name) + " sources cannot be read for a large-image library";
        return false;
    }
    int32_t format = 0;
    if (interfaceLibrary) {
        format = use32Bit_ ? Graphics::CF_32_ALPHA : Graphics::CF_16_ALPHA;
    } else {
        format = use32Bit_ ? Graphics::CF_32_OPAQUE : Graphics::CF_16_OPAQUE;
    }
    auto invisible = [&](int32_t depth) {
        return SourceFinding(
            EFindingCode::ImageInvisible, path, name,
            CCharString("Image '") + path + "' is a " +
                (depth > 0 ? CCharString(depth) + "-bit source" : CCharString("source")) +
                " without alpha: every pixel is invisible in a 16-bit interface library");
    };
    auto tooBig = [&] {
        return SourceFinding(EFindingCode::ImageTooBig, path, name,
                             CCharString("ERROR:  Image '") + path +
                                 "' is bigger than a 256x256 texture");
    };
    // Only inflating PNG data tells whether it reads, yet its header tells the size: a picture
    // too big whatever its pixels hold is dropped unread, with what a decoded one would count.
    if (source.kind == IMAGE_KIND_PNG && source.probe) {
        SSourceHeader header;
        CCharString ignored;
        if (source.probe(path.GetText(), header, ignored) &&
            TooBigByHeader(header, libraryKind_, use32Bit_, analyse)) {
            if (!use32Bit_ && !header.info.hasAlpha) {
                result.findings.push_back(invisible(header.info.depth));
            }
            result.readBytes =
                int64_t{header.width} * header.height * (Graphics::CanvasDepth(format) / 8);
            result.findings.push_back(tooBig());
            return true;
        }
    }
    SSourceImageInfo info;
    bool read = source.read(path.GetText(), *record->canvas, format, info, reason);
    record->originX = info.originX;
    record->originY = info.originY;
    const bool opaqueSource = use32Bit_ && !info.hasAlpha;
    // Some readers always give A4R4G4B4; a 32-bit build takes 32-bit pixels only.
    if (read && use32Bit_ && record->canvas->GetBitsPerPixel() == 16 &&
        !WidenTo32Bit(*record->canvas)) {
        read = false;
        reason = "out of memory";
    }
    if (!read) {
        return false;
    }
    // Findings the log does not print: its text stays what every build wrote before.
    if (source.convertsToTarget && interfaceLibrary && !use32Bit_ && !info.hasAlpha) {
        result.findings.push_back(invisible(info.depth));
    }
    if (info.flipped) {
        result.findings.push_back(SourceFinding(EFindingCode::ImageFlipped, path, name,
                                                CCharString("Image '") + path +
                                                    "' is stored top-down: it is built upside "
                                                    "down"));
    }

    result.readBytes = ByteSize(*record->canvas);
    if (analyse && !opaqueSource) {
        SCropMargins margins;
        const std::optional<int64_t> cutOff = CropImage(*record, &reason, &margins);
        if (!cutOff) {
            return false;
        }
        result.pixelsCutOff = *cutOff;
        result.crop = margins;
    }
    result.analysedBytes = ByteSize(*record->canvas);

    const CCanvas& canvas = *record->canvas;
    if (canvas.GetWidth() <= kTextureSize && canvas.GetHeight() <= kTextureSize) {
        if (!source.hasOrigin) {
            record->originX = 0;
            record->originY = 0;
        }
        if (!interfaceLibrary) {
            // A picture that fits one texture is a grid of one piece.
            record->originY = 1;
            record->piecesPerRow = 1;
        }
        result.accepted.push_back(std::move(record));
    } else if (interfaceLibrary) {
        result.findings.push_back(tooBig());
        result.analysedBytes = 0;
    } else if (!CutLargeImage(*record, result.accepted, &reason)) {
        return false;
    }
    return true;
}

std::unique_ptr<CCanvas> CTextureBuilder::PreviousPixels(const GfxBrin::CImage& image) const {
    const CCanvas* texture = library_ ? library_->GetTexture(image.GetTextureHandle()) : nullptr;
    const int32_t x = image.GetOffsetX();
    const int32_t y = image.GetOffsetY();
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    if (!texture || texture->GetBitsPerPixel() != (use32Bit_ ? 32 : 16) || x < 0 || y < 0 ||
        w < 0 || h < 0 || int64_t{x} + w > texture->GetWidth() ||
        int64_t{y} + h > texture->GetHeight()) {
        return nullptr;
    }
    std::unique_ptr<CCanvas> pixels = CopyRect(*texture, x, y, w, h);
    if (!pixels) {
        throw std::bad_alloc();
    }
    return pixels;
}

bool CTextureBuilder::KeepPrevious(const SSourceName& name, const CCharString& path,
                                   SReadResult& result) const {
    GfxBrin::AGfxObject* object = PreviousObject(name.handle);
    if (!object) {
        return false;
    }
    // Only the objects the object stage would update with this name's image.
    auto keep = [&](const GfxBrin::CImage* image, int32_t originX, int32_t originY,
                    int32_t piecesPerRow) {
        std::unique_ptr<CCanvas> pixels = image ? PreviousPixels(*image) : nullptr;
        if (!pixels) {
            return;
        }
        auto record = std::make_unique<SImageInfo>();
        record->path = path;
        record->canvas = std::move(pixels);
        record->originX = originX;
        record->originY = originY;
        record->piecesPerRow = piecesPerRow;
        result.readBytes += ByteSize(*record->canvas);
        result.analysedBytes += ByteSize(*record->canvas);
        result.accepted.push_back(std::move(record));
    };
    const int type = object->GetType();
    if (libraryKind_ == ELibraryKind::LargeImage) {
        if (type == GfxBrin::GFX_LARGEIMAGE) {
            const auto* large = static_cast<const GfxBrin::CLargeImage*>(object);
            for (int32_t i = 0; i < large->GetPieceCount(); ++i) {
                keep(large->GetPieceAt(i), i, large->GetPieceCount(), large->GetColumns());
            }
        }
    } else if (name.isAnimation) {
        if (type == GfxBrin::GFX_INTERFACEANIMATION) {
            const GfxBrin::CImage* image =
                static_cast<const GfxBrin::CAnimation*>(object)->GetImageAt(name.frameIndex);
            keep(image, image ? image->GetOriginX() : 0, image ? image->GetOriginY() : 0, 0);
        }
    } else if (type == GfxBrin::GFX_INTERFACESPRITE) {
        const GfxBrin::CImage* image = object->GetImage();
        keep(image, image ? image->GetOriginX() : 0, image ? image->GetOriginY() : 0, 0);
    }
    return !result.accepted.empty();
}

CTextureBuilder::SReadResult CTextureBuilder::ReadOne(const CCharString& path, bool analyse) const {
    SReadResult result;
    const CCharString quoted = CCharString("ERROR:  Image '") + path + "'";
    std::optional<SSourceName> parsed;
    auto unreadable = [&](const CCharString& why) {
        const CCharString text = quoted + " could not be read (" + why + ")";
        return parsed ? SourceFinding(EFindingCode::ImageUnreadable, path, *parsed, text)
                      : SourceFinding(EFindingCode::ImageUnreadable, path, text);
    };
    try {
        parsed = ParseSourceName(path, libraryKind_ != ELibraryKind::LargeImage);
        const SSourceName& name = *parsed;
        if (std::optional<SBuildFinding> refusal = RefuseName(name, path)) {
            result.findings.push_back(std::move(*refusal));
            return result;
        }
        CCharString reason;
        try {
            if (ReadSource(path, name, analyse, result, reason)) {
                return result;
            }
        } catch (const std::bad_alloc&) {
            reason = "out of memory";
        } catch (const std::exception& e) {
            reason = e.what();
        }
        result = SReadResult();
        SBuildFinding finding =
            unreadable(reason.HasText() ? reason : CCharString("unknown reason"));
        // A half-copied file must not cost the image the library already has.
        if (KeepPrevious(name, path, result)) {
            finding.code = EFindingCode::ImageUnreadableKept;
            finding.text += "; the previous image was kept";
        }
        result.findings.push_back(std::move(finding));
    } catch (const std::bad_alloc&) {
        result = SReadResult();
        result.findings.push_back(unreadable("out of memory"));
    } catch (const std::exception& e) {
        result = SReadResult();
        result.findings.push_back(unreadable(e.what()));
    }
    return result;
}

void CTextureBuilder::ReadImages(AProgressSink& progress, bool analyse, ELibraryKind libraryKind) {
    libraryKind_ = libraryKind;
    if (!sourcesNamed_) {
        NameSources(libraryKind);
    }
    const bool interfaceLibrary = libraryKind != ELibraryKind::LargeImage;
    const size_t count = files_.size();

    // Results are taken in file order whatever order the workers finish in, so the log, the
    // counters and the order of images are those of a one-thread run.
    auto take = [&](size_t i, SReadResult&& result) {
        const CCharString& path = files_[i];
        if (result.outOfMemory) {
            buildLog_->AddFinding(SourceFinding(
                EFindingCode::ImageUnreadable, path, ParseSourceName(path, interfaceLibrary),
                CCharString("ERROR:  Image '") + path + "' could not be read (out of memory)"));
        }
        for (const SBuildFinding& finding : result.findings) {
            buildLog_->AddFinding(finding);
        }
        readBytes_ += result.readBytes;
        analysedBytes_ += result.analysedBytes;
        pixelsCutOff_ += result.pixelsCutOff;
        RecordSource(i, result);
        for (auto& record : result.accepted) {
            record->source = static_cast<int32_t>(i);
            images_.push_back(std::move(record));
        }
        progress.Step();
    };
    // Files above a small share of the budget take room in it while they are read, so the
    // workers never hold many large pictures at once.
    const int64_t bigFile = std::min(kSmallReadFile, readBudget_ / 4);
    auto share = [&](size_t i) -> int64_t {
        try {
            // A compressed picture takes the room of its pixels, not of its file.
            if (const std::optional<int64_t> decoded = DecodedBytes(
                    files_[i].GetText(), imageKind_, libraryKind, use32Bit_, analyse)) {
                return *decoded <= bigFile ? 0 : *decoded;
            }
            std::error_code failed;
            const auto size = static_cast<int64_t>(
                std::filesystem::file_size(Basic::FsPath(files_[i].Str()), failed));
            return failed || size <= bigFile ? 0 : size;
        } catch (...) {
            return 0; // the read reports what is wrong with the file
        }
    };
    auto read = [&](size_t i) {
        // What ReadOne could not report itself (there was no memory left for its line) is
        // reported when the file is taken; the other files are still read.
        try {
            return ReadOne(files_[i], analyse);
        } catch (...) {
            SReadResult result;
            result.outOfMemory = true;
            return result;
        }
    };
    Basic::RunInOrder({.count = count,
                       .threads = std::min(ThreadCount(threads_), kMaxReadWorkers),
                       .budget = readBudget_},
                      share, read, take);

    buildLog_->AppendLine("");
    buildLog_->AppendLine("Total size of read images:     " + std::to_string(readBytes_) +
                          " bytes   ( converted to 16-bit )");
    if (analyse) {
        buildLog_->AppendLine("Total size of analysed images: " + std::to_string(analysedBytes_) +
                              " bytes");
        buildLog_->AppendLine("");
        buildLog_->AppendLine("Pixels cut off in analysis:    " + std::to_string(pixelsCutOff_));
        buildLog_->AppendLine("Datasize cut off in analysis:  " +
                              std::to_string(readBytes_ - analysedBytes_) + " bytes");
        buildLog_->AppendLine("");
    }
}

bool CTextureBuilder::TooBigByHeader(const SSourceHeader& header, ELibraryKind libraryKind,
                                     bool use32Bit, bool analyse) {
    if (libraryKind == ELibraryKind::LargeImage ||
        (header.width <= kTextureSize && header.height <= kTextureSize)) {
        return false;
    }
    // The crop runs on every source but one without alpha in a 32-bit build, which keeps
    // every pixel visible; it can shrink any other to a texture's size.
    return !analyse || (use32Bit && !header.info.hasAlpha);
}

std::optional<int64_t> CTextureBuilder::DecodedBytes(const char* path, uint8_t imageKind,
                                                     ELibraryKind libraryKind, bool use32Bit,
                                                     bool analyse) {
    const SSourceFormat& source = SourceFormatOf(imageKind);
    SSourceHeader header;
    CCharString reason;
    // Opening a FIFO would wait for a writer for ever; the read reports what it is.
    if (!source.probe || Basic::KindOfPath(path) != Basic::EPathKind::Regular ||
        !source.probe(path, header, reason)) {
        return std::nullopt;
    }
    if (source.kind == IMAGE_KIND_PNG && TooBigByHeader(header, libraryKind, use32Bit, analyse)) {
        return 0;
    }
    // Readers that do not convert give 16-bit pixels, widened in a 32-bit build.
    return int64_t{header.width} * header.height * (use32Bit ? 4 : 2);
}

void CTextureBuilder::NameSources(ELibraryKind libraryKind) {
    const bool interfaceLibrary = libraryKind != ELibraryKind::LargeImage;
    for (SSourceRecord& source : sources_) {
        const SSourceName name = ParseSourceName(source.path, interfaceLibrary);
        source.handle.reset();
        if (name.handle != kUnfitHandle) {
            source.handle = static_cast<uint32_t>(name.handle);
        }
        source.kind = ESourceObjectKind::Sprite;
        if (!interfaceLibrary) {
            source.kind = ESourceObjectKind::LargeImage;
        } else if (name.isAnimation) {
            source.kind = ESourceObjectKind::Animation;
            source.frameIndex = name.frameIndex;
            source.frameCount = name.frameCount;
        }
    }
    sourcesNamed_ = true;
}

void CTextureBuilder::RecordSource(size_t index, const SReadResult& result) {
    SSourceRecord& source = sources_[index];
    source.crop = result.crop;
    source.outcome = ESourceOutcome::Read;
    if (result.outOfMemory) {
        source.outcome = ESourceOutcome::Refused;
        source.refusal = EFindingCode::ImageUnreadable;
    }
    for (const SBuildFinding& finding : result.findings) {
        if (finding.code == EFindingCode::ImageUnreadableKept) {
            source.outcome = ESourceOutcome::Kept;
            source.refusal = finding.code;
        } else if (result.accepted.empty() && finding.severity == EFindingSeverity::Error) {
            source.outcome = ESourceOutcome::Refused;
            source.refusal = finding.code;
        }
    }
}

std::optional<int64_t> CTextureBuilder::CropImage(SImageInfo& record, CCharString* reason,
                                                  SCropMargins* margins) {
    const CCanvas& source = *record.canvas;
    const int32_t w = source.GetWidth();
    const int32_t h = source.GetHeight();
    const int32_t bytesPerPixel = source.GetBitsPerPixel() / 8;
    if (w == 0 || h == 0 || (bytesPerPixel != 2 && bytesPerPixel != 4)) {
        return 0;
    }
    // The analysis runs on interface images, whose alpha is A4R4G4B4's top nibble at 16 bits
    // and byte 3 at 32.
    const Graphics::EPixelFormat format =
        bytesPerPixel == 4 ? Graphics::EPixelFormat::BytesBGRA : Graphics::EPixelFormat::A4R4G4B4;
    const uint8_t* pixels = source.GetPixels();
    const int32_t pitch = source.GetPitch();
    auto visible = [&](int32_t x, int32_t y) {
        return Graphics::IsVisible(format,
                                   pixels + int64_t{y} * pitch + int64_t{x} * bytesPerPixel);
    };

    // Rows are scanned whole for the top and bottom; columns only between them.
    int32_t top = -1;
    for (int32_t y = 0; y < h && top < 0; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (visible(x, y)) {
                top = y;
                break;
            }
        }
    }
    int32_t left = 0;
    int32_t right = 1;
    int32_t bottom = 1;
    const bool empty = top < 0;
    if (empty) {
        // No visible pixel: one transparent pixel at the top-left corner stays.
        top = 0;
    } else {
        int32_t lastRow = top;
        for (int32_t y = h - 1; y > top; --y) {
            bool found = false;
            for (int32_t x = 0; x < w && !found; ++x) {
                found = visible(x, y);
            }
            if (found) {
                lastRow = y;
                break;
            }
        }
        int32_t firstColumn = w;
        int32_t lastColumn = -1;
        for (int32_t y = top; y <= lastRow; ++y) {
            for (int32_t x = 0; x < firstColumn; ++x) {
                if (visible(x, y)) {
                    firstColumn = x;
                    break;
                }
            }
            for (int32_t x = w - 1; x > lastColumn; --x) {
                if (visible(x, y)) {
                    lastColumn = x;
                    break;
                }
            }
        }
        left = std::max(firstColumn - 1, 0);
        right = lastColumn + 1;
        top = std::max(top - 1, 0);
        bottom = lastRow + 1;
    }

    std::unique_ptr<CCanvas> cropped = CopyRect(source, left, top, right - left, bottom - top);
    if (!cropped) {
        if (reason) {
            *reason = "out of memory";
        }
        return std::nullopt;
    }
    if (empty) {
        std::memset(cropped->Lock(), 0, static_cast<size_t>(bytesPerPixel));
        cropped->Unlock();
    }
    const int64_t cutOff = int64_t{w} * h - int64_t{right - left} * (bottom - top);
    if (margins) {
        *margins = {.left = left, .top = top, .right = w - right, .bottom = h - bottom};
    }
    record.originX -= left;
    record.originY -= top;
    record.canvas = std::move(cropped);
    return cutOff;
}

bool CTextureBuilder::WidenTo32Bit(CCanvas& canvas) {
    if (canvas.GetBitsPerPixel() != 16) {
        return canvas.GetBitsPerPixel() == 32;
    }
    CCanvas wide;
    if (!wide.Create(canvas.GetWidth(), canvas.GetHeight(), 32)) {
        return false;
    }
    Graphics::WidenRow(canvas.GetPixels(), static_cast<size_t>(canvas.GetPixelCount()),
                       wide.Lock());
    wide.Unlock();
    if (!canvas.Create(wide.GetWidth(), wide.GetHeight(), 32)) {
        return false;
    }
    std::memcpy(canvas.Lock(), wide.GetPixels(), static_cast<size_t>(wide.GetSize()));
    canvas.Unlock();
    return true;
}

bool CTextureBuilder::CutLargeImage(const SImageInfo& source,
                                    std::vector<std::unique_ptr<SImageInfo>>& pieces,
                                    CCharString* reason) {
    const CCanvas& canvas = *source.canvas;
    const int32_t nx = canvas.GetWidth() / kTextureSize;
    const int32_t rx = canvas.GetWidth() % kTextureSize;
    const int32_t ny = canvas.GetHeight() / kTextureSize;
    const int32_t ry = canvas.GetHeight() % kTextureSize;
    const int32_t columns = nx + 1;
    const int32_t count = columns * (ny + 1);

    // Cut apart first, so that a failure leaves pieces as it was.
    std::vector<std::unique_ptr<SImageInfo>> cut;
    cut.reserve(static_cast<size_t>(count));
    auto add = [&](int32_t q, int32_t r, int32_t w, int32_t h, int32_t index) {
        auto piece = std::make_unique<SImageInfo>();
        piece->canvas = CopyRect(canvas, q * kTextureSize, r * kTextureSize, w, h);
        if (!piece->canvas) {
            return false;
        }
        piece->path = source.path;
        piece->originX = index;
        piece->originY = count;
        piece->piecesPerRow = columns;
        cut.push_back(std::move(piece));
        return true;
    };
    // Full pieces row by row, then the last column, the last row and the corner.
    bool complete = true;
    for (int32_t r = 0; r < ny && complete; ++r) {
        for (int32_t q = 0; q < nx && complete; ++q) {
            complete = add(q, r, kTextureSize, kTextureSize, r * columns + q);
        }
    }
    for (int32_t r = 0; r < ny && complete; ++r) {
        complete = add(nx, r, rx, kTextureSize, columns * (r + 1) - 1);
    }
    for (int32_t q = 0; q < nx && complete; ++q) {
        complete = add(q, ny, kTextureSize, ry, ny * columns + q);
    }
    if (!complete || !add(nx, ny, rx, ry, ny * columns + nx)) {
        if (reason) {
            *reason = "out of memory";
        }
        return false;
    }
    pieces.reserve(pieces.size() + cut.size());
    for (std::unique_ptr<SImageInfo>& piece : cut) {
        pieces.push_back(std::move(piece));
    }
    return true;
}

void CTextureBuilder::CopyIntoTexture(CCanvas& texture, const CCanvas& image, int32_t x,
                                      int32_t y) {
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    if (w == 0 || h == 0 || x < 0 || y < 0 || x + w > texture.GetWidth() ||
        y + h > texture.GetHeight() || image.GetBitsPerPixel() != texture.GetBitsPerPixel()) {
        return;
    }
    const int32_t bytesPerPixel = texture.GetBitsPerPixel() / 8;
    const uint8_t* from = image.GetPixels();
    uint8_t* to = texture.Lock();
    for (int32_t row = 0; row < h; ++row) {
        std::memcpy(to + static_cast<int64_t>(y + row) * texture.GetPitch() +
                        static_cast<int64_t>(x) * bytesPerPixel,
                    from + static_cast<int64_t>(row) * image.GetPitch(),
                    static_cast<size_t>(w) * bytesPerPixel);
    }
    texture.Unlock();
}

void CTextureBuilder::FillTextures(const std::vector<SPlacement>& placements) {
    std::vector<std::vector<const SPlacement*>> byTexture(textures_.size());
    for (const SPlacement& placement : placements) {
        const auto texture = static_cast<size_t>(placement.texture);
        if (byTexture.size() <= texture) {
            byTexture.resize(texture + 1);
        }
        byTexture[texture].push_back(&placement);
    }
    textures_.resize(byTexture.size());
    const int32_t bitsPerPixel = use32Bit_ ? 32 : 16;
    const auto fill = [&](size_t t) {
        if (!textures_[t]) {
            textures_[t] = std::make_unique<CCanvas>();
            if (!textures_[t]->Create(kTextureSize, kTextureSize, bitsPerPixel)) {
                throw std::bad_alloc();
            }
        }
        for (const SPlacement* placement : byTexture[t]) {
            SImageInfo& record = *images_[static_cast<size_t>(placement->item)];
            CopyIntoTexture(*textures_[t], *record.canvas, placement->x, placement->y);
            GfxBrin::CImage& image = *record.image;
            image.SetTextureHandle(placement->texture);
            image.SetOffset(placement->x, placement->y);
            image.SetWidth(record.canvas->GetWidth());
            image.SetHeight(record.canvas->GetHeight());
            image.SetOrigin(record.originX, record.originY);
        }
    };

    // Every texture is filled by one thread alone; this thread takes its share too, so fewer
    // helpers (none, when none can be started) only make the stage slower. A failure stops
    // the others and is thrown on here, as the stage would throw it without helpers.
    std::atomic<size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            for (size_t t = next++; t < byTexture.size(); t = next++) {
                fill(t);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            failure = failure ? failure : std::current_exception();
            next = byTexture.size();
        }
    };
    const size_t threads = std::min(byTexture.size(), ThreadCount(threads_));
    std::vector<std::thread> helpers;
    try {
        for (size_t i = 1; i < threads; ++i) {
            helpers.emplace_back(work);
        }
    } catch (const std::system_error&) {
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void CTextureBuilder::RecordPlacements(const std::vector<SPlacement>& placements) {
    for (const SPlacement& placement : placements) {
        const SImageInfo& record = *images_[static_cast<size_t>(placement.item)];
        if (record.source < 0) {
            continue;
        }
        SSourceRecord& source = sources_[static_cast<size_t>(record.source)];
        source.placements.push_back(
            {.piece = libraryKind_ == ELibraryKind::LargeImage ? record.originX : 0,
             .texture = placement.texture,
             .x = placement.x,
             .y = placement.y,
             .width = record.canvas->GetWidth(),
             .height = record.canvas->GetHeight()});
        if (libraryKind_ != ELibraryKind::LargeImage) {
            source.freshOrigin = std::pair{record.originX, record.originY};
        }
        if (source.outcome == ESourceOutcome::Read) {
            source.outcome = ESourceOutcome::Placed;
        }
    }
}

void CTextureBuilder::MarkBuilt(const SImageInfo& record) {
    if (record.source >= 0) {
        SSourceRecord& source = sources_[static_cast<size_t>(record.source)];
        if (source.outcome == ESourceOutcome::Placed) {
            source.outcome = ESourceOutcome::Built;
        }
    }
}

void CTextureBuilder::MarkUnused() {
    for (SSourceRecord& source : sources_) {
        if (source.outcome == ESourceOutcome::Placed) {
            source.outcome = ESourceOutcome::Unused;
        }
    }
}

void CTextureBuilder::BuildTextures(AProgressSink& progress) {
    progress.SetMaximum(static_cast<int>(images_.size()));
    std::vector<SPackItem> items(images_.size());
    for (size_t i = 0; i < images_.size(); ++i) {
        const SImageInfo& record = *images_[i];
        items[i].width = record.canvas->GetWidth();
        items[i].height = record.canvas->GetHeight();
        items[i].path = &record.path;
        // Equal pieces of one large image share their path; their grid index orders them.
        items[i].tieBreak = libraryKind_ == ELibraryKind::LargeImage ? record.originX : 0;
    }
    const std::vector<SPlacement> placements = PackTextures(items);

    FillTextures(placements);
    RecordPlacements(placements);
    placedImages_.reserve(placements.size());
    // Released here, not by the filling threads: the canvases come from the heaps of all
    // read workers, and freeing them from many threads at once contends for those. In file
    // order, each heap gets its blocks back in the order it gave them out.
    for (std::unique_ptr<SImageInfo>& record : images_) {
        record->canvas.reset();
    }
    for (const SPlacement& placement : placements) {
        placedImages_.push_back(std::move(images_[static_cast<size_t>(placement.item)]));
        progress.Step();
    }
    images_.clear();

    const int64_t total =
        static_cast<int64_t>(textures_.size()) * kTexturePixels * (use32Bit_ ? 4 : 2);
    buildLog_->AppendLine("Total size of textures:     " + std::to_string(total) + " bytes");
    buildLog_->AppendLine("  - analysed imagesize:     " + std::to_string(total - analysedBytes_) +
                          " bytes    ( equals bytes lost in unused texture-space )");
}

void CTextureBuilder::CreateInterfaceObjects(AProgressSink& progress, CGfxBuilder& library) {
    library.MarkAllImagesUnplaced();
    progress.SetMaximum(GetFileCount());
    CObjectIndex index(library);
    CSourceClaims claims;
    for (std::unique_ptr<SImageInfo>& record : placedImages_) {
        const SSourceName name = ParseSourceName(record->path, true);
        GfxBrin::AGfxObject* object = index.Find(name.handle);
        // Made only where the image goes into an object: one of another type takes nothing.
        auto claim = [&] {
            MarkBuilt(*record);
            const int32_t frame = name.isAnimation ? name.frameIndex : -1;
            if (const CCharString* first = claims.Claim(name.handle, frame, record->path)) {
                const std::string entry = name.isAnimation
                                              ? "frame " + std::to_string(frame) +
                                                    " of animation " + Unsigned(name.handle)
                                              : "sprite " + Unsigned(name.handle);
                buildLog_->AddFinding(DuplicateFinding(record->path, name, entry, *first,
                                                       "the image placed last is used"));
            }
        };
        if (name.isAnimation) {
            if (!object) {
                auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
                animation->SetHandle(name.handle);
                animation->AddEmptyImages(name.frameCount);
                animation->SetImageAt(name.frameIndex, std::move(record->image));
                index.Add(library, std::move(animation));
                claim();
            } else if (object->GetType() == GfxBrin::GFX_INTERFACEANIMATION) {
                auto* animation = static_cast<GfxBrin::CAnimation*>(object);
                // Frames added to the sources since the last build get entries of their own.
                if (name.frameIndex >= animation->GetImageCount() &&
                    name.frameIndex < name.frameCount) {
                    animation->AddEmptyImages(name.frameCount - animation->GetImageCount());
                }
                const GfxBrin::CImage* old = animation->GetImageAt(name.frameIndex);
                record->image->SetOrigin(old ? old->GetOriginX() : 0, old ? old->GetOriginY() : 0);
                animation->SetImageAt(name.frameIndex, std::move(record->image));
                claim();
            }
        } else {
            if (!object) {
                auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
                sprite->SetHandle(name.handle);
                sprite->SetImage(std::move(record->image));
                index.Add(library, std::move(sprite));
                claim();
            } else if (object->GetType() == GfxBrin::GFX_INTERFACESPRITE) {
                auto* sprite = static_cast<GfxBrin::CSprite*>(object);
                const GfxBrin::CImage* old = sprite->GetImage();
                record->image->SetOrigin(old ? old->GetOriginX() : 0, old ? old->GetOriginY() : 0);
                sprite->SetImage(std::move(record->image));
                claim();
            }
        }
        progress.Step();
    }
    progress.SetPosition(0);
    MarkUnused();
    library.SetTextures(std::move(textures_));
    textures_.clear();
    CheckObjects(library);
}

void CTextureBuilder::CreateLargeImageObjects(AProgressSink& progress, CGfxBuilder& library) {
    library.MarkAllImagesUnplaced();
    progress.SetMaximum(static_cast<int>(placedImages_.size()));
    CObjectIndex index(library);
    CSourceClaims claims;
    for (std::unique_ptr<SImageInfo>& record : placedImages_) {
        const SSourceName name = ParseSourceName(record->path, false);
        GfxBrin::AGfxObject* object = index.Find(name.handle);
        if (!object || object->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            MarkBuilt(*record);
            if (const CCharString* first = claims.Claim(name.handle, -1, record->path)) {
                buildLog_->AddFinding(DuplicateFinding(record->path, name,
                                                       "large image " + Unsigned(name.handle),
                                                       *first, "the pieces placed last are used"));
            }
        }
        if (!object) {
            auto large = std::make_unique<GfxBrin::CLargeImage>();
            large->SetHandle(name.handle);
            large->AddEmptyPieces(record->originY);
            large->SetPieceAt(record->originX, std::move(record->image));
            large->SetColumns(record->piecesPerRow);
            index.Add(library, std::move(large));
        } else if (object->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            auto* large = static_cast<GfxBrin::CLargeImage*>(object);
            // A picture that grew since the last build gets the slots of its new grid.
            if (record->originX >= large->GetPieceCount()) {
                large->AddEmptyPieces(record->originY - large->GetPieceCount());
                large->SetColumns(record->piecesPerRow);
            }
            large->SetPieceAt(record->originX, std::move(record->image));
        }
        progress.Step();
    }
    progress.SetPosition(0);
    MarkUnused();
    library.SetTextures(std::move(textures_));
    textures_.clear();
    CheckObjects(library);
}

void CTextureBuilder::ReportMissingFrames(int32_t handle, const std::string& prefix, int32_t first,
                                          int32_t end) {
    if (end - first <= kMaxListedMissingFrames) {
        for (int32_t j = first; j < end; ++j) {
            buildLog_->AddFinding(ObjectFinding(EFindingCode::FrameMissing, handle,
                                                prefix + "Missing Frame ( " + std::to_string(j) +
                                                    " ) in animation-object. (No gfx)",
                                                j));
        }
        return;
    }
    buildLog_->AddFinding(ObjectFinding(
        EFindingCode::FrameMissing, handle,
        prefix + "Missing Frames ( " + std::to_string(first) + " to " + std::to_string(end - 1) +
            " ) in animation-object. (No gfx) (" + std::to_string(end - first) + " frames)",
        first, end - first));
}

void CTextureBuilder::CheckObjects(CGfxBuilder& library) {
    // The walk covers the objects held when it begins; RemoveObject (h) only ever removes
    // the object being looked at or one already looked at, so the rest stay valid.
    std::vector<GfxBrin::AGfxObject*> objects;
    objects.reserve(library.GetObjects().size());
    for (const auto& object : library.GetObjects()) {
        objects.push_back(object.get());
    }
    for (GfxBrin::AGfxObject* object : objects) {
        const int32_t handle = object->GetHandle();
        const std::string prefix = "SERIOUS WARNING: [Handle " + Unsigned(handle) + "] ";
        const int type = object->GetType();
        if (GfxBrin::IsAnimationType(type)) {
            auto* animation = static_cast<GfxBrin::CAnimation*>(object);
            const int32_t count = animation->GetImageCount();
            for (int32_t j = 0; j < count;) {
                const GfxBrin::CImage* image = animation->GetImageAt(j);
                if (!image) {
                    int32_t end = j + 1;
                    while (end < count && !animation->GetImageAt(end)) {
                        ++end;
                    }
                    ReportMissingFrames(handle, prefix, j, end);
                    j = end;
                    continue;
                }
                if (image->GetTextureHandle() == -1) {
                    buildLog_->AddFinding(ObjectFinding(
                        EFindingCode::FrameLost, handle,
                        prefix + "Updated animation-object does not have 'gfx' for frame ( " +
                            std::to_string(j) + " ) anymore. Removing Imageobject...",
                        j));
                    animation->SetImageAt(j, nullptr);
                }
                ++j;
            }
        } else if (GfxBrin::IsSpriteType(type)) {
            const GfxBrin::CImage* image = object->GetImage();
            if (!image) {
                buildLog_->AddFinding(ObjectFinding(
                    EFindingCode::SpriteEmpty, handle,
                    prefix + "No Graphics (gfx) for sprite-object. Removing Imageobject..."));
                library.RemoveObject(handle);
            } else if (image->GetTextureHandle() == -1) {
                buildLog_->AddFinding(
                    ObjectFinding(EFindingCode::SpriteLost, handle,
                                  prefix + "Updated sprite-object does not have 'gfx' anymore. "
                                           "Removing Imageobject..."));
                library.RemoveObject(handle);
            }
        }
    }
}

} // namespace EditorBrin
