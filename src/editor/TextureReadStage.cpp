#include "editor/CTextureBuilder.h"

#include "basic/Directory.h"
#include "basic/RunInOrder.h"
#include "basic/SystemFile.h"
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/ImageOperations.h"
#include "editor/LibraryConstants.h"
#include "editor/QuantizeImage.h"
#include "editor/SourceFormats.h"
#include "editor/SourceName.h"
#include "editor/TextureBuilderFindings.h"
#include "editor/TextureFormat.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"
#include "graphics/ImageFile.h"
#include "graphics/PixelFormat.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace EditorBrin {

namespace {

using Basic::CCharString;
using Graphics::CCanvas;
using TextureStages::SourceFinding;
using TextureStages::Unsigned;

/// More workers than this only cost memory and start-up time; reading is bound by the disk
/// long before.
constexpr size_t kMaxReadWorkers = 256;

using Basic::ThreadCount;

/// Source files up to this size are read without taking room in the read budget.
constexpr int64_t kSmallReadFile = int64_t{1} << 20;

/// A source without alpha in a 16-bit interface library, where none of its pixels shows.
SBuildFinding InvisibleFinding(const CCharString& path, const SSourceName& name, int32_t depth) {
    return SourceFinding(
        EFindingCode::ImageInvisible, path, name,
        CCharString("Image '") + path + "' is a " +
            (depth > 0 ? CCharString(depth) + "-bit source" : CCharString("source")) +
            " without alpha: every pixel is invisible in a 16-bit interface "
            "library");
}

SBuildFinding TooBigFinding(const CCharString& path, const SSourceName& name) {
    return SourceFinding(EFindingCode::ImageTooBig, path, name,
                         CCharString("ERROR:  Image '") + path +
                             "' is bigger than a 256x256 texture");
}

int64_t ByteSize(const CCanvas& canvas) {
    return int64_t{canvas.GetWidth()} * canvas.GetHeight() * (canvas.GetBitsPerPixel() / 8);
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

Basic::SResult CTextureBuilder::ReadSource(const CCharString& path, const SSourceName& name,
                                           SReadResult& result) const {
    CCharString reason;
    // The file is read once, whole, for the header probe and the reader alike; the read
    // tells a FIFO or a directory without waiting on it.
    const Graphics::CHeldImageFile file(path.GetText());
    if (!file.IsRead()) {
        return Basic::SResult::Fail(file.Reason());
    }
    const bool interfaceLibrary = settings_.IsInterface();
    const bool use32Bit = settings_.is32Bit;
    const bool analyse = settings_.Analyses();
    auto record = std::make_unique<SImageInfo>();
    record->path = path;
    // The reader of the source format, into the layout of this library's textures.
    const SSourceFormat& source = SourceFormatOf(settings_.sourceKind);
    if (!interfaceLibrary && !source.convertsToTarget) {
        return Basic::SResult::Fail(CCharString(source.name) +
                                    " sources cannot be read for a large-image library");
    }
    const Graphics::EPixelFormat format = ReadFormatOf(settings_.libraryKind, use32Bit);
    // Only inflating PNG data tells whether it reads, yet its header tells the size: a picture
    // too big whatever its pixels hold is dropped unread, with what a decoded one would count.
    if (source.kind == EImageKind::Png && source.probe) {
        SSourceHeader header;
        CCharString ignored;
        if (source.probe(path.GetText(), header, ignored) && TooBigByHeader(header, settings_)) {
            if (!use32Bit && !header.info.hasAlpha) {
                result.findings.push_back(InvisibleFinding(path, name, header.info.depth));
            }
            result.readBytes =
                int64_t{header.width} * header.height * (Graphics::CanvasDepth(format) / 8);
            result.findings.push_back(TooBigFinding(path, name));
            return Basic::SResult::Ok();
        }
    }
    SSourceImageInfo info;
    // A quantizing 16-bit build reads the 8-bit channels and makes its texels itself.
    const bool quantizing =
        settings_.quantize != Graphics::EQuantize::Truncate && !use32Bit && source.convertsToTarget;
    std::vector<Graphics::SRgba> wide;
    bool read = source.read(path.GetText(), *record->canvas,
                            quantizing ? WideTarget(format) : format, info, reason);
    const int32_t wideWidth = record->canvas->GetWidth();
    if (read && quantizing && !TakeWideChannels(*record->canvas, format, info.hasAlpha, wide)) {
        read = false;
        reason = "out of memory";
    }
    record->originX = info.originX;
    record->originY = info.originY;
    const bool opaqueSource = use32Bit && !info.hasAlpha;
    // Some readers always give A4R4G4B4; a 32-bit build takes 32-bit pixels only.
    if (read && use32Bit && record->canvas->GetBitsPerPixel() == 16 &&
        !WidenTo32Bit(*record->canvas)) {
        read = false;
        reason = "out of memory";
    }
    if (!read) {
        return Basic::SResult::Fail(reason);
    }
    // Findings the log does not print: its text stays what every build wrote before.
    if (source.convertsToTarget && interfaceLibrary && !use32Bit && !info.hasAlpha) {
        result.findings.push_back(InvisibleFinding(path, name, info.depth));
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
            return Basic::SResult::Fail(reason);
        }
        result.pixelsCutOff = *cutOff;
        result.crop = margins;
    }
    result.analysedBytes = ByteSize(*record->canvas);
    if (quantizing) {
        const SCropMargins kept = result.crop.value_or(SCropMargins{});
        QuantizeInto(wide, wideWidth, kept.left, kept.top, format, settings_.quantize,
                     settings_.quantizeAlpha, *record->canvas);
        wide = {};
    }

    const CCanvas& canvas = *record->canvas;
    if (canvas.GetWidth() <= kTextureSize && canvas.GetHeight() <= kTextureSize) {
        if (!source.hasOrigin) {
            record->originX = 0;
            record->originY = 0;
        }
        if (!interfaceLibrary) {
            // A picture that fits one texture is a grid of one piece.
            record->originX = 0;
            record->originY = 0;
            record->pieceCount = 1;
            record->piecesPerRow = 1;
        }
        result.accepted.push_back(std::move(record));
    } else if (interfaceLibrary) {
        result.findings.push_back(TooBigFinding(path, name));
        result.analysedBytes = 0;
    } else if (Basic::SResult cut = CutLargeImage(*record, result.accepted); !cut) {
        return cut;
    }
    return Basic::SResult::Ok();
}

std::unique_ptr<CCanvas> CTextureBuilder::PreviousPixels(const GfxBrin::CImage& image) const {
    const CCanvas* texture = library_ ? library_->GetTexture(image.GetTextureHandle()) : nullptr;
    const int32_t x = image.GetOffsetX();
    const int32_t y = image.GetOffsetY();
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    if (!texture || texture->GetBitsPerPixel() != (settings_.is32Bit ? 32 : 16) || x < 0 || y < 0 ||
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
    // The record of image's pixels, appended to the result; null when it has none.
    auto keep = [&](const GfxBrin::CImage* image, int32_t originX, int32_t originY) -> SImageInfo* {
        std::unique_ptr<CCanvas> pixels = image ? PreviousPixels(*image) : nullptr;
        if (!pixels) {
            return nullptr;
        }
        auto record = std::make_unique<SImageInfo>();
        record->path = path;
        record->canvas = std::move(pixels);
        record->originX = originX;
        record->originY = originY;
        result.readBytes += ByteSize(*record->canvas);
        result.analysedBytes += ByteSize(*record->canvas);
        result.accepted.push_back(std::move(record));
        return result.accepted.back().get();
    };
    const int type = object->GetType();
    if (!settings_.IsInterface()) {
        if (type == GfxBrin::GFX_LARGEIMAGE) {
            const auto* large = static_cast<const GfxBrin::CLargeImage*>(object);
            for (int32_t i = 0; i < large->GetPieceCount(); ++i) {
                if (SImageInfo* piece = keep(large->GetPieceAt(i), 0, 0)) {
                    piece->pieceIndex = i;
                    piece->pieceCount = large->GetPieceCount();
                    piece->piecesPerRow = large->GetColumns();
                }
            }
        }
    } else if (name.isAnimation) {
        if (type == GfxBrin::GFX_INTERFACEANIMATION) {
            const GfxBrin::CImage* image =
                static_cast<const GfxBrin::CAnimation*>(object)->GetImageAt(name.frameIndex);
            keep(image, image ? image->GetOriginX() : 0, image ? image->GetOriginY() : 0);
        }
    } else if (type == GfxBrin::GFX_INTERFACESPRITE) {
        const GfxBrin::CImage* image = object->GetImage();
        keep(image, image ? image->GetOriginX() : 0, image ? image->GetOriginY() : 0);
    }
    return !result.accepted.empty();
}

CTextureBuilder::SReadResult CTextureBuilder::ReadOne(size_t index) const {
    SReadResult result;
    const CCharString& path = sources_[index].path;
    const SSourceName& name = sources_[index].name;
    auto unreadable = [&](const CCharString& why) {
        return SourceFinding(EFindingCode::ImageUnreadable, path, name,
                             CCharString("ERROR:  Image '") + path + "' could not be read (" + why +
                                 ")");
    };
    try {
        if (std::optional<SBuildFinding> refusal = RefuseName(name, path)) {
            result.findings.push_back(std::move(*refusal));
            return result;
        }
        CCharString reason;
        try {
            const Basic::SResult read = ReadSource(path, name, result);
            if (read) {
                return result;
            }
            reason = read.reason;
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

void CTextureBuilder::ReadImages(AProgressSink& progress) {
    const bool analyse = settings_.Analyses();
    const size_t count = files_.size();

    // Results are taken in file order whatever order the workers finish in, so the log, the
    // counters and the order of images are those of a one-thread run.
    auto take = [&](size_t i, SReadResult&& result) {
        const CCharString& path = files_[i];
        if (result.outOfMemory) {
            buildLog_->AddFinding(SourceFinding(
                EFindingCode::ImageUnreadable, path, sources_[i].name,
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
    const int64_t bigFile = std::min(kSmallReadFile, settings_.readBudget / 4);
    auto share = [&](size_t i) -> int64_t {
        try {
            // A PNG takes the room of its pixels, which its file size does not tell; the file
            // of any other source is as large as its pixels, and a look at its header would
            // cost every build an open of every file here, before the workers start.
            if (settings_.sourceKind == EImageKind::Png) {
                if (const std::optional<int64_t> decoded =
                        DecodedBytes(files_[i].GetText(), settings_)) {
                    return *decoded <= bigFile ? 0 : *decoded;
                }
            }
            // Asked on the worker just before it reads the file: the file stays open for
            // that read, so its size costs no second look. Its bytes stay in the worker's
            // buffer while the pixels, no larger than them, are decoded beside them.
            const int64_t size = Graphics::OpenImageFile(files_[i].GetText());
            return size <= bigFile ? 0 : 2 * size;
        } catch (...) {
            return 0; // the read reports what is wrong with the file
        }
    };
    auto read = [&](size_t i) {
        // What ReadOne could not report itself (there was no memory left for its line) is
        // reported when the file is taken; the other files are still read.
        try {
            return ReadOne(i);
        } catch (...) {
            SReadResult result;
            result.outOfMemory = true;
            return result;
        }
    };
    Basic::RunInOrder({.count = count,
                       .threads = std::min(ThreadCount(settings_.threads), kMaxReadWorkers),
                       .budget = settings_.readBudget},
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

bool CTextureBuilder::TooBigByHeader(const SSourceHeader& header, const SBuildSettings& settings) {
    if (!settings.IsInterface() ||
        (header.width <= kTextureSize && header.height <= kTextureSize)) {
        return false;
    }
    // The crop runs on every source but one without alpha in a 32-bit build, which keeps
    // every pixel visible; it can shrink any other to a texture's size.
    return !settings.Analyses() || (settings.is32Bit && !header.info.hasAlpha);
}

std::optional<int64_t> CTextureBuilder::DecodedBytes(const char* path,
                                                     const SBuildSettings& settings) {
    const SSourceFormat& source = SourceFormatOf(settings.sourceKind);
    SSourceHeader header;
    CCharString reason;
    // The probe's read refuses a FIFO without waiting for a writer.
    if (!source.probe || !source.probe(path, header, reason)) {
        return std::nullopt;
    }
    if (source.kind == EImageKind::Png && TooBigByHeader(header, settings)) {
        return 0;
    }
    // Readers that do not convert give 16-bit pixels, widened in a 32-bit build.
    return int64_t{header.width} * header.height * (settings.is32Bit ? 4 : 2);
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

} // namespace EditorBrin
