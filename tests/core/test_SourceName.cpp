#include "editor/SourceName.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using EditorBrin::ParseSourceName;
using EditorBrin::ReportHandle;

struct SNameCase {
    const char* path;
    int32_t handle;
    bool isAnimation;
    int32_t frameCount;
    int32_t frameIndex;
    int32_t largeHandle; ///< as a large-image library reads it
    int32_t reportHandle;
};

void PrintTo(const SNameCase& c, std::ostream* os) {
    *os << c.path;
}

class SourceNameTest : public testing::TestWithParam<SNameCase> {};

TEST_P(SourceNameTest, ReadsHandleFramesAndReportHandle) {
    const SNameCase& c = GetParam();
    const EditorBrin::SSourceName name = ParseSourceName(c.path, true);
    EXPECT_EQ(name.handle, c.handle);
    EXPECT_EQ(name.isAnimation, c.isAnimation);
    EXPECT_EQ(name.frameCount, c.frameCount);
    EXPECT_EQ(name.frameIndex, c.frameIndex);

    const EditorBrin::SSourceName large = ParseSourceName(c.path, false);
    EXPECT_EQ(large.handle, c.largeHandle);
    EXPECT_FALSE(large.isAnimation);
    EXPECT_EQ(ReportHandle(c.path), c.reportHandle);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SourceNameTest,
    testing::Values(
        // The naming table.
        SNameCase{"d/305.tga", 305, false, 0, 0, 305, 305},
        SNameCase{"d/305-Ok button.tga", 305, false, 0, 0, 305, 305},
        SNameCase{"d/1200a8_3.tga", 1200, true, 8, 3, 1200, 1200},
        SNameCase{"d/1200A8_3-Walk.tga", 1200, true, 8, 3, 1200, 1200},
        SNameCase{"d/0042a4x0.ktr", 42, true, 4, 0, 42, 42},
        SNameCase{"d/17.b.tga", 17, false, 0, 0, 17, 17},
        SNameCase{"d/sky.tga", 0, false, 0, 0, 0, 0},
        // Any character after the handle and after the count is skipped, whatever it is.
        SNameCase{"d/7x6y5a.tga", 7, true, 6, 5, 7, 7},
        // An 'a' after the '-' is free description, not an animation.
        SNameCase{"d/12-banner.tga", 12, false, 0, 0, 12, 12},
        // The report reads digits before any lower-casing or '-' rule.
        SNameCase{"d/-3a2_1.tga", 0, false, 0, 0, 0, 0},
        SNameCase{"d/305_back.tga", 305, true, 0, 0, 305, 305},
        SNameCase{"d/background.tga", 0, true, 0, 0, 0, 0},
        SNameCase{"d/5a2_1.tga", 5, true, 2, 1, 5, 5},
        SNameCase{"d/9a10.tga", 9, true, 10, 0, 9, 9},
        // Only the name after the last '/' counts; the directory may hold digits and 'a'.
        SNameCase{"12a/3.tga", 3, false, 0, 0, 3, 3},
        SNameCase{"d/4294967295.tga", -1, false, 0, 0, -1, -1},
        // Leading digits beyond 32 bits do not wrap to a small handle: they do not fit.
        SNameCase{"d/4294967301.tga", -1, false, 0, 0, -1, -1},
        // Frame numbers beyond the 32-bit range stay above every limit.
        SNameCase{"d/7a4294967296_4294967295.tga", 7, true, INT32_MAX, INT32_MAX, 7, 7}));

} // namespace
