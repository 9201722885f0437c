#pragma once

#include "basic/CCharString.h"
#include "editor/LibraryKind.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

class CGfxBuilder;

/// What a build from a set of source files would take from a library: the objects for
/// which no file provides an image; and what it would add. Predicted from the file names alone,
/// before anything is read, so that a build that would empty the library can be stopped in time.
struct SRemovalEstimate {
    int objects = 0;            ///< objects the library holds
    int spritesRemoved = 0;     ///< sprites the build removes
    int animationsEmptied = 0;  ///< animations left without any image
    int largeImagesEmptied = 0; ///< large images left without any piece
    int added = 0;              ///< objects the build creates: handles the library lacks

    /// The build would more than double a library that has objects, by 200 or more: worth a
    /// question, since a wrong directory (a parent, say) looks like that.
    bool AddsMany() const {
        return objects > 0 && added >= 200 && static_cast<int64_t>(added) > objects;
    }

    int Losing() const { return spritesRemoved + animationsEmptied + largeImagesEmptied; }
    /// More than half of the library's objects would lose their images.
    bool LosesMostObjects() const {
        return static_cast<int64_t>(Losing()) * 2 > static_cast<int64_t>(objects);
    }
};

/// Predicts which objects of library a build of libraryKind from files gets
/// no image for, by the naming convention of the source files. Files the build later fails
/// to read count as providing their image.
SRemovalEstimate EstimateRemovals(const CGfxBuilder& library,
                                  const std::vector<Basic::CCharString>& files,
                                  ELibraryKind libraryKind);

} // namespace EditorBrin
