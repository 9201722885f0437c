// Builds from unusual names and damaged sources: none may crash the build, merge or multiply
// objects, or cost the user an image the library already holds.

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "gfx/CAnimation.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"

#include "support/ImageFiles.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <vector>

namespace {

using EditorBrin::CGfxBuilder;
using EditorBrin::CLineLog;
using GfxBrin::CImage;
using ZentabTest::CTempDir;

// Alpha is in the highest byte, then red, green and blue: a fully opaque grey.
constexpr uint32_t kOpaque = 0xFF808080u;

/// A picture whose every pixel differs from its neighbours, so that a moved or cut copy
/// shows.
std::vector<unsigned char> Pattern(int w, int h) {
    // Both factors are odd, so a row or column repeats only after 256 pixels. Neighbours are more
    // than 16 apart in red or green, so they still differ when a channel is reduced to its upper
    // four bits.
    return ZentabTest::MakeTga(w, h, [](int x, int y) {
        return 0xF0000000u | static_cast<uint32_t>(x * 37 % 256) << 16 |
               static_cast<uint32_t>(y * 53 % 256) << 8 | 0x30u;
    });
}

/// The bytes of image as they lie in the library's textures.
std::vector<uint8_t> PixelsOf(const CGfxBuilder& library, const CImage& image) {
    const Graphics::CCanvas* texture = library.GetTexture(image.GetTextureHandle());
    std::vector<uint8_t> bytes;
    // An image without a texture gives an empty result. Two such results compare equal, so callers
    // check the size or the texture handle as well.
    if (!texture) {
        return bytes;
    }
    const int bytesPerPixel = texture->GetBitsPerPixel() / 8;
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Rows of the texture are a pitch apart, but the copy is packed without gaps. The result
        // does not depend on where the image lies, so it can be compared across builds that place
        // it elsewhere.
        const uint8_t* row = texture->GetPixels() +
                             static_cast<size_t>(image.GetOffsetY() + y) * texture->GetPitch() +
                             static_cast<size_t>(image.GetOffsetX()) * bytesPerPixel;
        bytes.insert(bytes.end(), row, row + static_cast<size_t>(image.GetWidth()) * bytesPerPixel);
    }
    return bytes;
}

// Keeps one library in memory across several calls of Build, so that a second build is an update
// of the first. Tests change the files in sources between builds and read the outcome from the
// log, the summary and the library.
class BuildInputs : public testing::Test {
protected:
    // Must come before the first use of Library() if a test needs another kind or 32-bit pixels; a
    // later call would replace the library and drop what was built.
    void Open(EditorBrin::ELibraryKind kind = EditorBrin::ELibraryKind::Interface,
              bool use32Bit = false) {
        kind_ = kind;
        library_ = std::make_unique<CGfxBuilder>();
        library_->Load(
            dir.File(kind == EditorBrin::ELibraryKind::Interface ? "lib.igcl" : "lib.lgcl").c_str(),
            "");
        if (use32Bit) {
            library_->Set32Bit();
        }
    }
    CGfxBuilder& Library() {
        // Tests that never call Open get a 16-bit interface library here on first use.
        if (!library_) {
            Open();
        }
        return *library_;
    }
    EditorBrin::SBuildSummary Build(bool analyse = false, int threads = 1) {
        EditorBrin::CNullProgress progress;
        return Build(progress, analyse, threads);
    }
    // Builds into the same library and log each time. The kind comes from Open, so settings and
    // library agree.
    EditorBrin::SBuildSummary Build(EditorBrin::AProgressSink& progress, bool analyse = false,
                                    int threads = 1) {
        EditorBrin::SBuildSettings settings;
        settings.directory = sources.Path().string();
        settings.libraryKind = kind_;
        settings.interfaceAnalyse = analyse;
        settings.threads = threads;
        return EditorBrin::GenerateTextures(settings, Library(), log, progress);
    }
    std::vector<std::string> LinesStarting(const std::string& start) const {
        std::vector<std::string> lines;
        for (const auto& line : log.GetLines()) {
            // Searching backwards from position 0 can match at the start of the line only, which
            // makes this a prefix test.
            if (line.Str().rfind(start, 0) == 0) {
                lines.push_back(line.Str());
            }
        }
        return lines;
    }
    std::vector<std::string> Errors() const { return LinesStarting("ERROR"); }
    std::vector<std::string> Warnings() const { return LinesStarting("SERIOUS WARNING"); }
    // Returns the path as the build reports it, for use with Error(). The default pictures are
    // alike, so a test that must tell images apart passes a different size.
    std::string Source(const std::string& name, int w = 4, int h = 4) {
        return sources.Write(name, ZentabTest::MakeTga(w, h, kOpaque));
    }
    // Null stands both for a missing object and for one that is not an animation, so a single null
    // check covers the two; the cast happens only after the type was confirmed.
    GfxBrin::CAnimation* Animation(int32_t handle) {
        GfxBrin::AGfxObject* object = Library().FindObject(handle);
        return object && GfxBrin::IsAnimationType(object->GetType())
                   ? static_cast<GfxBrin::CAnimation*>(object)
                   : nullptr;
    }
    // The text follows the closing quote directly, so it has to bring its own leading space.
    static std::string Error(const std::string& path, const std::string& text) {
        return "ERROR:  Image '" + path + "'" + text;
    }

