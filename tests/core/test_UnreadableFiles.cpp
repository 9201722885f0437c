// A path that opens but cannot be read (here a directory) is answered at once by every
// reader: refused with a reason, or for the configuration, the defaults. Reading such a
// configuration used to loop for ever, as its position never reached the end.

#include "editor/CConfiguration.h"
#include "editor/CGfxBuilder.h"
#include "graphics/CCanvas.h"
#include "graphics/KTRReader.h"
#include "graphics/TGAReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace ZentabTest;

class UnreadableFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(path_);
        alarm(30); // a reader that never returns ends the test with SIGALRM
    }
    void TearDown() override { alarm(0); }

    CTempDir dir_;
    const std::string path_ = dir_.File("zentab_config.txt");
};

TEST_F(UnreadableFiles, ImageReadersRefuseADirectory) {
    Graphics::CCanvas canvas;
    Basic::CCharString reason;
    EXPECT_FALSE(
        Graphics::LoadTGA(path_.c_str(), canvas, Graphics::EPixelFormat::A4R4G4B4, &reason));
    EXPECT_TRUE(reason.HasText());
    int32_t x = 0;
    int32_t y = 0;
    reason = "";
    EXPECT_FALSE(Graphics::LoadKTR(path_.c_str(), canvas, x, y, &reason));
    EXPECT_TRUE(reason.HasText());
}

TEST_F(UnreadableFiles, LibraryLoaderCallsADirectoryDamaged) {
    EditorBrin::CGfxBuilder library;
    const EditorBrin::SLoadResult result = library.Load(path_.c_str(), "");
    EXPECT_EQ(result.status, EditorBrin::ELoadStatus::Damaged);
    EXPECT_TRUE(result.reason.HasText());
}

TEST_F(UnreadableFiles, ConfigurationInADirectoryGivesTheDefaults) {
    const EditorBrin::SConfiguration configuration =
        EditorBrin::ReadConfiguration(path_.c_str(), "/start");
    EXPECT_EQ(configuration.outputPath, "/start");
    EXPECT_EQ(configuration.interfaceImageKind, EditorBrin::EImageKind::Tga);
    EXPECT_FALSE(configuration.interfaceAnalyse);
}

} // namespace
