/*
 * Stores an animation as a counted list of optional images followed by a counted list of 16-byte
 * frame entries, and loads it back in the same order. Frames refer to images by index, so GetImage
 * resolves the first frame through the bounds check in GetImageAt, which also turns the negative
 * frame codes into null. A failed Read keeps the entries loaded up to that point, so the content
 * is complete only after it returns true.
 */
#include "gfx/CAnimation.h"

#include "gfx/RecordIo.h"

namespace GfxBrin {

CAnimation::CAnimation() : frames_{kDefaultFrame} {}

CImage* CAnimation::GetImage() {
    if (frames_.empty()) {
        return nullptr;
    }
    return GetImageAt(frames_.front().image);
}

CImage* CAnimation::GetImageAt(int32_t i) const {
    if (i < 0 || i >= GetImageCount()) {
        return nullptr;
    }
    return images_[static_cast<size_t>(i)].get();
}

void CAnimation::SetImageAt(int32_t i, std::unique_ptr<CImage> image) {
    if (i >= 0 && i < GetImageCount()) {
        images_[static_cast<size_t>(i)] = std::move(image);
    }
}

void CAnimation::AddEmptyImages(int32_t n) {
    if (n > 0) {
        images_.resize(images_.size() + static_cast<size_t>(n));
    }
}

bool CAnimation::Read(Basic::CFileStream& stream) {
    images_.clear();
    frames_.clear();
    int32_t imageCount = 0;
    // Every entry takes at least its present word, and the frame count follows the list.
    if (!ReadCount(stream, 4, 4, imageCount)) {
        return false;
    }
    images_.reserve(static_cast<size_t>(imageCount));
    for (int32_t i = 0; i < imageCount; ++i) {
        int32_t present = 0;
        if (!ReadWord(stream, present)) {
            return false;
        }
        // A zero word marks an empty entry and no image record follows it. The slot is still
        // added, because frames find later images by position.
        if (present == 0) {
            images_.emplace_back();
            continue;
        }
        auto image = std::make_unique<CImage>();
        if (!image->Read(stream)) {
            return false;
        }
        images_.push_back(std::move(image));
    }
    int32_t frameCount = 0;
    // At 16 bytes an entry, a count of 3 passes only if 48 bytes remain.
    if (!ReadCount(stream, 16, 0, frameCount)) {
        return false;
    }
    frames_.reserve(static_cast<size_t>(frameCount));
    for (int32_t i = 0; i < frameCount; ++i) {
        unsigned char words[16];
        if (!stream.Read(words, sizeof words)) {
            return false;
        }
        // The casts bring negative codes back: the word 0xFFFFFFFF becomes -1, which is
        // FRAME_STOP.
        frames_.push_back(SFrame{static_cast<int32_t>(GetWord(words)),
                                 static_cast<int32_t>(GetWord(words + 4)), GetWord(words + 8),
                                 GetWord(words + 12)});
    }
    return true;
}

bool CAnimation::Write(Basic::CFileStream& stream) const {
    if (stream.WriteInt(GetImageCount()) != 1) {
        return false;
    }
    for (const auto& image : images_) {
        // An empty entry is stored as the word 0 alone, which is what Read expects.
        if (stream.WriteInt(image ? 1 : 0) != 1 || (image && !image->Write(stream))) {
            return false;
        }
    }
    if (stream.WriteInt(static_cast<int32_t>(frames_.size())) != 1) {
        return false;
    }
    for (const SFrame& frame : frames_) {
        unsigned char words[16];
        PutWord(words, static_cast<uint32_t>(frame.image));
        PutWord(words + 4, static_cast<uint32_t>(frame.delay));
        PutWord(words + 8, frame.diffuse);
        PutWord(words + 12, frame.specular);
        if (!stream.Write(words, sizeof words)) {
            return false;
        }
    }
    return true;
}

} // namespace GfxBrin
