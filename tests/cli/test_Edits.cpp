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

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace ZentabTest;

namespace {

/// A sprite 100, a three-frame animation 200 and a sprite 7 as TGA sources under src/.
void WriteSources(const CTempDir& work) {
    work.Write("src/100.tga", MakeTga(8, 8, 0xFFFF0000u));
    work.Write("src/7-small.tga", MakeTga(3, 5, 0xFF00FF00u));
    for (int i = 0; i < 3; ++i) {
        work.Write("src/200a3_" + std::to_string(i) + ".tga",
                   MakeTga(4 + i, 4, 0xFF0000FFu + static_cast<uint32_t>(i)));
    }
}

SCliRun Zentab(const CTempDir& work, const std::vector<std::string>& args) {
    return RunCliBinary(args, work.File(""));
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

std::string ReadText(const std::string& path) {
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

/// Hand edits made through the library as the editor makes them: origins, the attack flag,
/// and a frame list with every special entry, colours and a jump target.
void EditLibrary(const std::string& path) {
    EditorBrin::CGfxBuilder library;
    ASSERT_EQ(library.Load(path.c_str(), "").status, EditorBrin::ELoadStatus::Opened);
    library.FindObject(100)->GetImage()->SetOrigin(4, -3);
    library.FindObject(7)->SetFlags(GfxBrin::kAttackAnimationFlag);
    auto* animation = dynamic_cast<GfxBrin::CAnimation*>(library.FindObject(200));
    ASSERT_NE(animation, nullptr);
    animation->SetFlags(GfxBrin::kAttackAnimationFlag);
    animation->GetImageAt(1)->SetOrigin(-2, 9);
    animation->GetImageAt(2)->SetOrigin(16, 16);
    animation->SetFrames({{0, 120, 0x80FF0080u, 0x00123456u},
                          {2, 60, 0xFFFFFFFFu, 0x00000000u},
                          {GfxBrin::FRAME_BREAK, 0, 0xFFFFFFFFu, 0xFF000000u},
                          {1, 40, 0x01020304u, 0x00FFFFFFu},
                          {GfxBrin::FRAME_JUMP, 1, 0xFFFFFFFFu, 0xFF000000u},
                          {GfxBrin::FRAME_STOP, 0, 0x00000000u, 0x00000000u}});
    EditorBrin::CNullProgress progress;
    ASSERT_TRUE(library.Save(progress));
}

} // namespace

// The edits of a library, exported, rebuild it from the sources alone, byte for byte.
TEST(Edits, ExportThenFreshBuildWithEditsGivesTheEditedLibraryByteForByte) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "edited.igcl", "-q"}).code, 0);
    EditLibrary(work.File("edited.igcl"));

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
    EXPECT_LT(text.find("\"handle\": 100,"), text.find("\"handle\": 200,"));

    const SCliRun rebuilt =
        Zentab(work, {"build", "src", "fresh.igcl", "-q", "--edits", "edits.json"});
    ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
    EXPECT_EQ(ReadFileBytes(work.File("fresh.igcl")), ReadFileBytes(work.File("edited.igcl")));

    // The same file imported into a plain build gives the edited library too.
    ASSERT_EQ(Zentab(work, {"build", "src", "plain.igcl", "-q"}).code, 0);
    const SCliRun imported = Zentab(work, {"edits", "import", "plain.igcl", "edits.json"});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(ReadFileBytes(work.File("plain.igcl")), ReadFileBytes(work.File("edited.igcl")));
    EXPECT_EQ(TemporaryFilesOf(work.File("plain.igcl")), std::vector<std::string>{});
}

