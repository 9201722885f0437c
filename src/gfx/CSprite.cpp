/*
 * Stores a sprite as a present word, followed by an image record only when that word is not 0.
 */
#include "gfx/CSprite.h"

#include "gfx/RecordIo.h"

namespace GfxBrin {

bool CSprite::Read(Basic::CFileStream& stream) {
    int32_t present = 0;
    if (!ReadWord(stream, present)) {
        return false;
    }
    // From here a failed image record leaves the sprite empty, not with its old image.
    image_.reset();
    if (present == 0) {
        return true;
    }
    auto image = std::make_unique<CImage>();
    if (!image->Read(stream)) {
        return false;
    }
    image_ = std::move(image);
    return true;
}

bool CSprite::Write(Basic::CFileStream& stream) const {
    if (!image_) {
        return stream.WriteInt(0) == 1;
    }
    return stream.WriteInt(1) == 1 && image_->Write(stream);
}

} // namespace GfxBrin