    CTempDir dir;
    CTempDir sources;
    // Holds the lines of the latest build only, as each build starts it anew; tests can expect
    // exact lists after a rebuild.
    CLineLog log;

private:
    std::unique_ptr<CGfxBuilder> library_;
    // Handed to each build as the library kind, so it has to change together with library_.
    EditorBrin::ELibraryKind kind_ = EditorBrin::ELibraryKind::Interface;
};

// ---- frame numbers -------------------------------------------------------------------------

TEST(BuildInputsCli, FrameCountOfTwoBillionUnderAnAddressSpaceLimit) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: no fork, no address-space limit";
#else
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit a 2 GiB address space";
#endif
    CTempDir dir;
    // The name asks for 2,000,000,000 frames. Even one 8-byte pointer per frame would take 16 GB,
    // far beyond the limit set below, so the name has to be refused before memory is requested for
    // it.
    const std::string source =
        dir.Write("src/1a2000000000_0.tga", ZentabTest::MakeTga(2, 2, kOpaque));
    const std::string sourceDir = dir.File("src");
    const std::string library = dir.File("lib.igcl");
    const std::string output = dir.File("out.txt");
    // The limit is set in a child process, where it survives execl and leaves the test process
    // itself unrestricted.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
        setrlimit(RLIMIT_AS, &limit);
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Both output streams go to the one file, so the message is found whichever stream it is
        // written to.
        dup2(fd, 1);
        dup2(fd, 2);
        execl(ZENTAB_CLI_PATH, "zentab", "build", sourceDir.c_str(), library.c_str(), "--threads",
              "1", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit ends the child without running the test program's
        // exit handlers or flushing its buffered output a second time.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::vector<unsigned char> bytes = ZentabTest::ReadFileBytes(output);
    const std::string text(bytes.begin(), bytes.end());
    // Tells a normal exit from an end by a signal, such as an abort after a failed allocation.
    ASSERT_TRUE(WIFEXITED(status)) << text;
    // The build ends normally; its ERROR line fails it by the default --fail-on.
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    EXPECT_NE(text.find("ERROR:  Image '" + source +
                        "' names more than 10000 frames, the most an animation can have"),
              std::string::npos)
        << text;
#endif
}

TEST_F(BuildInputs, FrameNumbersAboveTheLimitAreRefusedBeforeAnythingIsMade) {
    const std::string many = Source("1a3000000_0.tga");
    const std::string far = Source("2a3_10000.tga");
    // As a signed 32-bit number this index would be -1, which would pass a plain "below the limit"
    // test.
    const std::string wrapped = Source("3a2_4294967295.tga");
    Source("4a10000_9999.tga"); // at the limit: made
    const EditorBrin::SBuildSummary summary = Build();
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  Error(many, " names more than 10000 frames, the most an animation can have"),
                  Error(far, " names a frame index of 10000 or more; an animation has at most "
                             "10000 frames"),
                  Error(wrapped, " names a frame index of 10000 or more; an animation has at most "
                                 "10000 frames")}));
    EXPECT_EQ(summary.objects, 1);
    ASSERT_NE(Animation(4), nullptr);
    // Counts entries, not pictures: the name asks for 10000 entries and only entry 9999 has an
    // image.
    EXPECT_EQ(Animation(4)->GetImageCount(), 10000);
    // The 9999 empty entries of animation 4 must not each get a line.
    EXPECT_LT(log.GetLines().size(), 20u);
}

