#include "editor/CAnimPlayback.h"

#include <cstddef>

namespace EditorBrin {

namespace {

/// Playback looks only at the low byte of image: image numbers 253, 254 and 255 steer
/// playback like the break, jump and stop codes, as the players of these libraries do.
constexpr uint8_t kBreakByte = 0xFD;
constexpr uint8_t kJumpByte = 0xFE;
constexpr uint8_t kStopByte = 0xFF;

uint8_t KindByte(const GfxBrin::SFrame& frame) {
    return static_cast<uint8_t>(static_cast<uint32_t>(frame.image) & 0xFF);
}

bool IsSpecialCode(int32_t image) {
    return image == GfxBrin::FRAME_STOP || image == GfxBrin::FRAME_JUMP ||
           image == GfxBrin::FRAME_BREAK;
}

/// A delay that a timer cannot run (0 or negative) ends playback.
int32_t IntervalOf(int32_t delay) {
    return delay > 0 ? delay : 0;
}

} // namespace

SPlaybackStep CAnimPlayback::Setup(const std::vector<GfxBrin::SFrame>& list) {
    frames = list;
    return StartOver();
}

SPlaybackStep CAnimPlayback::StartOver() {
    position = 0;
    // An empty list shows image 0 and does not play.
    const int32_t interval = frames.empty() ? 0 : IntervalOf(frames[0].delay);
    playing = interval > 0;
    return {true, 0, interval};
}

SPlaybackStep CAnimPlayback::Tick() {
    const auto count = static_cast<int32_t>(frames.size());
    if (!playing || position < 0 || position >= count) {
        return Stop();
    }
    const GfxBrin::SFrame& current = frames[static_cast<std::size_t>(position)];
    bool steered = true;
    switch (KindByte(current)) {
    case kBreakByte:
        Advance();
        break;
    case kJumpByte:
        // A target outside the list (entries removed after the jump was made) ends playback.
        if (current.delay < 0 || current.delay >= count) {
            return Stop();
        }
        position = current.delay;
        break;
    case kStopByte:
        return Stop();
    default:
        steered = false;
        break;
    }
    const GfxBrin::SFrame& played = frames[static_cast<std::size_t>(position)];
    // The entry reached after a break or jump is played as an ordinary one; when it is itself
    // a stop, jump or break code it names no image, and playback ends on the last picture.
    if (steered && IsSpecialCode(played.image)) {
        return Stop();
    }
    Advance();
    const int32_t interval = IntervalOf(played.delay);
    playing = interval > 0;
    return {true, played.image, interval};
}

SPlaybackStep CAnimPlayback::Stop() {
    playing = false;
    return {false, 0, 0};
}

void CAnimPlayback::Advance() {
    ++position;
    if (position >= static_cast<int32_t>(frames.size())) {
        position = 0;
    }
}

} // namespace EditorBrin
