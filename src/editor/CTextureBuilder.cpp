#include "editor/CTextureBuilder.h"

#include "basic/Directory.h"
#include "basic/RunInOrder.h"
#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/DensePacker.h"
#include "editor/IdenticalImages.h"
#include "editor/LibraryConstants.h"
#include "editor/SourceFormats.h"
#include "editor/SourceName.h"
#include "editor/TextureBuilderFindings.h"
#include "editor/TexturePacker.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

// The gathering, the packing and the order of the stages; the read stage lives in
// TextureReadStage.cpp, the pixel work in ImageOperations.cpp and the objects in
// TextureObjectStage.cpp.

namespace EditorBrin {

namespace TextureStages {

using Basic::CCharString;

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

} // namespace TextureStages

namespace {

using Basic::CCharString;
using Graphics::CCanvas;
using TextureStages::SourceFinding;

/// A gap in the handles longer than this is reported as one range line, and so is every
/// gap once this many single lines were written: a single file named 4000000000.tga must
/// not flood the log with billions of lines.
constexpr uint32_t kMaxListedGap = 10000;
constexpr uint64_t kMaxListedHandles = 100000;

using Basic::ThreadCount;

constexpr int64_t kTexturePixels = int64_t{kTextureSize} * kTextureSize;

/// Fills what record learns from its path's name in a library of interface or large images.
void NameSource(SSourceRecord& record, const CCharString& path, bool interfaceLibrary) {
    record.path = path;
    record.name = ParseSourceName(path, interfaceLibrary);
    const SSourceName& name = record.name;
    if (name.handle != kUnfitHandle) {
        record.handle = static_cast<uint32_t>(name.handle);
    }
    if (!interfaceLibrary) {
        record.kind = ESourceObjectKind::LargeImage;
    } else if (name.isAnimation) {
        record.kind = ESourceObjectKind::Animation;
        record.frameIndex = name.frameIndex;
        record.frameCount = name.frameCount;
    }
}

} // namespace

CTextureBuilder::CTextureBuilder(SBuildSettings settings) : settings_(std::move(settings)) {}
CTextureBuilder::~CTextureBuilder() = default;

void CTextureBuilder::GatherImages(ABuildLog& log) {
    buildLog_ = &log;
    buildLog_->Clear();
    pixelsCutOff_ = 0;
    readBytes_ = 0;
    analysedBytes_ = 0;
    std::vector<Basic::SListFailure> unlisted;
    Basic::ListFiles(files_, settings_.directory.GetText(),
                     SourceFormatOf(settings_.sourceKind).pattern, true, &unlisted, &directories_);
    sources_.assign(files_.size(), SSourceRecord());
    for (size_t i = 0; i < files_.size(); ++i) {
        NameSource(sources_[i], files_[i], settings_.IsInterface());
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

const SSourceName& CTextureBuilder::NameOf(const SImageInfo& record) const {
    // Every record of the build comes from a read source, which set its index.
    return sources_.at(static_cast<size_t>(record.source)).name;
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
    const int32_t bitsPerPixel = settings_.is32Bit ? 32 : 16;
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
            // A large-image piece's image stores its piece index and the piece count where an
            // interface image keeps its origin: the library files have always held them so.
            if (settings_.IsInterface()) {
                image.SetOrigin(record.originX, record.originY);
            } else {
                image.SetOrigin(record.pieceIndex, record.pieceCount);
            }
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
    const size_t threads = std::min(byTexture.size(), ThreadCount(settings_.threads));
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
        source.placements.push_back({.piece = settings_.IsInterface() ? 0 : record.pieceIndex,
                                     .texture = placement.texture,
                                     .x = placement.x,
                                     .y = placement.y,
                                     .width = record.canvas->GetWidth(),
                                     .height = record.canvas->GetHeight()});
        if (settings_.IsInterface()) {
            source.freshOrigin = std::pair{record.originX, record.originY};
        }
        if (source.outcome == ESourceOutcome::Read) {
            source.outcome = ESourceOutcome::Placed;
        }
    }
}

void CTextureBuilder::BuildTextures(AProgressSink& progress) {
    progress.SetMaximum(static_cast<int>(images_.size()));
    // Without aliases every image is its own first.
    std::vector<int32_t> firstOf(images_.size());
    for (size_t i = 0; i < images_.size(); ++i) {
        firstOf[i] = static_cast<int32_t>(i);
    }
    if (settings_.aliasIdentical && settings_.IsInterface()) {
        std::vector<const CCanvas*> canvases;
        canvases.reserve(images_.size());
        for (const auto& record : images_) {
            canvases.push_back(record->canvas.get());
        }
        firstOf = FindIdenticalImages(canvases);
    }
    std::vector<SPackItem> items;
    std::vector<int32_t> packed; ///< item -> index in images_
    items.reserve(images_.size());
    for (size_t i = 0; i < images_.size(); ++i) {
        if (firstOf[i] != static_cast<int32_t>(i)) {
            continue;
        }
        const SImageInfo& record = *images_[i];
        SPackItem item;
        item.width = record.canvas->GetWidth();
        item.height = record.canvas->GetHeight();
        item.path = &record.path;
        // Equal pieces of one large image share their path; their piece index orders them.
        item.tieBreak = settings_.IsInterface() ? 0 : record.pieceIndex;
        items.push_back(item);
        packed.push_back(static_cast<int32_t>(i));
    }
    std::vector<SPlacement> placements =
        settings_.densePack ? PackTexturesDense(items) : PackTextures(items);
    if (packed.size() != images_.size()) {
        // The others of a group follow their first, at its place.
        std::vector<std::vector<int32_t>> others(images_.size());
        for (size_t i = 0; i < images_.size(); ++i) {
            if (firstOf[i] != static_cast<int32_t>(i)) {
                others[static_cast<size_t>(firstOf[i])].push_back(static_cast<int32_t>(i));
            }
        }
        std::vector<SPlacement> all;
        all.reserve(images_.size());
        for (SPlacement placement : placements) {
            placement.item = packed[static_cast<size_t>(placement.item)];
            all.push_back(placement);
            const auto& group = others[static_cast<size_t>(placement.item)];
            if (group.empty()) {
                continue;
            }
            std::vector<CCharString> paths = {images_[static_cast<size_t>(placement.item)]->path};
            for (const int32_t other : group) {
                all.push_back({other, placement.texture, placement.x, placement.y});
                const CCanvas& canvas = *images_[static_cast<size_t>(other)]->canvas;
                aliasSavedBytes_ += int64_t{canvas.GetPitch()} * canvas.GetHeight();
                paths.push_back(images_[static_cast<size_t>(other)]->path);
            }
            aliasGroups_.push_back(std::move(paths));
        }
        placements = std::move(all);
    }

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
        static_cast<int64_t>(textures_.size()) * kTexturePixels * (settings_.is32Bit ? 4 : 2);
    buildLog_->AppendLine("Total size of textures:     " + std::to_string(total) + " bytes");
    buildLog_->AppendLine("  - analysed imagesize:     " + std::to_string(total - analysedBytes_) +
                          " bytes    ( equals bytes lost in unused texture-space )");
}

} // namespace EditorBrin
