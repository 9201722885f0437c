#include "editor/LibraryChanges.h"

#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>

namespace EditorBrin {

bool SameImagePixels(const CGfxBuilder& before, const GfxBrin::CImage& a, const CGfxBuilder& after,
                     const GfxBrin::CImage& b) {
    const Graphics::CCanvas* textureA = before.GetTexture(a.GetTextureHandle());
    const Graphics::CCanvas* textureB = after.GetTexture(b.GetTextureHandle());
    if (!textureA || !textureB) {
        return textureA == textureB;
    }
    if (textureA->GetBitsPerPixel() != textureB->GetBitsPerPixel()) {
        return false;
    }
    const size_t rowBytes =
        static_cast<size_t>(a.GetWidth()) * static_cast<size_t>(textureA->GetBitsPerPixel() / 8);
    for (int32_t y = 0; y < a.GetHeight(); ++y) {
        const int32_t rowA = a.GetOffsetY() + y;
        const int32_t rowB = b.GetOffsetY() + y;
        if (rowA >= textureA->GetHeight() || rowB >= textureB->GetHeight() ||
            a.GetOffsetX() + a.GetWidth() > textureA->GetWidth() ||
            b.GetOffsetX() + b.GetWidth() > textureB->GetWidth()) {
            return false;
        }
        const uint8_t* pixelsA = textureA->GetPixels() + rowA * textureA->GetPitch() +
                                 a.GetOffsetX() * (textureA->GetBitsPerPixel() / 8);
        const uint8_t* pixelsB = textureB->GetPixels() + rowB * textureB->GetPitch() +
                                 b.GetOffsetX() * (textureB->GetBitsPerPixel() / 8);
        if (std::memcmp(pixelsA, pixelsB, rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

namespace {

/// The handle as the user sees it: unsigned.
uint32_t Unsigned(int32_t handle) {
    return static_cast<uint32_t>(handle);
}

/// FindObject by a hash index: a search of the list per object would make comparing big
/// libraries quadratic. Gives the first object with a handle, as the library does.
class CFirstByHandle {
public:
    explicit CFirstByHandle(const CGfxBuilder& library) {
        for (const auto& object : library.GetObjects()) {
            objects_.emplace(object->GetHandle(), object.get());
        }
    }
    const GfxBrin::AGfxObject* Find(int32_t handle) const {
        const auto found = objects_.find(handle);
        return handle == -1 || found == objects_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<int32_t, const GfxBrin::AGfxObject*> objects_;
};

/// The origin a build into a new library gives each image, by (handle, image index), from the
/// sources whose image went into an object.
class CFreshOrigins {
public:
    explicit CFreshOrigins(const std::vector<SSourceRecord>* sources) {
        if (!sources) {
            return;
        }
        for (const SSourceRecord& source : *sources) {
            if (source.outcome != ESourceOutcome::Built || !source.handle || !source.freshOrigin ||
                source.kind == ESourceObjectKind::LargeImage) {
                continue;
            }
            const int32_t index =
                source.kind == ESourceObjectKind::Animation ? source.frameIndex : 0;
            origins_[{static_cast<int32_t>(*source.handle), index}] = *source.freshOrigin;
        }
    }
    std::pair<int32_t, int32_t> Of(int32_t handle, int32_t index) const {
        const auto found = origins_.find({handle, index});
        return found == origins_.end() ? std::pair{0, 0} : found->second;
    }

private:
    std::map<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> origins_;
};

/// True when object is an animation whose frame list is not the one a new animation gets.
bool HasEditedFrames(const GfxBrin::AGfxObject& object) {
    if (!GfxBrin::IsAnimationType(object.GetType())) {
        return false;
    }
    const auto& frames = static_cast<const GfxBrin::CAnimation&>(object).GetFrames();
    return !(frames.size() == 1 && frames.front() == GfxBrin::kDefaultFrame);
}

} // namespace

std::string SObjectChange::Text() const {
    return detail.empty() ? std::to_string(handle) : std::to_string(handle) + ": " + detail;
}

SLibraryChanges CompareLibraries(const CGfxBuilder& before, const CGfxBuilder& after,
                                 const std::vector<SSourceRecord>* sources) {
    SLibraryChanges changes;
    const CFreshOrigins fresh(sources);
    // Reading every texel costs more than the rest of the comparison; a library compared
    // with itself (a check whose library is up to date) only has its kept edits to find.
    const bool itself = &before == &after;
    const CFirstByHandle beforeIndex(before);
    const CFirstByHandle afterIndex(after);
    for (const auto& object : before.GetObjects()) {
        if (!afterIndex.Find(object->GetHandle())) {
            changes.removed.push_back({Unsigned(object->GetHandle()), {}});
        }
    }
    for (const auto& object : after.GetObjects()) {
        const uint32_t handle = Unsigned(object->GetHandle());
        const GfxBrin::AGfxObject* old = beforeIndex.Find(object->GetHandle());
        if (!old) {
            changes.added.push_back({handle, {}});
            continue;
        }
        std::string what;
        std::string kept;
        if (old->GetFlags() != object->GetFlags()) {
            what += " flags";
        } else if (old->GetFlags() != 0) {
            kept += " flags";
        }
        if (old->GetImageCount() != object->GetImageCount()) {
            what += " images " + std::to_string(old->GetImageCount()) + " -> " +
                    std::to_string(object->GetImageCount());
        }
        if (HasEditedFrames(*object) && HasEditedFrames(*old) &&
            static_cast<const GfxBrin::CAnimation&>(*old).GetFrames() ==
                static_cast<const GfxBrin::CAnimation&>(*object).GetFrames()) {
            kept += " frames";
        }
        // The origins of large-image pieces are their place in the grid, no edit.
        const bool hasOrigins = object->GetType() != GfxBrin::GFX_LARGEIMAGE;
        bool originsKept = false;
        const int32_t count = std::min(old->GetImageCount(), object->GetImageCount());
        for (int32_t i = 0; i < count; ++i) {
            const GfxBrin::CImage* a = old->GetImageAt(i);
            const GfxBrin::CImage* b = object->GetImageAt(i);
            if (!a || !b) {
                continue;
            }
            std::string image;
            if (a->GetTextureHandle() != b->GetTextureHandle() ||
                a->GetOffsetX() != b->GetOffsetX() || a->GetOffsetY() != b->GetOffsetY()) {
                image += " placement";
            }
            if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) {
                image += " size";
            } else if (!itself && !SameImagePixels(before, *a, after, *b)) {
                image += " pixels";
            }
            if (!image.empty()) {
                what += " image " + std::to_string(i) + ":" + image;
            }
            const std::pair origin{b->GetOriginX(), b->GetOriginY()};
            originsKept = originsKept ||
                          (hasOrigins && std::pair{a->GetOriginX(), a->GetOriginY()} == origin &&
                           origin != fresh.Of(object->GetHandle(), i));
        }
        if (originsKept) {
            kept = " origins" + kept;
        }
        // Each part was added with a leading space.
        if (!what.empty()) {
            changes.updated.push_back({handle, what.substr(1)});
        }
        if (!kept.empty()) {
            changes.keptEdits.push_back({handle, kept.substr(1)});
        }
    }
    // By handle, whatever order the library keeps its objects in.
    for (std::vector<SObjectChange>* list :
         {&changes.added, &changes.removed, &changes.updated, &changes.keptEdits}) {
        std::stable_sort(
            list->begin(), list->end(),
            [](const SObjectChange& a, const SObjectChange& b) { return a.handle < b.handle; });
    }
    return changes;
}

} // namespace EditorBrin