TEST_F(BuildInputs, LongRunsOfMissingFramesAreOneLine) {
    Source("5a101_0.tga"); // 100 empty entries keep one line each
    Source("6a102_0.tga"); // 101 are one range
    Source("7a5000_4999.tga");
    Build();
    const std::vector<std::string> warnings = Warnings();
    // 100 single lines for handle 5, then one range each for handles 6 and 7.
    ASSERT_EQ(warnings.size(), 102u);
    // Frame 0 has a picture, so the gap starts at 1.
    for (int j = 1; j <= 100; ++j) {
        EXPECT_EQ(warnings[static_cast<size_t>(j - 1)],
                  "SERIOUS WARNING: [Handle 5] Missing Frame ( " + std::to_string(j) +
                      " ) in animation-object. (No gfx)");
    }
    EXPECT_EQ(warnings[100], "SERIOUS WARNING: [Handle 6] Missing Frames ( 1 to 101 ) in "
                             "animation-object. (No gfx) (101 frames)");
    EXPECT_EQ(warnings[101], "SERIOUS WARNING: [Handle 7] Missing Frames ( 0 to 4998 ) in "
                             "animation-object. (No gfx) (4999 frames)");
}

// ---- handles that do not fit ---------------------------------------------------------------

TEST_F(BuildInputs, HandlesThatDoNotFitAreRefusedAndRebuildsStayStable) {
    // The odd size marks the true image of handle 5, in case another source is taken for it.
    sources.Write("5.tga", ZentabTest::MakeTga(3, 2, kOpaque));
    // Listed in this order: "4294967295a" before "4294967301".
    const std::string minusOne = Source("4294967295a2_0.tga");
    // 4294967301 is 2^32 + 5, so its low 32 bits are 5. Merged into that object, its 7 x 7 picture
    // would replace the 3 x 2 one.
    const std::string wrapsToFive = Source("4294967301.tga", 7, 7);
    const std::string huge = Source("99999999999999999999.tga");
    // Building repeatedly into one library shows that refused sources leave no object behind that
    // a later build could add to.
    for (int build = 0; build < 3; ++build) {
        const EditorBrin::SBuildSummary summary = Build();
        const std::string unfit =
            " has a handle of 4294967295 or more, which does not fit in 32 bits";
        EXPECT_EQ(Errors(),
                  (std::vector<std::string>{Error(minusOne, unfit), Error(wrapsToFive, unfit),
                                            Error(huge, unfit)}));
        // Refused handles do not count as the highest one; otherwise the gap above 5 would be
        // reported too.
        EXPECT_EQ(LinesStarting("Missing handle"),
                  (std::vector<std::string>{"Missing handle: 1", "Missing handle: 2",
                                            "Missing handle: 3", "Missing handle: 4"}));
        EXPECT_EQ(summary.objects, 1) << "build " << build;
        ASSERT_NE(Library().FindObject(5), nullptr);
        EXPECT_EQ(Library().FindObject(5)->GetImage()->GetWidth(), 3);
    }
}

// ---- frame index against the animation it goes into ----------------------------------------

TEST_F(BuildInputs, FrameIndexIsCheckedAgainstTheAnimationItGoesInto) {
    for (int i = 0; i < 8; ++i) {
        Source("7a8_" + std::to_string(i) + ".tga");
    }
    Build();
    ASSERT_NE(Animation(7), nullptr);
    // This origin exists in the library only, not in a source file, so it shows whether the
    // entry's settings survive the next build.
    Animation(7)->GetImageAt(5)->SetOrigin(3, 4);

    // With this file gone, 7a4_5.tga is the one source left for entry 5.
    std::filesystem::remove(sources.File("7a8_5.tga"));
    Source("7a4_5.tga", 6, 2);                      // below the 8 entries: entry 5
    const std::string beyond = Source("7a4_9.tga"); // below neither
    Source("7a10_9.tga", 5, 5);                     // the name asks for more: grown to 10
    Build();
    EXPECT_EQ(Errors(), (std::vector<std::string>{Error(
                            beyond, " names frame 9 of 4 frames, and animation 7 has 8 entries "
                                    "(the frame index must be below the frame count or the "
                                    "entries)")}));
    ASSERT_EQ(Animation(7)->GetImageCount(), 10);
    // Width 6 shows that the picture was replaced, and the origin 3, 4 that the entry kept its
    // settings.
    const CImage* five = Animation(7)->GetImageAt(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->GetWidth(), 6);
    EXPECT_EQ(five->GetOriginX(), 3);
    EXPECT_EQ(five->GetOriginY(), 4);
    ASSERT_NE(Animation(7)->GetImageAt(9), nullptr);
    EXPECT_EQ(Animation(7)->GetImageAt(9)->GetWidth(), 5);
}

