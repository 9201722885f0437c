// The PNG writer, checked by decoding its files with stb_image. This file also holds the one
// stb_image implementation of the test binary.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "PngWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ZentabTest::CTempDir;

TEST(PngWriter, RoundTripsEveryChannelCountAndOddSizes) {
    CTempDir dir;
    struct SCase {
        int width, height, channels;
    };
    // The rows are 1, 7, 15, 3, 52 and 132 bytes long. Padding added to the odd ones would shift
    // the pixels that follow.
    const SCase cases[] = {{1, 1, 1}, {7, 3, 1}, {5, 9, 3}, {1, 13, 3}, {13, 1, 4}, {33, 17, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width * c.height * c.channels));
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The factor 37 is odd, so the values repeat only after 256 bytes, and neighbours
            // differ (11, 48, 85 and so on). Swapped channels or rows therefore show up in the
            // comparison.
            pixels[i] = static_cast<uint8_t>(i * 37 + 11);
        }
        const std::string path = dir.File("out.png");
        Basic::CCharString reason;
        ASSERT_TRUE(ZentabCli::WritePng(path.c_str(), c.width, c.height, c.channels, pixels.data(),
                                        &reason))
            << reason.GetText();
        int w = 0, h = 0, n = 0;
        // The last argument, 0, leaves the channel count as the file has it, so n tells what was
        // really written.
        stbi_uc* decoded = stbi_load(path.c_str(), &w, &h, &n, 0);
        ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(n, c.channels);
        EXPECT_EQ(std::vector<uint8_t>(decoded, decoded + pixels.size()), pixels);
        stbi_image_free(decoded);
    }
    // After several writes to the same path, no file with .tmp added to the target's name may be
    // left over.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.png.tmp")));
}

TEST(PngWriter, RefusesWhatAPngCannotHoldAndLeavesTheOldFile) {
    CTempDir dir;
    const std::string path = dir.Write("old.png", std::string("keep me"));
    const uint8_t pixel[4] = {1, 2, 3, 4};
    struct SCase {
        int width, height, channels;
        const char* reason;
    };
    // Two channels are refused although 1, 3 and 4 are accepted. The reason has to name the size
    // or count that was passed in.
    const SCase cases[] = {
        {0, 5, 4, "0 x 5 pixels"}, {5, 0, 3, "5 x 0 pixels"}, {1, 1, 2, "channel count 2"}};
    for (const SCase& c : cases) {
        Basic::CCharString reason;
        EXPECT_FALSE(
            ZentabCli::WritePng(path.c_str(), c.width, c.height, c.channels, pixel, &reason));
        EXPECT_NE(reason.Str().find(c.reason), std::string::npos) << reason.GetText();
    }
    const std::vector<unsigned char> old = ZentabTest::ReadFileBytes(path);
    EXPECT_EQ(std::string(old.begin(), old.end()), "keep me");
}

TEST(PngWriter, ReportsAFileThatCannotBeCreated) {
    CTempDir dir;
    const uint8_t pixel[3] = {1, 2, 3};
    Basic::CCharString reason;
    // The directory missing does not exist, and the writer is expected to report that instead of
    // creating it.
    EXPECT_FALSE(ZentabCli::WritePng(dir.File("missing/out.png").c_str(), 1, 1, 3, pixel, &reason));
    EXPECT_NE(reason.Str().find("cannot create the file"), std::string::npos) << reason.GetText();
}

} // namespace
