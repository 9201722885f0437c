/*
 * Runs the build command inside the test process and checks its exit code, its two output streams
 * and the files it leaves. RunCli hands the arguments to ZentabCli::Run with string streams, and
 * the tests then reload the library through CGfxBuilder or compare file bytes. The codes expected
 * are 0 for success, 1 when the build or a write fails and 2 for a usage error. Working directory
 * and environment belong to the whole process, so the fixture sets them up before a test and
 * returns to the old directory after it.
 */
#include "Cli.h"

#include "editor/CGfxBuilder.h"

#include "support/LibraryFixtures.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

using ZentabTest::CTempDir;
using ZentabTest::MakeTga;
using ZentabTest::ReadFileBytes;

struct SResult {
    int code = 0;
    std::string out;
    std::string err;
};

// The program name goes in first because argv keeps pointers into the strings of args; inserting
// after the loop would leave them dangling.
SResult RunCli(std::vector<std::string> args) {
    args.insert(args.begin(), "zentab");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    SResult result;
    result.code = ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

/// Runs in a directory of its own, so that no zentab_config.txt of the caller applies.
class BuildCommand : public testing::Test {
protected:
    // previous_ is initialised before the body changes directory, so it holds the caller's
    // directory. The variable is cleared because the command takes a password from it, and one set
    // by the caller would change the results.
    BuildCommand() : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(work.Path());
        unsetenv("ZENTAB_PASSWORD");
    }
    // The body runs before the members are destroyed, so the process has left the temporary
    // directory by the time work goes away.
    ~BuildCommand() override { std::filesystem::current_path(previous_); }

    std::string Sources() const { return work.File("src"); }
    // The images are opaque and of one colour; a test varies only name and size, as the name
    // carries the handle.
    void Source(const std::string& name, int w = 3, int h = 3) {
        work.Write("src/" + name, MakeTga(w, h, 0xFF20C040u));
    }

    CTempDir work;

private:
    std::filesystem::path previous_;
};

