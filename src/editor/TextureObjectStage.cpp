#include "editor/CTextureBuilder.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "editor/SourceName.h"
#include "editor/TextureBuilderFindings.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace EditorBrin {

namespace {

using Basic::CCharString;
using TextureStages::SourceFinding;
using TextureStages::Unsigned;

/// A longer run of empty entries of one animation is reported as one range line: a loaded
/// library can hold millions of them.
constexpr int32_t kMaxListedMissingFrames = 100;

/// A finding about the object with handle, or about its entries from frame on.
SBuildFinding ObjectFinding(EFindingCode code, int32_t handle, CCharString text,
                            std::optional<int32_t> frame = std::nullopt, int32_t frames = 1) {
    SBuildFinding finding(code, std::move(text));
    finding.handle = static_cast<uint32_t>(handle);
    finding.frame = frame;
    finding.count = static_cast<uint64_t>(frames);
    return finding;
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

void CTextureBuilder::CreateInterfaceObjects(AProgressSink& progress, CGfxBuilder& library) {
    library.MarkAllImagesUnplaced();
    progress.SetMaximum(GetFileCount());
    CObjectIndex index(library);
    CSourceClaims claims;
    for (std::unique_ptr<SImageInfo>& record : placedImages_) {
        const SSourceName& name = NameOf(*record);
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
        const SSourceName& name = NameOf(*record);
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
            large->AddEmptyPieces(record->pieceCount);
            large->SetPieceAt(record->pieceIndex, std::move(record->image));
            large->SetColumns(record->piecesPerRow);
            index.Add(library, std::move(large));
        } else if (object->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            auto* large = static_cast<GfxBrin::CLargeImage*>(object);
            // A picture that grew since the last build gets the slots of its new grid.
            if (record->pieceIndex >= large->GetPieceCount()) {
                large->AddEmptyPieces(record->pieceCount - large->GetPieceCount());
                large->SetColumns(record->piecesPerRow);
            }
            large->SetPieceAt(record->pieceIndex, std::move(record->image));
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
