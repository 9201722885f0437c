/*
 * Tests how hand edits to a sprite library travel through JSON: exported from an edited library,
 * fed back by a build or an import, and refused when the file is bad. Most tests start from the
 * same TGA sources, run the command line program in a temporary directory of their own, and judge
 * it by exit code, message text and the bytes it leaves on disk. The library classes are used
 * directly to make edits the sources cannot hold and to read results back. Refusals must leave the
 * existing library byte-identical or create none, while entries that merely do not fit the library
 * give warnings and exit code 0.
 */
#include "support/CliProcess.h"
#include "support/JsonSchema.h"
#include "support/LibraryFixtures.h"
#include "support/SourceImages.h"
#include "support/TempDir.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace ZentabTest;

namespace {

/// A sprite 100, a three-frame animation 200 and a sprite 7 as TGA sources under src/.
void WriteSources(const CTempDir& work) {
    // The number that starts a file name becomes the object's handle, so later lookups of 100, 7
    // and 200 depend on these names.
    work.Write("src/100.tga", MakeTga(8, 8, 0xFFFF0000u));
    work.Write("src/7-small.tga", MakeTga(3, 5, 0xFF00FF00u));
    for (int i = 0; i < 3; ++i) {
        // Each image gets its own width, 4, 5 or 6, so a swapped or lost frame changes the
        // library's bytes. Adding the index carries out of the low byte: 0xFF0000FF for 0,
        // 0xFF000100 for 1, 0xFF000101 for 2.
        work.Write("src/200a3_" + std::to_string(i) + ".tga",
                   MakeTga(4 + i, 4, 0xFF0000FFu + static_cast<uint32_t>(i)));
    }
}

// Runs the program with the temporary directory as its working directory, so tests pass relative
// names such as "src" and the messages and depfiles they check hold those same short names.
SCliRun Zentab(const CTempDir& work, const std::vector<std::string>& args) {
    return RunCliBinary(args, work.File(""));
}

// Splits at each newline and keeps empty lines, but drops text after the last newline: "a\nb"
// gives only "a". A caller that cares about the end of the file has to check it separately.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// Builds the string from the iterator range, not from a C string, so a NUL in the file does not
// cut the text short.
std::string ReadText(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

/// Hand edits made through the library as the editor makes them: origins, the attack flag,
/// and a frame list with every special entry, colours and a jump target.
void EditLibrary(const std::string& path) {
    // An ASSERT can stand here because the function returns void. When one fails it leaves this
    // helper only, and the calling test goes on to its next statement.
    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(path.c_str(), "").status, EditorBrin::ELoadStatus::Opened);
    library.FindObject(100)->GetImage()->SetOrigin(4, -3);
    library.FindObject(7)->SetFlags(GfxBrin::kAttackAnimationFlag);
    // SetFrames belongs to CAnimation and not to the base type that FindObject hands out, hence
    // the checked cast before the frame list is touched.
    auto* animation = dynamic_cast<GfxBrin::CAnimation*>(library.FindObject(200));
    ASSERT_NE(animation, nullptr);
    animation->SetFlags(GfxBrin::kAttackAnimationFlag);
    animation->GetImageAt(1)->SetOrigin(-2, 9);
    animation->GetImageAt(2)->SetOrigin(16, 16);
    // The fields are image, delay, colour with alpha in the top byte, and specular. For a
    // FRAME_JUMP entry the delay field holds the target position, so the 1 here is exported as
    // "target": 1. The first entry's 0x80FF0080 is exported as colour #FF0080 with alpha 128, and
    // its 0x00123456 as specular #123456; the export test looks for exactly these texts, so change
    // both together.
    animation->SetFrames({{0, 120, 0x80FF0080u, 0x00123456u},
                          {2, 60, 0xFFFFFFFFu, 0x00000000u},
                          {GfxBrin::FRAME_BREAK, 0, 0xFFFFFFFFu, 0xFF000000u},
                          {1, 40, 0x01020304u, 0x00FFFFFFu},
                          {GfxBrin::FRAME_JUMP, 1, 0xFFFFFFFFu, 0xFF000000u},
                          {GfxBrin::FRAME_STOP, 0, 0x00000000u, 0x00000000u}});
    EditorBrin::CNullProgress progress;
    // Save takes no path and writes back to the file that was loaded, which is where the tests
    // look for the edits.
    ASSERT_TRUE(library.Save(progress));
}

} // namespace