// 5.tga and 5a2_1.tga both belong to handle 5, so three images make two objects, and handles 1, 2
// and 4 below the highest are reported missing.
TEST_F(BuildCommand, PrintsTheLogAndWritesTheLibrary) {
    Source("3.tga");
    Source("5.tga");
    Source("5a2_1.tga");
    const SResult r = RunCli({"build", Sources(), "ui.igcl", "--threads", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    // rfind with position 0 matches only at the start, so nothing may come before the log on
    // standard output. Progress and the summary go to the error stream instead.
    EXPECT_EQ(r.out.rfind("Number of Images read: 3\n\nMissing handle: 1\nMissing handle: "
                          "2\nMissing handle: 4\n\nTotal size of read images:",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.err.find("Reading TGA-files..."), std::string::npos);
    EXPECT_NE(r.err.find("Done"), std::string::npos);
    EXPECT_NE(r.err.find("1 texture, 2 objects, 0 warnings, 0 errors"), std::string::npos) << r.err;

    EditorBrin::CGfxBuilder library;
    EXPECT_EQ(library.Load(work.File("ui.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    EXPECT_EQ(library.GetTextureCount(), 1);
    EXPECT_EQ(library.GetObjects().size(), 2u);
    EXPECT_FALSE(library.Is32Bit());
}

TEST_F(BuildCommand, UsageErrorsExitTwo) {
    Source("1.tga");
    // The kind \"large\" is valid, as the a.lib build below shows, but is refused for a name
    // ending in .igcl; \"huge\" is no kind at all. The last case leaves out the library argument.
    const std::vector<std::vector<std::string>> cases = {
        {"build", work.File("missing"), "a.igcl"},
        {"build", Sources(), "a.gcl"},
        {"build", Sources(), "a.igcl", "--kind", "large"},
        {"build", Sources(), "a.igcl", "--kind", "huge"},
        {"build", Sources(), "a.igcl", "--config", "nowhere.txt"},
        {"build", Sources(), "a.igcl", "--threads", "-1"},
        {"build", Sources()},
    };
    for (const auto& args : cases) {
        const SResult r = RunCli(args);
        EXPECT_EQ(r.code, 2) << args.back() << ": " << r.err;
        EXPECT_FALSE(r.err.empty());
        // A usage error has to be found before anything is written, so neither output name may
        // exist after any case.
        EXPECT_FALSE(std::filesystem::exists(work.File("a.igcl")));
        EXPECT_FALSE(std::filesystem::exists(work.File("a.gcl")));
    }
    // --kind names the kind when the extension does not.
    EXPECT_EQ(RunCli({"build", Sources(), "a.lib", "--kind", "large"}).code, 0);
}

TEST_F(BuildCommand, LogFileHasCrLfLineEnds) {
    Source("2.tga");
    const SResult r = RunCli({"build", Sources(), "ui.igcl", "--log", "buildlog.txt"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<unsigned char> bytes = ReadFileBytes(work.File("buildlog.txt"));
    std::string expected;
    // The log file holds the same text as standard output, with a carriage return put before each
    // line feed: \"3\\n\\n\" becomes \"3\\r\\n\\r\\n\".
    for (char c : r.out) {
        if (c == '\n') {
            expected += '\r';
        }
        expected += c;
    }
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    // An empty list means that no temporary file stays behind beside the finished log.
    EXPECT_EQ(ZentabTest::TemporaryFilesOf(work.File("buildlog.txt")), std::vector<std::string>());
}

TEST_F(BuildCommand, UnwritableLibraryFailsButTheLogIsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no /proc";
#endif
    Source("2.tga");
    // /proc takes no new files, for root too; a missing directory is refused before the build.
    const SResult r = RunCli({"build", Sources(), "/proc/zentab-ui.igcl", "--log", "log.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("/proc/zentab-ui.igcl could not be written"), std::string::npos) << r.err;
    // The summary that reports a written library must not appear when the write failed.
    EXPECT_EQ(r.err.find("zentab build: wrote"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(work.File("log.txt")));
    // A log that cannot be written fails the command, yet the library is saved.
    const SResult noLog = RunCli({"build", Sources(), "ui.igcl", "--log", "/proc/zentab-log.txt"});
    // Library and log are written independently: the failure of either one gives exit code 1, but
    // does not hold back the other.
    EXPECT_EQ(noLog.code, 1);
    EXPECT_NE(noLog.err.find("build log not written"), std::string::npos) << noLog.err;
    EXPECT_TRUE(std::filesystem::exists(work.File("ui.igcl")));
}

TEST_F(BuildCommand, DamagedLibraryIsNeverOverwritten) {
    Source("2.tga");
    const std::string damaged = work.Write("ui.igcl", std::string("this is no library at all"));
    // The bytes are kept from before the build, so that any change to the file shows, not just a
    // change of its size.
    const std::vector<unsigned char> before = ReadFileBytes(damaged);
    const SResult r = RunCli({"build", Sources(), "ui.igcl"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ui.igcl"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(damaged), before);
}

TEST_F(BuildCommand, ConfigurationSuppliesInterfaceSettingsAndOptionsWin) {
    Source("1.tga", 6, 6);
    work.Write("src/2.ktr", std::string("not read"));
    // Found without --config because the fixture made the work directory the current one. The line
    // selects KTR sources and turns on the analysis of images.
    work.Write("zentab_config.txt", std::string("interface: KTR true\r\n"));
    SResult r = RunCli({"build", Sources(), "ktr.igcl"});
    // Only 2.ktr is counted and handle 1 is missing, since 1.tga is passed over in KTR mode. The
    // text in 2.ktr is no image, hence the ERROR line.
    EXPECT_EQ(r.out.rfind("Number of Images read: 1\n\nMissing handle: 1\nERROR:  Image '", 0), 0u)
        << r.out;
    EXPECT_NE(r.out.find("2.ktr' could not be read ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Total size of analysed images: "), std::string::npos);

    // Each option overrides one half of the configuration line: --tga the source type, --no-crop
    // the analysis.
    r = RunCli({"build", Sources(), "tga.igcl", "--tga", "--no-crop"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("2.ktr"), std::string::npos);
    EXPECT_EQ(r.out.find("Total size of analysed images: "), std::string::npos);
    // 6 x 6 pixels at 2 bytes each are 72 bytes, which also shows that 1.tga alone was read.
    EXPECT_NE(r.out.find("Total size of read images:     72 bytes"), std::string::npos) << r.out;
}

TEST_F(BuildCommand, ThirtyTwoBitNewLibrary) {
    Source("1.tga");
    ASSERT_EQ(RunCli({"build", Sources(), "ui.igcl", "--32bit"}).code, 0);
    EditorBrin::CGfxBuilder library;
    library.Load(work.File("ui.igcl").c_str(), "");
    EXPECT_TRUE(library.Is32Bit());
    ASSERT_EQ(RunCli({"build", Sources(), "plain.igcl"}).code, 0);
    // plain.igcl exists by now as a 16-bit library; asking for 32 bits on it is a usage error and
    // no conversion.
    EXPECT_EQ(RunCli({"build", Sources(), "plain.igcl", "--32bit"}).code, 2);
}

TEST_F(BuildCommand, PasswordOfNewAndExistingLibraries) {
    Source("1.tga");
    // The line end is not part of the password: the library opens below with the bare words.
    work.Write("secret.txt", std::string("open sesame\n"));
    work.Write("wrong.txt", std::string("guess\n"));
    ASSERT_EQ(RunCli({"build", Sources(), "ui.igcl", "--password-file", "secret.txt"}).code, 0);
    EditorBrin::CGfxBuilder library;
    EXPECT_EQ(library.Load(work.File("ui.igcl").c_str(), "open sesame").status,
              EditorBrin::ELoadStatus::Opened);

    // A wrong password never overwrites the library.
    const std::vector<unsigned char> before = ReadFileBytes(work.File("ui.igcl"));
    SResult r = RunCli({"build", Sources(), "ui.igcl", "--password-file", "wrong.txt"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("wrong password"), std::string::npos) << r.err;
    // The password that was tried must not be repeated in the message.
    EXPECT_EQ(r.err.find("guess"), std::string::npos);
    r = RunCli({"build", Sources(), "ui.igcl"});
    EXPECT_EQ(r.code, 1);
    // Covers both failed attempts, the wrong password and the missing one.
    EXPECT_EQ(ReadFileBytes(work.File("ui.igcl")), before);

    setenv("ZENTAB_PASSWORD", "open sesame", 1);
    r = RunCli({"build", Sources(), "ui.igcl"});
    // Cleared straight after the run, before any check, so that the next command cannot take its
    // password from the environment.
    unsetenv("ZENTAB_PASSWORD");
    EXPECT_EQ(r.code, 0) << r.err;
    // A password file that does not exist is a usage error, unlike a wrong password, which gives
    // 1.
    EXPECT_EQ(RunCli({"build", Sources(), "ui.igcl", "--password-file", "none.txt"}).code, 2);
}

TEST_F(BuildCommand, VersionOneLibrariesTakeTheDefaultPasswordOfTheirBuild) {
    Source("1.tga");
    // An empty version 1 library, which carries no password of its own.
    const std::vector<unsigned char> v1 = ZentabTest::LeWords({123456, 1, 0, 0, 0, 0});
    work.Write("house.txt", std::string("house\n"));
    work.Write("porch.cfg", std::string("defaultpassword: porch\n"));
    // Each case names where the default password comes from: a file given as an option, the
    // configuration, or the built-in constant when neither is given. The last field is the
    // password the library must open with afterwards.
    const struct {
        const char* library;
        std::vector<std::string> options;
        const char* password;
    } cases[] = {{"given.igcl", {"--default-password-file", "house.txt"}, "house"},
                 {"configured.igcl", {"--config", "porch.cfg"}, "porch"},
                 {"built-in.igcl", {}, EditorBrin::kDefaultPackagePassword}};
    for (const auto& c : cases) {
        // Every case starts from its own copy of the version 1 library, so no build sees the
        // result of another.
        work.Write(c.library, v1);
        std::vector<std::string> args = {"build", Sources(), c.library};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const SResult r = RunCli(args);
        ASSERT_EQ(r.code, 0) << c.library << ": " << r.err;
        EditorBrin::CGfxBuilder library;
        EXPECT_EQ(library.Load(work.File(c.library).c_str(), c.password).status,
                  EditorBrin::ELoadStatus::Opened)
            << c.library;
    }
}

} // namespace