// ---- a source that cannot be read ----------------------------------------------------------

TEST_F(BuildInputs, UnreadableSourcesKeepTheImagesTheLibraryHolds) {
    const std::string sprite = sources.Write("305.tga", Pattern(5, 3));
    const std::string frame = sources.Write("9a2_1.tga", Pattern(7, 6));
    // This frame stays intact, so the second build updates the animation with one good and one
    // damaged source.
    sources.Write("9a2_0.tga", Pattern(2, 2));
    const std::string gone = sources.Write("400.tga", Pattern(2, 2));
    Build();
    GfxBrin::AGfxObject* object = Library().FindObject(305);
    ASSERT_NE(object, nullptr);
    // Origin and flags are set in the library alone. If the object were made anew they would be
    // lost, which is what the later checks look for.
    object->GetImage()->SetOrigin(4, 9);
    object->SetFlags(GfxBrin::kAttackAnimationFlag);
    Animation(9)->GetImageAt(1)->SetOrigin(-2, 5);
    const std::vector<uint8_t> spritePixels = PixelsOf(Library(), *object->GetImage());
    const std::vector<uint8_t> framePixels = PixelsOf(Library(), *Animation(9)->GetImageAt(1));
    // 5 x 3 pixels of two bytes. The check also rules out that the later comparison is one of two
    // empty results.
    ASSERT_EQ(spritePixels.size(), 5u * 3u * 2u);

    // Half-copied files, and one that was never an image (nothing to keep for it, as it
    // names no object the library holds).
    std::filesystem::resize_file(sprite, 30);
    // A TGA header takes 18 bytes, so both damaged files still have theirs, followed by just 12
    // bytes for 15 pixels and 22 bytes for 42 pixels.
    std::filesystem::resize_file(frame, 40);
    const std::string fresh = sources.Write("500.tga", std::string("not an image"));
    std::filesystem::remove(gone);
    Build();

    const std::vector<std::string> errors = Errors();
    // The errors follow the names sorted as text: 305, 500, 9a2_1. The deleted file 400 is no
    // error.
    ASSERT_EQ(errors.size(), 3u);
    const std::string kept = "; the previous image was kept";
    // The comparison stops at the opening parenthesis, so the wording of the reason is left free.
    EXPECT_EQ(errors[0].rfind(Error(sprite, " could not be read ("), 0), 0u) << errors[0];
    EXPECT_TRUE(errors[0].ends_with(kept)) << errors[0];
    EXPECT_EQ(errors[1].rfind(Error(fresh, " could not be read ("), 0), 0u) << errors[1];
    EXPECT_FALSE(errors[1].ends_with(kept)) << errors[1];
    EXPECT_EQ(errors[2].rfind(Error(frame, " could not be read ("), 0), 0u) << errors[2];
    EXPECT_TRUE(errors[2].ends_with(kept)) << errors[2];
    // A deleted source is treated unlike a damaged one: its image is taken out of the library and
    // a warning says so.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"SERIOUS WARNING: [Handle 400] Updated "
                                                    "sprite-object does not have 'gfx' anymore. "
                                                    "Removing Imageobject..."}));

    // Looked up again, because a pointer from before the build need not be valid after it.
    object = Library().FindObject(305);
    ASSERT_NE(object, nullptr);
    const CImage* image = object->GetImage();
    ASSERT_NE(image, nullptr);
    // A handle of -1 would mean that the image is in no texture, and PixelsOf would have nothing
    // to read.
    EXPECT_NE(image->GetTextureHandle(), -1);
    EXPECT_EQ(image->GetOriginX(), 4);
    EXPECT_EQ(image->GetOriginY(), 9);
    EXPECT_EQ(object->GetFlags(), GfxBrin::kAttackAnimationFlag);
    EXPECT_EQ(PixelsOf(Library(), *image), spritePixels);
    const CImage* entry = Animation(9)->GetImageAt(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetOriginX(), -2);
    EXPECT_EQ(entry->GetOriginY(), 5);
    EXPECT_EQ(PixelsOf(Library(), *entry), framePixels);
    EXPECT_EQ(Library().FindObject(500), nullptr);
}