// The edits of a library, exported, rebuild it from the sources alone, byte for byte.
TEST(Edits, ExportThenFreshBuildWithEditsGivesTheEditedLibraryByteForByte) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "edited.igcl", "-q"}).code, 0);
    EditLibrary(work.File("edited.igcl"));

    // The export has to come after EditLibrary, since a plain build holds none of the origins,
    // flags and frames that the JSON is checked for.
    const SCliRun exported = Zentab(work, {"edits", "export", "edited.igcl", "edits.json"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(SchemaProblems(work.File("edits.json"), "edits.schema.json"), "");
    const std::string text = ReadText(work.File("edits.json"));
    EXPECT_NE(text.find(R"({"image": "jump", "target": 1, )"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("colour": "#FF0080", "alpha": 128, "specular": "#123456")"),
              std::string::npos)
        << text;
    // Sorted by handle, whatever the order of the library.
    EXPECT_LT(text.find("\"handle\": 7,"), text.find("\"handle\": 100,"));
    // The comma in the search text ends the number, so a longer handle that starts with the same
    // digits cannot match.
    EXPECT_LT(text.find("\"handle\": 100,"), text.find("\"handle\": 200,"));

    // This build sees the sources and the JSON but not edited.igcl, so any edit the export left
    // out shows up as a byte difference below.
    const SCliRun rebuilt =
        Zentab(work, {"build", "src", "fresh.igcl", "-q", "--edits", "edits.json"});
    ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
    // The two libraries have different file names and were written by different routes, one
    // through Save and one by the build. Equality therefore also demands that nothing about the
    // name or the time of writing gets into the file.
    EXPECT_EQ(ReadFileBytes(work.File("fresh.igcl")), ReadFileBytes(work.File("edited.igcl")));

    // The same file imported into a plain build gives the edited library too.
    ASSERT_EQ(Zentab(work, {"build", "src", "plain.igcl", "-q"}).code, 0);
    const SCliRun imported = Zentab(work, {"edits", "import", "plain.igcl", "edits.json"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(ReadFileBytes(work.File("plain.igcl")), ReadFileBytes(work.File("edited.igcl")));
    // The import rewrites the library in place, and an empty list here means it left no temporary
    // file beside it.
    EXPECT_EQ(TemporaryFilesOf(work.File("plain.igcl")), std::vector<std::string>{});
}

// The library depends on its edits file as on its sources.
TEST(Edits, DepfileOfABuildWithEditsNamesTheEditsFile) {
    CTempDir work;
    WriteSources(work);
    // An empty object list is a valid edits file that changes nothing, so the build succeeds and
    // the test is about dependencies alone.
    work.Write("edits.json", std::string("{\"objects\": []}\n"));
    const SCliRun run = Zentab(
        work, {"build", "src", "lib.igcl", "-q", "--edits", "edits.json", "--depfile", "lib.d"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The search text is a space, a backslash, a newline and two spaces before the name: the
    // continuation form of a Makefile rule, in which each prerequisite has its own line.
    EXPECT_NE(ReadText(work.File("lib.d")).find(" \\\n  edits.json"), std::string::npos)
        << ReadText(work.File("lib.d"));
    // Nor may a report of the build replace it.
    EXPECT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q", "--edits", "edits.json", "--log",
                            "edits.json"})
                  .code,
              2);
    // Exit code 2 alone would not show that the log was kept from being opened over the file, so
    // the content is compared as well.
    EXPECT_EQ(ReadText(work.File("edits.json")), "{\"objects\": []}\n");
}

// One moved origin is one changed line of the file.
TEST(Edits, OneMovedOriginChangesOneLine) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    EditLibrary(work.File("lib.igcl"));
    ASSERT_EQ(Zentab(work, {"edits", "export", "lib.igcl", "before.json"}).code, 0);
    {
        // The block ends the builder's life before the next command opens the same library.
        EditorBrin::CGfxBuilder library;
        library.Load(work.File("lib.igcl").c_str(), "");
        // EditLibrary set this origin to (-2, 9), so only the x value differs between the two
        // exports.
        library.FindObject(200)->GetImageAt(1)->SetOrigin(-1, 9);
        EditorBrin::CNullProgress progress;
        ASSERT_TRUE(library.Save(progress));
    }
    ASSERT_EQ(Zentab(work, {"edits", "export", "lib.igcl", "after.json"}).code, 0);
    const std::vector<std::string> before = Lines(ReadText(work.File("before.json")));
    const std::vector<std::string> after = Lines(ReadText(work.File("after.json")));
    // The loop below indexes both lists with one counter, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            changed.push_back(after[i]);
        }
    }
    // This fixes the layout of the export: each origin pair stands on a line of its own, indented
    // by eight spaces. The comma is there because entry 1 of 3 is not the last.
    EXPECT_EQ(changed, std::vector<std::string>{"        [-1, 9],"});
    // Lines drops an unterminated last line, so the comparison above could not notice a missing
    // final newline.
    EXPECT_EQ(ReadText(work.File("after.json")).back(), '\n');
}

