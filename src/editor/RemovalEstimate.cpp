/*
 * Compares the handles that source names promise with the objects a library holds, without opening
 * a source. The names are first sorted into one handle set for each kind of object. One walk over
 * the library then counts the objects whose set lacks their handle and collects the handles it
 * meets, and the promised handles not among those are counted as added.
 */
#include "editor/RemovalEstimate.h"

#include "editor/CGfxBuilder.h"
#include "editor/SourceName.h"
#include "gfx/AGfxObject.h"

#include <unordered_set>

namespace EditorBrin {

SRemovalEstimate EstimateRemovals(const CGfxBuilder& library,
                                  const std::vector<Basic::CCharString>& files,
                                  ELibraryKind libraryKind) {
    const bool interfaceLibrary = libraryKind != ELibraryKind::LargeImage;
    // Handles that receive an image: sprite files, animation frames that lie inside their
    // animation (the others are refused when read), large-image pictures.
    std::unordered_set<int32_t> spriteHandles;
    std::unordered_set<int32_t> animationHandles;
    std::unordered_set<int32_t> largeImageHandles;
    for (const Basic::CCharString& file : files) {
        const SSourceName name = ParseSourceName(file, interfaceLibrary);
        if (!interfaceLibrary) {
            largeImageHandles.insert(name.handle);
        } else if (!name.isAnimation) {
            spriteHandles.insert(name.handle);
        } else if (name.frameIndex < name.frameCount) {
            // Frame index 3 of 4 counts and index 4 of 4 does not; a single valid frame is enough
            // to feed the animation.
            animationHandles.insert(name.handle);
        }
    }

    SRemovalEstimate estimate;
    // A build hands each image to the first object of its handle only, and only of the
    // class that kind of library builds.
    std::unordered_set<int32_t> seen;
    for (const auto& object : library.GetObjects()) {
        // Counts objects of every type, including those that none of the branches below judges.
        ++estimate.objects;
        const int32_t handle = object->GetHandle();
        // False for a repeated handle, whatever the types: two interface sprites with handle 7 and
        // one file for it give one fed sprite and one removed.
        const bool first = seen.insert(handle).second;
        const int type = object->GetType();
        if (GfxBrin::IsSpriteType(type)) {
            const bool fed = first && interfaceLibrary && type == GfxBrin::GFX_INTERFACESPRITE &&
                             spriteHandles.count(handle) != 0;
            estimate.spritesRemoved += fed ? 0 : 1;
        } else if (GfxBrin::IsAnimationType(type)) {
            const bool fed = first && interfaceLibrary && type == GfxBrin::GFX_INTERFACEANIMATION &&
                             animationHandles.count(handle) != 0;
            estimate.animationsEmptied += fed ? 0 : 1;
        } else if (type == GfxBrin::GFX_LARGEIMAGE) {
            const bool fed = first && !interfaceLibrary && largeImageHandles.count(handle) != 0;
            estimate.largeImagesEmptied += fed ? 0 : 1;
        }
    }
    // A set rather than a sum, so a new handle named by both a sprite file and an animation file
    // counts once. A handle the library holds for an object of another kind is not counted as
    // added.
    std::unordered_set<int32_t> created;
    for (const auto* handles : {&spriteHandles, &animationHandles, &largeImageHandles}) {
        for (const int32_t handle : *handles) {
            if (seen.count(handle) == 0) {
                created.insert(handle);
            }
        }
    }
    estimate.added = static_cast<int>(created.size());
    return estimate;
}

} // namespace EditorBrin