TEST_F(BuildInputs, UnreadableLargeImageKeepsItsPieces) {
    Open(EditorBrin::ELibraryKind::LargeImage);
    const std::string path = sources.Write("40.tga", Pattern(600, 300));
    Build();
    auto* large = static_cast<GfxBrin::CLargeImage*>(Library().FindObject(40));
    ASSERT_NE(large, nullptr);
    // 600 x 300 is cut into 3 columns and 2 rows.
    ASSERT_EQ(large->GetPieceCount(), 6);
    std::vector<std::vector<uint8_t>> pieces;
    for (int i = 0; i < 6; ++i) {
        pieces.push_back(PixelsOf(Library(), *large->GetPieceAt(i)));
    }

    // 5000 bytes cannot hold 600 x 300 uncompressed pixels, so reading fails after the header.
    std::filesystem::resize_file(path, 5000);
    Build();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_TRUE(Errors()[0].ends_with("; the previous image was kept")) << Errors()[0];
    large = static_cast<GfxBrin::CLargeImage*>(Library().FindObject(40));
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(large->GetPieceCount(), 6);
    EXPECT_EQ(large->GetColumns(), 3);
    for (int i = 0; i < 6; ++i) {
        const CImage* piece = large->GetPieceAt(i);
        ASSERT_NE(piece, nullptr);
        EXPECT_NE(piece->GetTextureHandle(), -1) << i;
        // For a piece the origin is no drawing offset: x holds its index and y the number of
        // pieces. Both must still be right when the pieces are kept from the library.
        EXPECT_EQ(piece->GetOriginX(), i);
        EXPECT_EQ(piece->GetOriginY(), 6);
        EXPECT_EQ(PixelsOf(Library(), *piece), pieces[static_cast<size_t>(i)]) << i;
    }
}

// ---- 32-bit analysis -----------------------------------------------------------------------

TEST_F(BuildInputs, ThirtyTwoBitCropKeepsSourcesWithoutAlpha) {
    Open(EditorBrin::ELibraryKind::Interface, true);
    // Red and white halves: stored as 0, R, G, B, the red half has no blue byte.
    sources.Write("1.tga",
                  ZentabTest::MakeTga(
                      6, 4, [](int x, int) { return x < 3 ? 0xFFFF0000u : 0xFFFFFFFFu; }, 24));
    // 16-bit pure red (bits 10-14).
    ZentabTest::STgaFields fields;
    // The pixel bytes below are 0x7C00, low byte first: full red, with green and blue 0.
    fields.width = 2;
    fields.height = 2;
    fields.depth = 16;
    sources.Write("2.tga",
                  ZentabTest::MakeTga(fields, {0x00, 0x7C, 0x00, 0x7C, 0x00, 0x7C, 0x00, 0x7C}));
    // A 32-bit source is still cut to its alpha: one opaque pixel at (2, 2) of 4 x 4.
    sources.Write("3.tga", ZentabTest::MakeTga(4, 4, [](int x, int y) {
                      return x == 2 && y == 2 ? 0xFF00FF00u : 0x00FF0000u;
                  }));
    // The analysis crops images to their visible part, which must not take a zero colour byte for
    // missing alpha.
    Build(true);
    EXPECT_TRUE(Errors().empty());
    auto size = [&](int32_t handle) {
        const CImage* image = Library().FindObject(handle)->GetImage();
        return std::pair(image->GetWidth(), image->GetHeight());
    };
    EXPECT_EQ(size(1), std::pair(6, 4));
    EXPECT_EQ(size(2), std::pair(2, 2));
    // The dot at (2, 2) keeps one empty column and row before it, so 2 x 2 pixels remain. That
    // cuts off 16 - 4 = 12, the whole total logged below, as the two sources without alpha lose
    // nothing.
    EXPECT_EQ(size(3), std::pair(2, 2));
    EXPECT_EQ(LinesStarting("Pixels cut off in analysis:"),
              (std::vector<std::string>{"Pixels cut off in analysis:    12"}));
}

// ---- directories and files that cannot be opened -------------------------------------------

