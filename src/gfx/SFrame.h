#pragma once

#include <cstdint>

namespace GfxBrin {

/// Special values of SFrame::image.
enum EFrameCode : int32_t {
    FRAME_STOP = -1,  ///< playback stops
    FRAME_JUMP = -2,  ///< playback continues at the list position in delay
    FRAME_BREAK = -3, ///< skipped by playback
};

/// One frame-list entry of an animation.
struct SFrame {
    int32_t image = 0;              ///< image index, or an EFrameCode
    int32_t delay = 0;              ///< milliseconds; for a jump entry the target position
    uint32_t diffuse = 0xFFFFFFFF;  ///< 0xAARRGGBB
    uint32_t specular = 0xFF000000; ///< 0x00RRGGBB from the editor

    friend bool operator==(const SFrame&, const SFrame&) = default;
};

/// The entry a new animation starts with: image 0 for 100 ms.
inline constexpr SFrame kDefaultFrame{0, 100, 0xFFFFFFFF, 0xFF000000};

} // namespace GfxBrin