// Handles the library lacks and origins past an animation's entries are named and skipped;
// the rest of the file is applied.
TEST(Edits, ImportSkipsUnknownHandlesAndEntriesPastTheImageList) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    // Each object tries a different case. Handle 100 fits; 200 has three images but five origins,
    // where null leaves entry 1 as it is; 4000000000 is a valid 32-bit handle that the library
    // does not hold; 7 exists but is a sprite, not an animation.
    work.Write("edits.json", std::string(R"({
  "objects": [
    {"handle": 100, "kind": "sprite", "flags": 1, "origins": [[5, 6]]},
    {"handle": 200, "kind": "animation", "origins": [[1, 1], null, [2, 2], [9, 9], [8, 8]]},
    {"handle": 4000000000, "kind": "sprite", "flags": 1},
    {"handle": 7, "kind": "animation", "frames": []}
  ]
}
)"));
    const SCliRun run = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("warning edits-entry-unknown: handle 200: image entries 3 to 4 lie "
                           "past the object's 3 image entries; skipped"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning edits-handle-unknown: handle 4000000000: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("warning edits-kind-mismatch: handle 7: "), std::string::npos)
        << run.err;
    // The four changes are the flags and the origin of 100 and the origins of entries 0 and 2 of
    // 200. The three skips are one for each warning: the surplus entries 3 and 4 are reported as
    // one range and count once.
    EXPECT_NE(run.err.find("wrote lib.igcl: 4 values changed, 3 skipped"), std::string::npos)
        << run.err;

    EditorBrin::CGfxBuilder library;
    library.Load(work.File("lib.igcl").c_str(), "");
    EXPECT_EQ(library.FindObject(100)->GetFlags(), 1u);
    EXPECT_EQ(library.FindObject(100)->GetImage()->GetOriginX(), 5);
    const GfxBrin::AGfxObject* animation = library.FindObject(200);
    // Entries 0 and 2 were applied although the same list ran past the end, so a surplus skips
    // only itself and not the object's whole list.
    EXPECT_EQ(animation->GetImageAt(0)->GetOriginX(), 1);
    EXPECT_EQ(animation->GetImageAt(2)->GetOriginY(), 2);
    EXPECT_EQ(library.FindObject(7)->GetFlags(), 0u);
}

// One bad edits file and the refusal it must cause. The text is a std::string because some cases
// hold NUL bytes or a million characters; the other two members point to string literals.
struct SMalformedCase {
    // Becomes the last part of the test's name, so it has to be unique among the cases and made of
    // characters GoogleTest accepts there, such as letters and digits.
    const char* name;
    std::string text;
    // Either a line and column or a path such as objects[0].handle, followed by the start of the
    // explanation. It is matched as a substring, so it may stop early.
    const char* message; ///< expected in the refusal, after "edits.json:"
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the struct would be shown as raw bytes; with it a failure shows just the case name.
void PrintTo(const SMalformedCase& malformed, std::ostream* os) {
    *os << malformed.name;
}

// Holds no state; it only ties the parameter type to the TEST_P below.
class EditsMalformed : public ::testing::TestWithParam<SMalformedCase> {};

// A malformed file is refused as a whole, at its line and column (or place in the file), by
// import and by build --edits, and nothing is written.
TEST_P(EditsMalformed, IsRefusedAndTheLibraryStaysByteIdentical) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    // The library is read before the import, as the import would write to this same file.
    const std::vector<unsigned char> before = ReadFileBytes(work.File("lib.igcl"));
    work.Write("edits.json", std::string(GetParam().text));

