#pragma once

#include "gfx/SFrame.h"

#include <cstdint>
#include <vector>

namespace EditorBrin {

/// What the preview does after a playback step.
struct SPlaybackStep {
    bool show = false;    ///< a new picture is shown; false keeps the last one
    int32_t image = 0;    ///< image position to show when show is set
    int32_t interval = 0; ///< milliseconds until the next tick; 0 = playback has ended

    friend bool operator==(const SPlaybackStep&, const SPlaybackStep&) = default;
};

/// Plays a frame list one entry per tick, with its delays and its break, jump and stop
/// entries. Time is the caller's: the preview window's timer calls Tick after the interval
/// the last step asked for, and tests call it directly.
class CAnimPlayback {
public:
    /// Takes a copy of frames and starts over.
    SPlaybackStep Setup(const std::vector<GfxBrin::SFrame>& frames);
    /// Back to the first entry: image position 0 is shown at once, whatever the first entry
    /// holds, and the first tick follows after the first entry's delay.
    SPlaybackStep StartOver();
    /// Plays the entry at the current position (skipping a break, following a jump, ending
    /// at a stop). Once playback has ended it does nothing.
    SPlaybackStep Tick();

    /// List position of the entry the next tick plays.
    int32_t GetPosition() const { return position; }
    bool IsPlaying() const { return playing; }

private:
    /// Ends playback; the picture keeps the last frame.
    SPlaybackStep Stop();
    /// Advances position by one, back to 0 after the last entry.
    void Advance();

    std::vector<GfxBrin::SFrame> frames;
    int32_t position = 0;
    bool playing = false;
};

} // namespace EditorBrin
