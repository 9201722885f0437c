/*
 * Checks what the info command prints and how it fails, and how commands that only read treat
 * damaged or oversized libraries. Most tests save a full library with SaveFullLibrary, change its
 * bytes where needed, and run the command either in process through RunCli or as a real program
 * through RunCliBinary. The password comes from a file option or from ZENTAB_PASSWORD, which
 * CPasswordVariable controls in the tests that depend on it. Results are judged by exit code,
 * standard output and standard error together, since a failure must leave standard output empty.
 */
#include "Cli.h"
#include "editor/AProgressSink.h"
#include "editor/LibraryFormat.h"
#include "support/CliProcess.h"
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

using namespace ZentabTest;

namespace {

// Keeps the two streams apart, so a test can demand that one is empty while it searches the other.
struct SRun {
    int code = 0;
    std::string out;
    std::string err;
};

// Runs the command inside the test process, so it sees the environment as CPasswordVariable has
// just set it. The argv pointers borrow from args, which lives until Run returns.
SRun RunCli(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"zentab"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    SRun run;
    run.code = ZentabCli::Run(static_cast<int>(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Returns the path even when saving fails: the EXPECT marks the test as failed, and ASSERT cannot
// be used in a function that returns a value. The saved library opens with the password "secret".
std::string SaveFullLibrary(const CTempDir& dir, const std::string& name) {
    const std::string path = dir.File(name);
    auto library = MakeFullLibrary(path, false, 2);
    EditorBrin::CNullProgress progress;
    EXPECT_TRUE(library->Save(progress));
    return path;
}

} // namespace

/// Sets ZENTAB_PASSWORD (or removes it for null) for the life of the object.
class CPasswordVariable {
public:
    explicit CPasswordVariable(const char* value) {
        if (value) {
            // The last argument 1 replaces a value that is already set. With 0 an outside password
            // would stay in force.
            setenv("ZENTAB_PASSWORD", value, 1);
        } else {
            unsetenv("ZENTAB_PASSWORD");
        }
    }
    // Leaves the variable unset, whatever it held before the object was made, so later tests start
    // without a password.
    ~CPasswordVariable() { unsetenv("ZENTAB_PASSWORD"); }
};

TEST(InfoCommand, PrintsEveryObjectWithItsImagesAndFrames) {
    CTempDir dir;
    const std::string path = SaveFullLibrary(dir, "full.igcl");
    // A wrong password in the environment shows that the file option takes precedence: the run
    // succeeds only if "secret" from the file is used. The file ends in a newline, which must not
    // count as part of the password.
    CPasswordVariable variable("not this one");
    const SRun run =
        RunCli({"info", path, "--password-file", dir.Write("pw", std::string("secret\n"))});
    ASSERT_EQ(run.code, 0) << run.err;
    // The whole text is compared, so a change to wording, spacing or order shows up here. Objects
    // appear in an order that is not sorted by handle (5, 2, 9, 100, ...). Handle 4294967295 is
    // the largest unsigned 32-bit value and would print as -1 if it were treated as signed. Object
    // 4294967295 has a frame naming image 0 although it has 0 images, and that frame is still
    // listed. Counts switch between singular and plural, as in "1 frame" and "5 frames".
    EXPECT_EQ(run.out, "library: " + path + "\n" + R"(kind: interface
version: 2
32-bit textures: no
objects: 7
textures: 2
object 5: CSprite, flags 0x00000000
  image 0: texture 0, offset 1, 2, size 17 x 10, origin -1, 1
object 2: CInterfaceSprite, flags 0x00000000
  image 0: none
object 9: CCellSprite, flags 0x80000001, grid 3 x 2 at -5, 7
  image 0: texture 1, offset 30, 40, size 46 x 48, origin -30, 20
object 100: CInterfaceAnimation, flags 0x00000001, 3 images, 5 frames
  image 0: texture 0, offset 50, 60, size 66 x 68, origin -50, 30
  image 1: none
  image 2: texture 1, offset 70, 80, size 86 x 88, origin -70, 40
  frame 0: image 0, delay 120 ms, diffuse 0xFFFFFFFF, specular 0xFF000000
  frame 1: image 2, delay 80 ms, diffuse 0x80FF00FF, specular 0x00123456
  frame 2: break
  frame 3: jump to 1
  frame 4: stop
object 4294967295: CAnimation, flags 0x00000000, 0 images, 1 frame
  frame 0: image 0, delay 100 ms, diffuse 0xFFFFFFFF, specular 0xFF000000
object 77: CCellAnimation, flags 0x00000000, 1 image, 1 frame, grid 1 x 4 at 0, -3
  image 0: texture 1, offset 0, 0, size 16 x 8, origin 0, 0
  frame 0: image 0, delay 100 ms, diffuse 0xFFFFFFFF, specular 0xFF000000
object 300: CLargeImage, flags 0x00000000, 3 pieces, 2 columns
  piece 0: texture 0, offset 0, 0, size 16 x 8, origin 0, 0
  piece 1: texture 1, offset 10, 0, size 26 x 8, origin -10, 0
  piece 2: texture 0, offset 20, 0, size 36 x 8, origin -20, 0
)");
    EXPECT_EQ(run.err, "");
}

TEST(InfoCommand, PasswordFromTheEnvironment) {
    CTempDir dir;
    const std::string path = SaveFullLibrary(dir, "full.igcl");
    // No password option is passed below, so the library can open only through this variable.
    CPasswordVariable variable("secret");
    const SRun run = RunCli({"info", path});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("objects: 7"), std::string::npos);
}

TEST(InfoCommand, FailuresGiveAMessageAndExitOne) {
    CTempDir dir;
    const std::string path = SaveFullLibrary(dir, "full.igcl");
    std::vector<unsigned char> damaged = ReadFileBytes(path);
    // Overwrites the type code in the first object record, which follows the header directly. The
    // password stays correct in that case, so the run gets past it and fails on the record.
    PutWordAt(damaged, EditorBrin::kHeaderLayout.size + EditorBrin::SGfxObject::kTypeOffset,
              42); // unknown type code
    const std::string damagedPath = dir.Write("damaged.igcl", damaged);
    // A distinctive text, so that finding it in the error output would prove that the password was
    // echoed.
    const std::string wrong = dir.Write("wrong", std::string("Secret-guess"));
    const std::string right = dir.Write("right", std::string("secret"));
    struct SCase {
        std::vector<std::string> args;
        const char* fragment;
    };
    const SCase cases[] = {
        {{"info", path}, "wrong password"},
        {{"info", path, "--password-file", wrong}, "wrong password"},
        {{"info", damagedPath, "--password-file", right}, "unknown type code 42"},
        {{"info", dir.File("missing.igcl")}, "no such library"},
    };
    // Removes the variable, so the first case really runs without a password and is refused like a
    // wrong one.
    CPasswordVariable variable(nullptr);
    for (const SCase& c : cases) {
        const SRun run = RunCli(c.args);
        EXPECT_EQ(run.code, 1) << c.fragment;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("Secret-guess"), std::string::npos); // passwords never shown
        // Nothing may reach standard output before the failure is known, so a script reading it
        // gets no half-finished listing.
        EXPECT_EQ(run.out, "");
    }
    // Leaving out the library is a usage error, with exit code 2 instead of the 1 for a library
    // that cannot be opened.
    EXPECT_EQ(RunCli({"info"}).code, 2);
    // A password file that cannot be read is an unusable option, a usage error.
    const SRun unreadable = RunCli({"info", path, "--password-file", dir.File("none")});
    EXPECT_EQ(unreadable.code, 2);
    EXPECT_NE(unreadable.err.find("cannot read the password file"), std::string::npos);
}

TEST(InfoCommand, VersionOneLibrariesOpenWithTheDefaultPassword) {
    CTempDir dir;
    // Version 1, one sprite without image, no textures.
    const std::string path =
        dir.Write("old.igcl", LeWords({123456, 1, 1, 3, 0, 0, 3, 0, 0, 40, 0}));
    CPasswordVariable variable(nullptr);
    // The option names a file with the password "house", again with a newline at its end. The last
    // check makes sure this password does not appear in the listing.
    const SRun run = RunCli(
        {"info", path, "--default-password-file", dir.Write("default", std::string("house\n"))});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("version: 1\n"), std::string::npos);
    EXPECT_NE(run.out.find("object 3: CSprite"), std::string::npos);
    EXPECT_EQ(run.out.find("house"), std::string::npos);
}