    const SCliRun import = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    EXPECT_EQ(import.code, 2);
    EXPECT_NE(import.err.find(std::string("edits.json:") + GetParam().message), std::string::npos)
        << import.err;
    // What the file holds reaches the terminal escaped.
    EXPECT_EQ(std::count_if(import.err.begin(), import.err.end(),
                            [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
              0)
        << import.err;
    EXPECT_NE(import.err.find("lib.igcl was not changed"), std::string::npos) << import.err;
    EXPECT_EQ(ReadFileBytes(work.File("lib.igcl")), before);

    // The target does not exist yet, so a refusal has to come before any output file is created.
    // There is no -q here, so the empty standard output checked below is the program's own doing.
    const SCliRun build = Zentab(work, {"build", "src", "new.igcl", "--edits", "edits.json"});
    EXPECT_EQ(build.code, 2);
    EXPECT_NE(build.err.find(GetParam().message), std::string::npos) << build.err;
    EXPECT_EQ(build.out, "");
    EXPECT_FALSE(std::filesystem::exists(work.File("new.igcl")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditsMalformed,
    ::testing::Values(
        // The first object is whole, the fault comes later: nothing of the file is applied.
        SMalformedCase{"SyntaxOnLineThree",
                       "{\n  \"objects\": [\n    {\"handle\": 100, \"kind\": \"sprite\", "
                       "\"flags\": 1},\n    {\"handle\": 1,, }\n  ]\n}\n",
                       "4:18: syntax error"},
        SMalformedCase{"CutShort", "{\n  \"objects\": [\n", "3:1: syntax error"},
        SMalformedCase{"WrongValue",
                       "{\"objects\": [{\"handle\": 100, \"kind\": \"sprite\", \"flags\": 1}, "
                       "{\"handle\": 200, \"kind\": \"animation\", \"frames\": [{\"image\": "
                       "\"loop\", \"delay\": 1}]}]}",
                       "objects[1].frames[0].image: expected an image index or"},
        SMalformedCase{"MisspeltKey",
                       "{\"objects\": [{\"handle\": 100, \"kind\": \"sprite\", "
                       "\"orgins\": [[1, 2]]}]}",
                       "objects[0]: unknown key \"orgins\""},
        SMalformedCase{"ColourWithoutHash",
                       "{\"objects\": [{\"handle\": 200, \"kind\": \"animation\", \"frames\": "
                       "[{\"image\": 0, \"delay\": 1, \"colour\": \"FF0000\"}]}]}",
                       "objects[0].frames[0].colour: expected a colour \"#RRGGBB\""},
        SMalformedCase{"HandleTooLarge",
                       "{\"objects\": [{\"handle\": 4294967296, \"kind\": \"sprite\"}]}",
                       "objects[0].handle: expected a whole number from 0 to 4294967295"},
        // Numbers beyond a double ended the process with an uncaught exception.
        SMalformedCase{"HandleBeyondADouble",
                       R"({"version":1,"objects":[{"handle":1e309,"kind":"sprite"}]})",
                       "1:35: the number 1e309 lies outside the range of a double"},
        SMalformedCase{
            "FlagsBeyondADouble",
            "{\"objects\": [\n {\"handle\": 100, \"kind\": \"sprite\", \"flags\": 1e999}]}",
            "2:45: the number 1e999 lies outside the range of a double"},
        SMalformedCase{"BareNumber", "6e383",
                       "1:1: the number 6e383 lies outside the range of a double"},
        SMalformedCase{"MillionDigits", std::string(1000000, '9'),
                       "1:1: the number 9999999999999999999999999999999999999999... (1000000 "
                       "characters) lies outside the range of a double"},
        SMalformedCase{"NulBytes", std::string(4096, '\0'),
                       "1:1: a NUL byte; an edits file is JSON text, and this one is not text"},
        // The last of two equal keys won without a word.
        SMalformedCase{"DuplicateKey",
                       "{\"objects\": [{\"handle\": 100, \"kind\": \"sprite\",\n  \"flags\": "
                       "1, \"flags\": 2}]}",
                       "2:15: duplicate key \"flags\" in objects[0]"},
        SMalformedCase{"MisspeltFrameKey",
                       R"({"objects": [{"handle": 200, "kind": "animation", "frames": [)"
                       R"({"image": 0, "delay": 1}, {"image": 1, "delay": 1}, )"
                       R"({"image": 2, "delay": 1, "colur": "#FF0000"}]}]})",
                       "objects[0].frames[2]: unknown key \"colur\""},
        SMalformedCase{"ControlCharactersInAKey",
                       "{\"objects\": [], \"\\u001b]0;owned\\u0007\\n\": 1}",
                       "the file: unknown key \"\\x1b]0;owned\\x07\\n\""},
        SMalformedCase{"InvalidUtf8InAKey", "{\"objects\": [], \"\xff\xfe\x1b\": 1}",
                       "1:18: syntax error while parsing object key - invalid string: "
                       "ill-formed UTF-8 byte; last read: '\"\\xff'"}),
    [](const auto& param) { return std::string(param.param.name); });

// zentab info --json lists every object sorted by handle, as its schema says; the edits of
// the same library follow theirs.
TEST(Edits, InfoJsonFollowsItsSchema) {
    CTempDir work;
    auto library = MakeFullLibrary(work.File("full.igcl"), false, 2);
    EditorBrin::CNullProgress progress;
    ASSERT_TRUE(library->Save(progress));
    work.Write("pw", std::string("secret\n"));
    const SCliRun run = Zentab(work, {"info", "--json", "--password-file", "pw", "full.igcl"});
    ASSERT_EQ(run.code, 0) << run.err;
    // SchemaProblems takes a path, so the captured output is first written to a file.
    work.Write("info.json", run.out);
    EXPECT_EQ(SchemaProblems(work.File("info.json"), "library.schema.json"), "") << run.out;
    // Gives the position of a text in the output, or npos, the largest size_t, when it is absent.
    const auto at = [&run](const char* text) { return run.out.find(text); };
    EXPECT_LT(at("\"handle\": 2,"), at("\"handle\": 5,"));
    // The highest 32-bit handle shows that the order is unsigned and numeric. As a signed number
    // it would be -1 and come first, and as text "4294967295" would come before "5".
    EXPECT_LT(at("\"handle\": 5,"), at("\"handle\": 4294967295,"));
    EXPECT_NE(at(R"({"image": "break", "delay": 0, )"), std::string::npos) << run.out;
    EXPECT_NE(at(R"("kind": "large-image")"), std::string::npos);
    EXPECT_NE(at(R"({"index": 1, "bitsPerPixel": 16, "width": 256, "height": 256})"),
              std::string::npos);

    // The edits of the same library: empty entries, cell objects, no large image.
    const SCliRun edits =
        Zentab(work, {"edits", "export", "--password-file", "pw", "full.igcl", "edits.json"});
    ASSERT_EQ(edits.code, 0) << edits.err;
    EXPECT_EQ(SchemaProblems(work.File("edits.json"), "edits.schema.json"), "");
    const std::string text = ReadText(work.File("edits.json"));
    // An image entry that holds no image is written as null, which keeps the later entries of a
    // list at their own index.
    EXPECT_NE(text.find("\"origins\": [null]"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"handle\": 300,"), std::string::npos) << text;
}

// A file past the size limit is refused from its size alone, before a byte is read (a sparse
// file: reading it would take 64 MiB of zeros and more to parse).
TEST(Edits, AFileBeyondTheSizeLimitIsRefusedBeforeReading) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    const std::vector<unsigned char> before = ReadFileBytes(work.File("lib.igcl"));
    work.Write("edits.json", std::string("{\"objects\": []}"));
    // Growing a file with resize_file fills it with zeros. The size is 64 * 1048576 + 1 =
    // 67108865, the number the message must name; one byte less is the largest size accepted for
    // reading.
    std::filesystem::resize_file(work.File("edits.json"), (uint64_t{64} << 20) + 1);

    const SCliRun import = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    EXPECT_EQ(import.code, 2);
    EXPECT_NE(import.err.find("edits.json: 67108865 bytes, more than the 64 MiB an edits file "
                              "may hold; nothing of it was read; lib.igcl was not changed"),
              std::string::npos)
        << import.err;
    EXPECT_EQ(ReadFileBytes(work.File("lib.igcl")), before);
    const SCliRun build = Zentab(work, {"build", "src", "new.igcl", "--edits", "edits.json"});
    EXPECT_EQ(build.code, 2);
    EXPECT_NE(build.err.find("more than the 64 MiB an edits file may hold"), std::string::npos)
        << build.err;
    EXPECT_FALSE(std::filesystem::exists(work.File("new.igcl")));

    // At the limit the file is read (and refused here for its NUL bytes, not its size).
    std::filesystem::resize_file(work.File("edits.json"), uint64_t{64} << 20);
    const SCliRun atLimit = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    EXPECT_EQ(atLimit.code, 2);
    EXPECT_NE(atLimit.err.find("edits.json:1:16: a NUL byte"), std::string::npos) << atLimit.err;
    EXPECT_EQ(ReadFileBytes(work.File("lib.igcl")), before);
}

// A second entry for the same sprite is named as a duplicate (the first one is applied); a
// frame list that shows an image the animation lacks, or jumps past its end, is applied and
// named with the handle and the entry.
TEST(Edits, DuplicateEntriesAndFramesOutsideTheAnimationAreNamed) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    // Handle 100 is given twice with different flags, so the result tells which entry won. Handle
    // 200 has three images, 0 to 2, and the list has three positions, 0 to 2, so image 3 and
    // target 3 are each the first value past the end.
    work.Write("edits.json", std::string(R"({"objects": [
  {"handle": 100, "kind": "sprite", "flags": 1},
  {"handle": 100, "kind": "sprite", "flags": 2},
  {"handle": 200, "kind": "animation", "frames": [
    {"image": 0, "delay": 10},
    {"image": 3, "delay": 10},
    {"image": "jump", "target": 3}
  ]}
]}
)"));
    const SCliRun run = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    // Warnings do not make the import fail; scripts see exit code 0 and have to read the error
    // output to learn of them.
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("zentab edits: warning edits-entry-duplicate: handle 100: duplicate "
                           "entry objects[1] for the sprite; the library has one sprite of this "
                           "handle, given by the earlier entry; skipped\n"),
              std::string::npos)
        << run.err;
    // The second entry finds its sprite already taken, and must not be reported as if the handle
    // were missing from the library.
    EXPECT_EQ(run.err.find("edits-handle-unknown"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zentab edits: warning edits-frame-image-outside: handle 200: frame "
                           "entry 1 shows an image outside the animation's 3 image entries "
                           "(entry 1 shows image 3); applied as given\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("zentab edits: warning edits-jump-outside: handle 200: frame entry 2 "
                           "jumps to a position outside the list's 3 entries (entry 2 jumps to "
                           "3); applied as given\n"),
              std::string::npos)
        << run.err;
    // The two changes are the flags of 100 and the frame list of 200, which counts as one value
    // however many entries it has. The duplicate is the one skip; the frame and jump warnings are
    // counted apart because their values were applied.
    EXPECT_NE(run.err.find("wrote lib.igcl: 2 values changed, 1 skipped, 2 warnings on applied "
                           "edits\n"),
              std::string::npos)
        << run.err;

    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(work.File("lib.igcl").c_str(), "").status,
              EditorBrin::ELoadStatus::Opened);
    EXPECT_EQ(library.FindObject(100)->GetFlags(), 1u);
    const auto* animation = dynamic_cast<const GfxBrin::CAnimation*>(library.FindObject(200));
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->GetFrames().size(), 3u);
    EXPECT_EQ(animation->GetFrames()[1].image, 3);
    // A jump keeps its target in the delay field, so the 3 given as "target" is read back from
    // there.
    EXPECT_EQ(animation->GetFrames()[2].delay, 3);

    // build --edits names them the same way.
    const SCliRun build = Zentab(work, {"build", "src", "new.igcl", "-q", "--edits", "edits.json"});
    ASSERT_EQ(build.code, 0) << build.err;
    EXPECT_NE(build.err.find("zentab build: warning edits-entry-duplicate: handle 100: "),
              std::string::npos)
        << build.err;
    EXPECT_NE(build.err.find("zentab build: warning edits-jump-outside: handle 200: "),
              std::string::npos)
        << build.err;
}

