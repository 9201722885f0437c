/*
 * Owns at most one image and offers it through the same indexed calls as the types with many
 * images. The interface variant differs only in the type it reports, while the cell variant also
 * stores a grid and answers cell queries from it.
 */
#pragma once

#include "gfx/AGfxObject.h"
#include "gfx/CCellGridObject.h"
#include "gfx/CImage.h"

#include <memory>

namespace GfxBrin {

/// A single image.
class CSprite : public AGfxObject {
public:
    CImage* GetImage() override { return image_.get(); }
    const CImage* GetImage() const { return image_.get(); }
    // Stays 1 without an image, so GetImageAt(0) can still return null.
    int32_t GetImageCount() const override { return 1; }
    CImage* GetImageAt(int32_t i) const override { return i == 0 ? image_.get() : nullptr; }
    /// Replaces (and releases) the current image.
    void SetImage(std::unique_ptr<CImage> image) { image_ = std::move(image); }

    bool Read(Basic::CFileStream& stream) override;
    bool Write(Basic::CFileStream& stream) const override;
    EGfxType GetType() const override { return GFX_SPRITE; }

private:
    std::unique_ptr<CImage> image_;
};

class CInterfaceSprite : public CSprite {
public:
    EGfxType GetType() const override { return GFX_INTERFACESPRITE; }
};

/// A sprite with a blocking grid.
class CCellSprite : public CCellGridObject<CSprite> {
public:
    EGfxType GetType() const override { return GFX_CELLSPRITE; }
};

} // namespace GfxBrin