TEST(InfoCommand, ReadOnlyCommandsReadALibraryWithUnusedBytesAndNameThem) {
    CTempDir dir;
    const std::string whole = SaveFullLibrary(dir, "whole.igcl");
    const std::string password = dir.Write("pw", std::string("secret\n"));
    // The output for the intact library, kept to compare with the listing of the extended copy
    // further down.
    const SCliRun reference =
        RunCliBinary({"info", whole, "--password-file", password}, dir.Path().generic_string());
    ASSERT_EQ(reference.code, 0) << reference.err;

    // Four bytes after the last record belong to no record.
    std::vector<unsigned char> bytes = ReadFileBytes(whole);
    // The old size is also the offset of the first added byte: a file of 1000 bytes uses offsets 0
    // to 999, so the first unused byte is at 1000.
    const size_t end = bytes.size();
    bytes.insert(bytes.end(), {1, 2, 3, 4});
    const std::string path = dir.Write("trailing.igcl", bytes);
    const std::string named = "4 of its bytes after the tables belong to no record, the first at "
                              "offset " +
                              std::to_string(end);
    struct SCase {
        const char* name;
        std::vector<std::string> args;
    };
    const SCase cases[] = {
        {"info", {"info", path, "--password-file", password}},
        {"info --json", {"info", "--json", path, "--password-file", password}},
        {"export", {"export", path, dir.File("out"), "--password-file", password}},
        {"edits export",
         {"edits", "export", path, dir.File("out.edits.json"), "--password-file", password}},
    };
    // Each command must succeed, warn with the count and offset of the unused bytes, and leave the
    // file as it was. The export run also creates the texture file checked at the end of the test.
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SCliRun run = RunCliBinary(c.args, dir.Path().generic_string());
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("warning"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(named), std::string::npos) << run.err;
        EXPECT_EQ(ReadFileBytes(path), bytes) << "a read-only command changed the library";
    }
    // What it reads is the library without the four bytes.
    const SCliRun info =
        RunCliBinary({"info", path, "--password-file", password}, dir.Path().generic_string());
    std::string expected = reference.out;
    // The library path is the one expected difference between the two listings, so it is swapped
    // before the exact comparison.
    expected.replace(expected.find(whole), whole.size(), path);
    EXPECT_EQ(info.out, expected);
    const SCliRun json = RunCliBinary({"info", "--json", path, "--password-file", password},
                                      dir.Path().generic_string());
    // With exceptions turned off, malformed output gives a discarded value, and the assertion
    // below can show the text instead of the test ending in a parse exception.
    const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << json.out;
    EXPECT_EQ(parsed["objects"].size(), 7u);
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/texture_1.png")));
}

TEST(InfoCommand, AZeroedHeaderStaysRefusedForReading) {
    CTempDir dir;
    std::vector<unsigned char> bytes = ReadFileBytes(SaveFullLibrary(dir, "whole.igcl"));
    // Zeroed, the first 12 bytes read as a version 0 library without a single record.
    std::fill(bytes.begin(), bytes.begin() + 12, 0);
    const std::string path = dir.Write("zeroed.igcl", bytes);
    // Unlike the four trailing bytes in the test above, which bring a warning and exit code 0, the
    // bytes after a zeroed header make each command refuse with exit code 1.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", path},
                                                 {"info", "--json", path},
                                                 {"export", path, dir.File("out")}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const SCliRun run = RunCliBinary(args, dir.Path().generic_string());
        EXPECT_EQ(run.code, 1) << run.err;
        EXPECT_NE(run.err.find("is not a readable library"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("belong to no record"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The refused commands must not have repaired or rewritten the file.
    EXPECT_EQ(ReadFileBytes(path), bytes);
}