TEST_F(BuildInputs, UnreadableSubDirectoryIsNamed) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows: permission bits do not make a directory unreadable";
#else
    // Permission bits do not stop root from listing a directory, so the expected error would not
    // occur.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root lists every directory; the too-long path covers the report";
    }
    Source("locked/1.tga");
    const std::string locked = sources.File("locked");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    Build();
    // The permissions are restored before anything is checked, so the temporary directory can be
    // removed even if an expectation fails.
    chmod(locked.c_str(), 0755);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"ERROR:  Directory '" + locked + "' could not be listed (" +
                                        std::strerror(EACCES) + ")"}));
#endif
}

#ifndef _WIN32 // the directory calls relative to a descriptor are POSIX
/// Removes the chain of depth directories named name below parent, deepest first; the
/// paths are too long for path-based removal.
void RemoveChain(int parent, const std::string& name, int depth) {
    // Depth counts the levels left, including this one. Each level is opened relative to its
    // parent, so a call never passes more than one name of the chain.
    if (depth > 1) {
        const int fd = openat(parent, name.c_str(), O_DIRECTORY | O_RDONLY);
        if (fd >= 0) {
            RemoveChain(fd, name, depth - 1);
            close(fd);
        }
    }
    // Removes empty directories only, so it has to come after the levels below are gone.
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

TEST_F(BuildInputs, DirectoryBeyondThePathLimitIsNamed) {
    const std::string name(200, 'd');
    std::string path = sources.Path().string();
    std::string tooLong;
    int fd = open(path.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    int depth = 0;
    // Goes well past the limit, so that further directories lie below the first one that cannot be
    // listed; even so, one error is expected.
    while (path.size() < PATH_MAX + 500) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        // Each step works from the descriptor of the directory just made, since the full path soon
        // becomes too long for mkdir or open. The parent is closed right away, so one descriptor
        // is open between steps.
        const int next = openat(fd, name.c_str(), O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        path += "/" + name;
        ++depth;
        // PATH_MAX includes the terminating null, so a path of exactly that length is already too
        // long. The first such path is the one the error must name.
        if (tooLong.empty() && path.size() >= PATH_MAX) {
            tooLong = path;
        }
    }
    close(fd);
    Source("1.tga");
    Build();
    const int root = open(sources.Path().c_str(), O_DIRECTORY | O_RDONLY);
    // The chain is removed before the expectations, since removal by path would fail on it.
    RemoveChain(root, name, depth);
    close(root);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"ERROR:  Directory '" + tooLong +
                                                  "' could not be listed (" +
                                                  std::strerror(ENAMETOOLONG) + ")"}));
    // A directory that cannot be listed does not stop the build: the ordinary source beside it is
    // still used.
    EXPECT_NE(Library().FindObject(1), nullptr);
}
#endif

TEST_F(BuildInputs, FifoSourceIsSkippedWithoutOpening) {
    const std::string fifo = sources.File("3.tga");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Source("4.tga");
    // If the signal arrives it ends the test process, which turns an endless wait into a failure.
    alarm(30); // opening the FIFO would wait for a writer for ever
    Build(false, 2);
    alarm(0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{Error(fifo, " could not be read (not a regular "
                                                              "file)")}));
    EXPECT_NE(Library().FindObject(4), nullptr);
}

// ---- a stage that fails --------------------------------------------------------------------

/// Throws std::bad_alloc at the first step after stage was shown.
class CFailingProgress : public EditorBrin::AProgressSink {
public:
    explicit CFailingProgress(std::string stage) : stage_(std::move(stage)) {}
    void SetMaximum(int) override {}
    void SetPosition(int) override {}
    void Step() override {
        if (armed_) {
            throw std::bad_alloc();
        }
    }
    // Once armed it stays armed, so a stage that makes no step passes the failure on to the first
    // step of a later one. The stage text has to match exactly.
    void ShowStage(const char* text) override { armed_ = armed_ || stage_ == text; }

private:
    std::string stage_;
    bool armed_ = false;
};

struct SStageCase {
    const char* stage;
    // True for a stage that has already begun to change the library when it fails.
    bool libraryIncomplete;
};

// Found by GoogleTest through the parameter's namespace, so failures show the stage text instead
// of raw bytes.
void PrintTo(const SStageCase& c, std::ostream* os) {
    *os << c.stage;
}

