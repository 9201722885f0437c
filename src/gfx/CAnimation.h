#pragma once

#include "gfx/AGfxObject.h"
#include "gfx/CCellGridObject.h"
#include "gfx/CImage.h"
#include "gfx/SFrame.h"

#include <memory>
#include <vector>

namespace GfxBrin {

/// A sequence of images (entries may be empty) and a frame list that plays them.
class CAnimation : public AGfxObject {
public:
    CAnimation();

    /// The image the first frame shows; null when the list is empty, the first frame is
    /// a special entry or names no existing image.
    CImage* GetImage() override;
    bool Read(Basic::CFileStream& stream) override;
    bool Write(Basic::CFileStream& stream) const override;
    EGfxType GetType() const override { return GFX_ANIMATION; }

    int32_t GetImageCount() const override { return static_cast<int32_t>(images_.size()); }
    CImage* GetImageAt(int32_t i) const override;
    /// Stores image at entry i (releasing the old one); ignored when i is out of range.
    void SetImageAt(int32_t i, std::unique_ptr<CImage> image);
    /// Appends n empty entries.
    void AddEmptyImages(int32_t n);
    const std::vector<SFrame>& GetFrames() const { return frames_; }
    void SetFrames(const std::vector<SFrame>& frames) { frames_ = frames; }

private:
    std::vector<std::unique_ptr<CImage>> images_;
    std::vector<SFrame> frames_;
};

class CInterfaceAnimation : public CAnimation {
public:
    EGfxType GetType() const override { return GFX_INTERFACEANIMATION; }
};

/// An animation with a blocking grid.
class CCellAnimation : public CCellGridObject<CAnimation> {
public:
    EGfxType GetType() const override { return GFX_CELLANIMATION; }
};

} // namespace GfxBrin
