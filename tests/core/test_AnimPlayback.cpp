#include "editor/CAnimPlayback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using EditorBrin::CAnimPlayback;
using EditorBrin::SPlaybackStep;
using GfxBrin::SFrame;

namespace {

SFrame Entry(int32_t image, int32_t delay) {
    return SFrame{image, delay, 0xFFFFFFFF, 0xFF000000};
}
SFrame Stop() {
    return Entry(GfxBrin::FRAME_STOP, 0);
}
SFrame Break() {
    return Entry(GfxBrin::FRAME_BREAK, 0);
}
SFrame Jump(int32_t target) {
    return Entry(GfxBrin::FRAME_JUMP, target);
}

constexpr SPlaybackStep Show(int32_t image, int32_t interval) {
    return {true, image, interval};
}
constexpr SPlaybackStep kEnded{false, 0, 0};

struct SPlaybackCase {
    std::string name;
    std::vector<SFrame> frames;
    /// The set-up's step, then one step per tick.
    std::vector<SPlaybackStep> steps;
};

void PrintTo(const SPlaybackCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimPlaybackTest : public testing::TestWithParam<SPlaybackCase> {};

TEST_P(AnimPlaybackTest, PlaysTheSequence) {
    const SPlaybackCase& c = GetParam();
    CAnimPlayback playback;
    ASSERT_EQ(playback.Setup(c.frames), c.steps[0]) << "set-up";
    for (size_t i = 1; i < c.steps.size(); ++i) {
        ASSERT_EQ(playback.Tick(), c.steps[i]) << "tick " << i;
    }
}

const SPlaybackCase kCases[] = {
    // Image 0 is shown at once and again at the first tick, so it stays 200 ms.
    {"Loop",
     {Entry(0, 100), Entry(1, 100), Entry(2, 100)},
     {Show(0, 100), Show(0, 100), Show(1, 100), Show(2, 100), Show(0, 100), Show(1, 100),
      Show(2, 100)}},
    {"StopEntry",
     {Entry(0, 100), Entry(1, 100), Stop()},
     {Show(0, 100), Show(0, 100), Show(1, 100), kEnded, kEnded}},
    {"JumpLoopsWithoutTheFirstImage",
     {Entry(0, 100), Entry(1, 200), Entry(2, 100), Jump(1)},
     {Show(0, 100), Show(0, 100), Show(1, 200), Show(2, 100), Show(1, 200), Show(2, 100),
      Show(1, 200)}},
    {"BreakIsSkipped",
     {Entry(0, 100), Break(), Entry(1, 100)},
     {Show(0, 100), Show(0, 100), Show(1, 100), Show(0, 100), Show(1, 100)}},
    {"BreakAtTheEndWrapsToTheStart",
     {Entry(0, 50), Entry(1, 60), Break()},
     {Show(0, 50), Show(0, 50), Show(1, 60), Show(0, 50), Show(1, 60)}},
    {"FirstDelayZero", {Entry(0, 0), Entry(1, 100)}, {Show(0, 0), kEnded}},
    {"FirstEntryStop", {Stop(), Entry(1, 100)}, {Show(0, 0), kEnded}},
    {"FirstEntryBreak", {Break(), Entry(1, 100)}, {Show(0, 0), kEnded}},
    {"OrdinaryDelayZeroEndsOnItsImage",
     {Entry(0, 10), Entry(2, 0), Entry(1, 10)},
     {Show(0, 10), Show(0, 10), Show(2, 0), kEnded}},
    // Only the low byte steers: image 255 stops, image 253 is skipped like a break.
    {"ImageNumbersAsCodes",
     {Entry(0, 10), Entry(253, 10), Entry(1, 10), Entry(255, 10)},
     {Show(0, 10), Show(0, 10), Show(1, 10), kEnded}},
    // The entry reached after a skip is played as an ordinary one, also image 255.
    {"ImageNumberReachedAfterBreak",
     {Entry(0, 10), Break(), Entry(255, 10)},
     {Show(0, 10), Show(0, 10), Show(255, 10), Show(0, 10)}},
    // Cases that would read outside the list or show a code as an image: playback ends and
    // the picture keeps the last frame.
    {"Empty", {}, {Show(0, 0), kEnded, kEnded}},
    {"JumpTargetBeyondTheList",
     {Entry(0, 10), Entry(1, 10), Jump(7)},
     {Show(0, 10), Show(0, 10), Show(1, 10), kEnded, kEnded}},
    // The first target past the list: one entry further would be read outside it.
    {"JumpTargetEqualToTheCount",
     {Entry(0, 10), Entry(1, 10), Jump(3)},
     {Show(0, 10), Show(0, 10), Show(1, 10), kEnded, kEnded}},
    {"JumpTargetTheLastEntry",
     {Entry(0, 10), Jump(2), Entry(2, 20)},
     {Show(0, 10), Show(0, 10), Show(2, 20), Show(0, 10), Show(2, 20)}},
    {"JumpTargetTheFirstEntry",
     {Entry(0, 10), Entry(1, 20), Jump(0)},
     {Show(0, 10), Show(0, 10), Show(1, 20), Show(0, 10), Show(1, 20), Show(0, 10)}},
    {"NegativeJumpTarget", {Entry(0, 10), Jump(-1)}, {Show(0, 10), Show(0, 10), kEnded}},
    {"JumpOntoStop", {Entry(0, 10), Stop(), Jump(1)}, {Show(0, 10), Show(0, 10), kEnded}},
    {"JumpOntoItself", {Entry(0, 10), Jump(1)}, {Show(0, 10), Show(0, 10), kEnded}},
    {"BreakBeforeStop", {Entry(0, 10), Break(), Stop()}, {Show(0, 10), Show(0, 10), kEnded}},
    {"BreakBeforeJump", {Entry(0, 10), Break(), Jump(0)}, {Show(0, 10), Show(0, 10), kEnded}},
    {"NegativeDelayEnds", {Entry(0, 10), Entry(1, -5)}, {Show(0, 10), Show(0, 10), Show(1, 0)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnimPlaybackTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SPlaybackCase>& param) {
                             return param.param.name;
                         });

TEST(AnimPlayback, StartOverRestartsFromTheFirstEntry) {
    CAnimPlayback playback;
    playback.Setup({Entry(0, 100), Entry(1, 200), Entry(2, 300), Stop()});
    playback.Tick();
    playback.Tick();
    EXPECT_EQ(playback.GetPosition(), 2);
    EXPECT_EQ(playback.StartOver(), Show(0, 100));
    EXPECT_EQ(playback.GetPosition(), 0);
    EXPECT_EQ(playback.Tick(), Show(0, 100));
    EXPECT_EQ(playback.Tick(), Show(1, 200));

    // Also after playback has ended.
    playback.Tick();
    EXPECT_EQ(playback.Tick(), kEnded);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(playback.StartOver(), Show(0, 100));
    EXPECT_TRUE(playback.IsPlaying());
    EXPECT_EQ(playback.Tick(), Show(0, 100));
}

TEST(AnimPlayback, SetupCopiesTheList) {
    std::vector<SFrame> frames{Entry(0, 10), Entry(1, 10)};
    CAnimPlayback playback;
    playback.Setup(frames);
    frames.clear();
    EXPECT_EQ(playback.Tick(), Show(0, 10));
    EXPECT_EQ(playback.Tick(), Show(1, 10));
}

} // namespace