#ifndef _WIN32 // zentab watch needs a directory watcher, which only Linux has so far
// A running watch whose edits file turns bad reports it at each rebuild and goes on; the
// library stays as the last good build left it.
TEST(Edits, WatchReportsABadEditsFileAndGoesOn) {
    CTempDir work;
    WriteSources(work);
    work.Write("edits.json", std::string("{\"objects\": [{\"handle\": 100, \"kind\": "
                                         "\"sprite\", \"flags\": 1}]}\n"));
    // The child stays alive through the whole test, and its output is gathered while the files
    // beneath it are changed.
    CCliChild watch({"watch", "src", "lib.igcl", "--settle", "100", "--edits", "edits.json"},
                    work.Path().string());
    // Applies to each wait separately, not to the test as a whole.
    constexpr int kTimeoutMs = 15000;
    // The library is read only after this message, so the bytes kept in good come from the first
    // build with the valid edits file.
    ASSERT_TRUE(watch.WaitForError("watching src", kTimeoutMs)) << watch.Err();
    const std::vector<unsigned char> good = ReadFileBytes(work.File("lib.igcl"));

    // The edits file is written before the sprite, so the rebuild that the changed source sets off
    // already finds the bad number.
    work.Write("edits.json",
               std::string(R"({"version":1,"objects":[{"handle":1e309,"kind":"sprite"}]})"));
    work.Write("src/100.tga", MakeTga(8, 8, 0xFF00FF00u));
    std::vector<std::string> lines = watch.WaitForLines(2, kTimeoutMs);
    ASSERT_EQ(lines.size(), 2u) << watch.Out() << watch.Err();
    EXPECT_NE(lines[1].find("lib.igcl not changed (exit 2)"), std::string::npos) << lines[1];
    // The result line goes to standard output and the reason to the error stream. Their arrival is
    // not ordered between the two, so the reason needs a wait of its own.
    EXPECT_TRUE(watch.WaitForError("--edits edits.json:1:35: the number 1e309 lies outside the "
                                   "range of a double",
                                   kTimeoutMs))
        << watch.Err();
    EXPECT_EQ(ReadFileBytes(work.File("lib.igcl")), good);

    // The next rebuild reads the file again: still bad, told again; then fixed, built.
    work.Write("src/7-small.tga", MakeTga(3, 5, 0xFF0000FFu));
    lines = watch.WaitForLines(3, kTimeoutMs);
    ASSERT_EQ(lines.size(), 3u) << watch.Out() << watch.Err();
    EXPECT_NE(lines[2].find("lib.igcl not changed (exit 2)"), std::string::npos) << lines[2];
    // Again the edits file goes first: were the sprite changed before it, a rebuild could still
    // read the bad file and add a line that the counts here do not expect.
    work.Write("edits.json", std::string("{\"objects\": []}\n"));
    work.Write("src/100.tga", MakeTga(8, 8, 0xFFFFFF00u));
    lines = watch.WaitForLines(4, kTimeoutMs);
    ASSERT_EQ(lines.size(), 4u) << watch.Out() << watch.Err();
    EXPECT_NE(lines[3].find("wrote lib.igcl"), std::string::npos) << lines[3];

    // An interrupt is the normal way to end a watch, so the exit code is 0 and not that of the
    // failed rebuilds.
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.WaitForExit(kTimeoutMs), 0) << watch.Err();
    // Taken after the child has exited, so no later message can be missed in the count.
    const std::string err = watch.Err();
    size_t told = 0;
    // Stepping one character past each match lets the next search find a later message and not the
    // same one again. Two bad rebuilds give two messages; more would mean one was repeated, fewer
    // that a rebuild failed without a reason.
    for (size_t at = 0; (at = err.find("lies outside the range", at)) != std::string::npos; ++at) {
        ++told;
    }
    EXPECT_EQ(told, 2u) << err;
}
#endif