class FailedStage : public BuildInputs, public testing::WithParamInterface<SStageCase> {};

TEST_P(FailedStage, BecomesOneErrorAndAFailedBuild) {
    for (const char* name : {"1.tga", "2.tga", "3a2_0.tga"}) {
        Source(name);
    }
    // A complete first build gives the failing one something to damage. The origin set next and
    // the new file 5.tga then show whether the library was changed.
    Build();
    Library().FindObject(1)->GetImage()->SetOrigin(4, 9);
    Source("5.tga");

    CFailingProgress failing(GetParam().stage);
    EditorBrin::SBuildSummary summary;
    // The exception must not leave the build; it is turned into the summary's failure fields and
    // one last ERROR line.
    EXPECT_NO_THROW(summary = Build(failing, false, 2));
    EXPECT_TRUE(summary.failed);
    EXPECT_EQ(summary.failure.Str(), "out of memory");
    EXPECT_EQ(summary.libraryIncomplete, GetParam().libraryIncomplete);
    EXPECT_EQ(summary.errors, 1);
    ASSERT_FALSE(log.GetLines().empty());
    EXPECT_EQ(log.GetLines().back().Str(),
              std::string("ERROR:  The build stopped: out of memory; ") +
                  (GetParam().libraryIncomplete ? "the library in memory is incomplete"
                                                : "the library was not changed"));
    // Once objects are being created the library may be half updated, so its contents are checked
    // only for the earlier stages.
    if (!GetParam().libraryIncomplete) {
        EXPECT_EQ(Library().FindObject(5), nullptr);
        // The one texture is still that of the first build, and image 1 still refers to it with
        // its origin.
        EXPECT_EQ(Library().GetTextureCount(), 1);
        const CImage* image = Library().FindObject(1)->GetImage();
        EXPECT_EQ(image->GetTextureHandle(), 0);
        EXPECT_EQ(image->GetOriginX(), 4);
    }
}

TEST_P(FailedStage, KeepsTheRecordOfEverySourceSoFar) {
    for (const char* name : {"1.tga", "2.tga", "3a2_0.tga", "5.tga"}) {
        Source(name);
    }
    // Here the library is empty at the start, so the outcomes come from this one failing build.
    CFailingProgress failing(GetParam().stage);
    const EditorBrin::SBuildSummary summary = Build(failing, false, 2);
    ASSERT_TRUE(summary.failed);
    ASSERT_EQ(summary.sources.size(), 4u);
    std::map<EditorBrin::ESourceOutcome, int> outcomes;
    // Counting by outcome leaves open which source was the one read or built before the failure.
    for (const EditorBrin::SSourceRecord& source : summary.sources) {
        ++outcomes[source.outcome];
    }
    using EditorBrin::ESourceOutcome;
    // Each stage fails at its first step: after the first file is taken, after every image
    // is placed, after the first image went into its object.
    const std::map<std::string, std::map<ESourceOutcome, int>> expected = {
        {"Reading TGA-files...", {{ESourceOutcome::Read, 1}, {ESourceOutcome::NotRead, 3}}},
        {"Building Textures...", {{ESourceOutcome::Placed, 4}}},
        {"Creating objects...", {{ESourceOutcome::Built, 1}, {ESourceOutcome::Placed, 3}}},
    };
    // at() throws for a stage without an entry, so a new stage case needs its own row in the table
    // above.
    EXPECT_EQ(outcomes, expected.at(GetParam().stage));
    // Records are in the order of the sorted names, which puts 3a2_0.tga third. Its kind follows
    // from its name, so it is known even if the file was never read.
    EXPECT_EQ(summary.sources[2].path.Str(), (sources.Path() / "3a2_0.tga").generic_string());
    EXPECT_EQ(summary.sources[2].kind, EditorBrin::ESourceObjectKind::Animation);
}

INSTANTIATE_TEST_SUITE_P(Stages, FailedStage,
                         testing::Values(SStageCase{"Reading TGA-files...", false},
                                         SStageCase{"Building Textures...", false},
                                         SStageCase{"Creating objects...", true}),
                         [](const testing::TestParamInfo<SStageCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the stage texts cannot be used. The choice goes by index
                             // and has to follow the order of the values above.
                             return std::string(param.index == 0   ? "Reading"
                                                : param.index == 1 ? "Packing"
                                                                   : "Objects");
                         });

} // namespace