// The library depends on its edits file as on its sources.
TEST(Edits, DepfileOfABuildWithEditsNamesTheEditsFile) {
    CTempDir work;
    WriteSources(work);
    work.Write("edits.json", std::string("{\"objects\": []}\n"));
    const SCliRun run = Zentab(
        work, {"build", "src", "lib.igcl", "-q", "--edits", "edits.json", "--depfile", "lib.d"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(ReadText(work.File("lib.d")).find(" \\\n  edits.json"), std::string::npos)
        << ReadText(work.File("lib.d"));
    // Nor may a report of the build replace it.
    EXPECT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q", "--edits", "edits.json", "--log",
                            "edits.json"})
                  .code,
              2);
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
        EditorBrin::CGfxBuilder library;
        library.Load(work.File("lib.igcl").c_str(), "");
        library.FindObject(200)->GetImageAt(1)->SetOrigin(-1, 9);
        EditorBrin::CNullProgress progress;
        ASSERT_TRUE(library.Save(progress));
    }
    ASSERT_EQ(Zentab(work, {"edits", "export", "lib.igcl", "after.json"}).code, 0);
    const std::vector<std::string> before = Lines(ReadText(work.File("before.json")));
    const std::vector<std::string> after = Lines(ReadText(work.File("after.json")));
    ASSERT_EQ(before.size(), after.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            changed.push_back(after[i]);
        }
    }
    EXPECT_EQ(changed, std::vector<std::string>{"        [-1, 9],"});
    EXPECT_EQ(ReadText(work.File("after.json")).back(), '\n');
}

// Handles the library lacks and origins past an animation's entries are named and skipped;
// the rest of the file is applied.
TEST(Edits, ImportSkipsUnknownHandlesAndEntriesPastTheImageList) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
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
    EXPECT_NE(run.err.find("wrote lib.igcl: 4 values changed, 3 skipped"), std::string::npos)
        << run.err;

    EditorBrin::CGfxBuilder library;
    library.Load(work.File("lib.igcl").c_str(), "");
    EXPECT_EQ(library.FindObject(100)->GetFlags(), 1u);
    EXPECT_EQ(library.FindObject(100)->GetImage()->GetOriginX(), 5);
    const GfxBrin::AGfxObject* animation = library.FindObject(200);
    EXPECT_EQ(animation->GetImageAt(0)->GetOriginX(), 1);
    EXPECT_EQ(animation->GetImageAt(2)->GetOriginY(), 2);
    EXPECT_EQ(library.FindObject(7)->GetFlags(), 0u);
}

struct SMalformedCase {
    const char* name;
    const char* text;
    const char* message; ///< expected in the refusal, after "edits.json:"
};

class EditsMalformed : public ::testing::TestWithParam<SMalformedCase> {};

// A malformed file is refused as a whole, at its line and column (or place in the file), by
// import and by build --edits, and nothing is written.
TEST_P(EditsMalformed, IsRefusedAndTheLibraryStaysByteIdentical) {
    CTempDir work;
    WriteSources(work);
    ASSERT_EQ(Zentab(work, {"build", "src", "lib.igcl", "-q"}).code, 0);
    const std::vector<unsigned char> before = ReadFileBytes(work.File("lib.igcl"));
    work.Write("edits.json", std::string(GetParam().text));

    const SCliRun import = Zentab(work, {"edits", "import", "lib.igcl", "edits.json"});
    EXPECT_EQ(import.code, 2);
    EXPECT_NE(import.err.find(std::string("edits.json:") + GetParam().message), std::string::npos)
        << import.err;
    EXPECT_NE(import.err.find("lib.igcl was not changed"), std::string::npos) << import.err;
    EXPECT_EQ(ReadFileBytes(work.File("lib.igcl")), before);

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
                       "objects[0].handle: expected a whole number from 0 to 4294967295"}),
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
    work.Write("info.json", run.out);
    EXPECT_EQ(SchemaProblems(work.File("info.json"), "library.schema.json"), "") << run.out;
    const auto at = [&run](const char* text) { return run.out.find(text); };
    EXPECT_LT(at("\"handle\": 2,"), at("\"handle\": 5,"));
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
    EXPECT_NE(text.find("\"origins\": [null]"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"handle\": 300,"), std::string::npos) << text;
}
