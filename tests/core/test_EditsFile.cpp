/*
 * Edits travel a whole circle here: a library is written out as edits text, ParseEdits turns the
 * text into SEdits, and ApplyEdits puts those values on the objects of a CGfxBuilder and returns
 * an SEditsResult with its counts and findings. The first test runs that circle over a full
 * library; the next ones build tiny libraries by hand to pin how entries pair with objects and
 * which findings come back. The parameterized EditsRefusal cases stop at ParseEdits and compare
 * the whole error text. Findings are compared by index, so their order matters, and many texts are
 * compared to the letter, so rewording a message means changing it here too.
 */
#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

#include "basic/PrintableText.h"
#include "editor/EditsFile.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CSprite.h"

#include <gtest/gtest.h>

using namespace ZentabTest;

namespace {

/// Every object of library with the hand-editable values a fresh build gives.
void ForgetEdits(EditorBrin::CGfxBuilder& library) {
    for (const auto& object : library.GetObjects()) {
        // A large image keeps its flags and images, so it adds nothing to the difference the round
        // trip has to repair.
        if (object->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            continue;
        }
        object->SetFlags(0);
        for (int32_t i = 0; i < object->GetImageCount(); ++i) {
            // An empty image entry gives null here and has no origin to reset.
            if (GfxBrin::CImage* image = object->GetImageAt(i)) {
                image->SetOrigin(0, 0);
            }
        }
        // The cast gives null for anything that is no animation, and such objects have no frame
        // list to reset.
        if (auto* animation = dynamic_cast<GfxBrin::CAnimation*>(object.get())) {
            // The reset list holds one default frame; it is not an empty list.
            animation->SetFrames({GfxBrin::kDefaultFrame});
        }
    }
}

// Failure is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
// The caller then goes on with the edits as ParseEdits left them, and its own checks fail after
// this one.
EditorBrin::SEdits Parsed(const std::string& text) {
    EditorBrin::SEdits edits;
    std::string error;
    EXPECT_TRUE(EditorBrin::ParseEdits(text, edits, error)) << error;
    return edits;
}

} // namespace

// Every kind of sprite and animation, empty entries, grids, and handle 0xFFFFFFFF (which
// FindObject does not find) get their edits back from the exported file.
TEST(EditsFile, ExportedEditsRestoreEveryObjectOfALibrary) {
    CTempDir dir;
    auto edited = MakeFullLibrary(dir.File("a.igcl"), false);
    for (const auto& object : edited->GetObjects()) {
        // The handle reads as signed here, so 0xFFFFFFFF compares as -1. The loop goes over the
        // objects because a lookup by handle would miss this one.
        if (object->GetHandle() == -1) {
            object->SetFlags(3);
            // The cast is to a reference, so an object of this handle that is no animation throws
            // and fails the test instead of being passed over. The last value, 0x9ABCDEF0, is
            // 2596069104 and lies above the largest signed 32-bit number, so a trip through a
            // signed type on the way to the text and back would show.
            dynamic_cast<GfxBrin::CAnimation&>(*object).SetFrames(
                {{GfxBrin::FRAME_STOP, 7, 0x12345678u, 0x9ABCDEF0u}});
        }
    }
    auto plain = MakeFullLibrary(dir.File("b.igcl"), false);
    ForgetEdits(*plain);
    // If the two libraries were equal already, the comparison after ApplyEdits would pass without
    // any edit having been restored; hence the ASSERT before going on.
    ASSERT_NE(CompareLibraries(*edited, *plain), "");

    // The edits pass through their text form, so this covers the export, the parser and the
    // applying together; a value lost in any of the three leaves a difference below.
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(EditorBrin::EditsFileText(*edited)), *plain, Basic::CCharString());
    EXPECT_TRUE(result.findings.empty());
    // The count has to move as well: the second run below expects 0, which means something only if
    // the first run counted its changes.
    EXPECT_GT(result.valuesChanged, 0);
    EXPECT_EQ(CompareLibraries(*edited, *plain), "");
    // Applied again, nothing changes.
    EXPECT_EQ(EditorBrin::ApplyEdits(Parsed(EditorBrin::EditsFileText(*edited)), *plain,
                                     Basic::CCharString())
                  .valuesChanged,
              0);
}

// Objects that share a handle take the file's entries of that handle in order; an entry
// more than the library has objects of its handle and kind is a duplicate.
TEST(EditsFile, AHandleOfSeveralObjectsPairsTheirEntriesInOrder) {
    EditorBrin::CGfxBuilder library;
    // Both sprites get handle 5 and an image each, since an origin belongs to an image. GetObjects
    // is read by index below, so the order of adding decides which sprite is 0 and which is 1.
    for (int i = 0; i < 2; ++i) {
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(5);
        sprite->SetImage(std::make_unique<GfxBrin::CImage>());
        library.AddObject(std::move(sprite));
    }
    // The first two entries carry different origins, which tells the sprites apart afterwards. The
    // third sets only flags, a value neither of the others touches, so any trace of it on a sprite
    // shows that the surplus entry was applied.
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(R"({"objects": [{"handle": 5, "kind": "sprite", "origins": [[1, 1]]},
                               {"handle": 5, "kind": "sprite", "origins": [[2, 2]]},
                               {"handle": 5, "kind": "sprite", "flags": 1}]})"),
        library, Basic::CCharString("e.json"));
    EXPECT_EQ(library.GetObjects()[0]->GetImage()->GetOriginX(), 1);
    EXPECT_EQ(library.GetObjects()[1]->GetImage()->GetOriginX(), 2);
    ASSERT_EQ(result.findings.size(), 1u);
    // Two sprites take entries 0 and 1, which leaves entry 2 over. The text names it objects[2],
    // so the index counts from 0 over the file's list.
    EXPECT_EQ(result.findings[0].code, EditorBrin::EFindingCode::EditsEntryDuplicate);
    EXPECT_EQ(result.findings[0].handle, 5u);
    EXPECT_EQ(result.findings[0].path.Str(), "e.json");
    EXPECT_EQ(result.findings[0].text.Str(),
              "handle 5: duplicate entry objects[2] for the sprite; the library has 2 sprites "
              "of this handle, given by the earlier entries; skipped");
    // The finding comes back not yet marked as printed.
    EXPECT_FALSE(result.findings[0].printed);
    EXPECT_EQ(result.skipped, 1u);
    // Flags still at 0 on both sprites prove that the skipped entry did not fall back to the first
    // or the last object of the handle.
    EXPECT_EQ(library.GetObjects()[0]->GetFlags(), 0u);
    EXPECT_EQ(library.GetObjects()[1]->GetFlags(), 0u);
}

// A sprite and an animation of one handle each take the entry of their kind, in whatever
// order the file gives them; a second entry for the sprite is a duplicate, not a handle the
// library lacks.
TEST(EditsFile, EntriesPairWithObjectsOfTheirKind) {
    // The library holds the sprite first and the animation second, while the file below starts
    // with the animation. Pairing by handle and position alone would put flags 7 on the sprite.
    EditorBrin::CGfxBuilder library;
    auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
    sprite->SetHandle(1);
    sprite->SetImage(std::make_unique<GfxBrin::CImage>());
    library.AddObject(std::move(sprite));
    auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
    animation->SetHandle(1);
    library.AddObject(std::move(animation));

    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(R"({"objects": [{"handle": 1, "kind": "animation", "flags": 7},
                               {"handle": 1, "kind": "sprite", "flags": 3},
                               {"handle": 1, "kind": "sprite", "flags": 9}]})"),
        library, Basic::CCharString("e.json"));
    // Flags 3 reach the sprite at index 0 and 7 the animation at index 1. The 9 of the surplus
    // entry appears on neither, and the count of 2 changed values leaves it out too.
    EXPECT_EQ(library.GetObjects()[0]->GetFlags(), 3u);
    EXPECT_EQ(library.GetObjects()[1]->GetFlags(), 7u);
    EXPECT_EQ(result.valuesChanged, 2);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0].code, EditorBrin::EFindingCode::EditsEntryDuplicate);
    EXPECT_EQ(EditorBrin::FindingCodeName(result.findings[0].code),
              std::string("edits-entry-duplicate"));
    // With a single object the text says "one sprite", where the test above gets "2 sprites"; both
    // wordings are pinned.
    EXPECT_NE(result.findings[0].text.Str().find("handle 1: duplicate entry objects[2] for the "
                                                 "sprite; the library has one sprite"),
              std::string::npos)
        << result.findings[0].text.Str();
}

// Frame entries that show an image the animation lacks, and jumps outside the list, are
// applied as given (the format holds them) and each kind is named once, with the handle,
// the first entry and how many there are.
TEST(EditsFile, FramesOutsideTheImagesOrTheListAreAppliedAndNamed) {
    EditorBrin::CGfxBuilder library;
    auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
    animation->SetHandle(20);
    // Three empty entries are enough, because the check goes by the number of image entries: 0 to
    // 2 are inside, 3 is the first outside.
    animation->AddEmptyImages(3);
    library.AddObject(std::move(animation));

    // The list has 8 entries, so jumps may go to 0 to 7. Entry 0 (image 2) and entry 7 (jump to 0)
    // are the last and first good values; entries 1 and 3 (images 3 and -4) and entries 2 and 6
    // (jumps to 8 and -1) fall outside on either side. Stop and break, entries 4 and 5, show no
    // image and must not be counted.
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(R"({"objects": [{"handle": 20, "kind": "animation", "frames": [
            {"image": 2, "delay": 10}, {"image": 3, "delay": 10}, {"image": "jump", "target": 8},
            {"image": -4, "delay": 10}, {"image": "stop", "delay": 0},
            {"image": "break", "delay": 0}, {"image": "jump", "target": -1},
            {"image": "jump", "target": 0}]}]})"),
        library, Basic::CCharString("e.json"));
    const auto& frames =
        dynamic_cast<const GfxBrin::CAnimation&>(*library.GetObjects()[0]).GetFrames();
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[1].image, 3);
    // A jump keeps its target in the delay field, so the 8 is looked for there.
    EXPECT_EQ(frames[2].delay, 8);
    // The whole frame list counts as one changed value, however many entries it has.
    EXPECT_EQ(result.valuesChanged, 1);
    // A finding does not mean a skip: the entries were applied, so nothing counts as skipped.
    EXPECT_EQ(result.skipped, 0u);
    ASSERT_EQ(result.findings.size(), 2u);

    const EditorBrin::SBuildFinding& images = result.findings[0];
    EXPECT_EQ(images.code, EditorBrin::EFindingCode::EditsFrameImageOutside);
    EXPECT_EQ(EditorBrin::FindingCodeName(images.code), std::string("edits-frame-image-outside"));
    EXPECT_EQ(images.handle, 20u);
    // The frame field holds the index of the first entry concerned, counted from 0, and count
    // holds how many there are: entries 1 and 3 give 1 and 2.
    EXPECT_EQ(images.frame, 1);
    EXPECT_EQ(images.count, 2u);
    EXPECT_FALSE(images.printed);
    EXPECT_EQ(images.text.Str(),
              "handle 20: frame entries 1 and 3 show images outside the animation's 3 image "
              "entries (entry 1 shows image 3); applied as given");

    // The finding about images comes before the one about jumps, and each kind keeps its own first
    // entry and count.
    const EditorBrin::SBuildFinding& jumps = result.findings[1];
    EXPECT_EQ(jumps.code, EditorBrin::EFindingCode::EditsJumpOutside);
    EXPECT_EQ(EditorBrin::FindingCodeName(jumps.code), std::string("edits-jump-outside"));
    EXPECT_EQ(jumps.frame, 2);
    EXPECT_EQ(jumps.count, 2u);
    EXPECT_EQ(jumps.path.Str(), "e.json");
    EXPECT_EQ(jumps.text.Str(), "handle 20: frame entries 2 and 6 jump to a position outside the "
                                "list's 8 entries (entry 2 jumps to 8); applied as given");
}

// A long run of such entries is one finding that names the first few and counts the rest.
TEST(EditsFile, ManyFramesOutsideTheImagesAreOneFinding) {
    EditorBrin::CGfxBuilder library;
    auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
    animation->SetHandle(20);
    // No images are added, so even image 0 lies outside.
    library.AddObject(std::move(animation));
    std::string frames;
    for (int i = 0; i < 1000; ++i) {
        // The comma goes before each entry but the first, which keeps the joined list valid JSON.
        frames += std::string(i ? "," : "") + R"({"image": 0, "delay": 1})";
    }
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(R"({"objects": [{"handle": 20, "kind": "animation", "frames": [)" + frames + "]}]}"),
        library, Basic::CCharString());
    ASSERT_EQ(result.findings.size(), 1u);
    // The count covers all 1000 entries, although the text lists only the first five: 1000 - 5
    // gives the "995 more".
    EXPECT_EQ(result.findings[0].count, 1000u);
    EXPECT_NE(result.findings[0].text.Str().find("frame entries 0, 1, 2, 3, 4 and 995 more show "
                                                 "images outside the animation's 0 image"),
              std::string::npos)
        << result.findings[0].text.Str();
}

// One refused text with its expected error. The text is a std::string because some cases hold NUL
// bytes, which would end a C string early.
struct SRefusalCase {
    const char* name;
    std::string text;
    const char* error; ///< the whole refusal
};

// GoogleTest finds this by argument lookup and prints the name of a failing case. Without it the
// test output would show the raw bytes of the struct.
void PrintTo(const SRefusalCase& refusal, std::ostream* os) {
    *os << refusal.name;
}

// The fixture adds nothing of its own; it only carries the case to the test body.
class EditsRefusal : public ::testing::TestWithParam<SRefusalCase> {};

/// True when text holds a control character other than a space, or bytes that are no UTF-8.
bool HoldsRawBytes(const std::string& text) {
    // Escaping changes nothing in a text that is printable already, so any difference means there
    // was something to escape.
    return Basic::PrintableText(text) != text;
}

// What the JSON parser would throw, take silently or misread is refused, at its line and
// column, and what the file holds is shown escaped.
TEST_P(EditsRefusal, IsRefusedWithItsPlace) {
    EditorBrin::SEdits edits;
    // One object is put in beforehand, so that a parser which clears or fills the edits before it
    // refuses the text is caught by the size check at the end.
    edits.objects.resize(1);
    std::string error;
    EXPECT_FALSE(EditorBrin::ParseEdits(GetParam().text, edits, error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_FALSE(HoldsRawBytes(error)) << error;
    EXPECT_EQ(edits.objects.size(), 1u) << "a refused file changed the edits";
}

// Gives nested empty arrays: Nested(2) is "[[]]". The opening brackets come first, so the bracket
// at column n opens level n, and a refusal of level 17 is placed at 1:17.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// Places are line:column, both from 1, and point at the start of the offending token: in
// {"objects": [], "objects": []} the second key's opening quote is character 17, hence 1:17.
// Errors found after parsing, such as unknown keys, name the path inside the document instead. The
// names become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditsRefusal,
    ::testing::Values(
        SRefusalCase{"HandleBeyondADouble",
                     R"({"version":1,"objects":[{"handle":1e309,"kind":"sprite"}]})",
                     "1:35: the number 1e309 lies outside the range of a double"},
        SRefusalCase{"FlagsBeyondADouble",
                     "{\"objects\": [\n  {\"handle\": 1, \"kind\": \"sprite\", \"flags\": 1e999}]}",
                     "2:44: the number 1e999 lies outside the range of a double"},
        SRefusalCase{"NegativeBeyondADouble", R"({"objects": [-2e400]})",
                     "1:14: the number -2e400 lies outside the range of a double"},
        SRefusalCase{"BareNumber", "6e383",
                     "1:1: the number 6e383 lies outside the range of a "
                     "double"},
        SRefusalCase{"MillionDigits", std::string(1000000, '7'),
                     "1:1: the number 7777777777777777777777777777777777777777... (1000000 "
                     "characters) lies outside the range of a double"},
        SRefusalCase{"NulBytes", std::string(64, '\0'),
                     "1:1: a NUL byte; an edits file is JSON text, and this one is not text"},
        SRefusalCase{"NulAfterTheDocument", std::string("{\"objects\": []}\n") + '\0' + "{",
                     "2:1: a NUL byte; an edits file is JSON text, which holds none"},
        SRefusalCase{"DuplicateKeyOfTheFile", R"({"objects": [], "objects": []})",
                     "1:17: duplicate key \"objects\" in the file"},
        SRefusalCase{"DuplicateKeyOfAnObject",
                     "{\"objects\": [{\"handle\": 1, \"kind\": \"sprite\",\n"
                     "  \"flags\": 1, \"flags\": 2}]}",
                     "2:15: duplicate key \"flags\" in objects[0]"},
        SRefusalCase{"DuplicateKeyOfAFrame",
                     R"({"objects": [{"handle": 1, "kind": "animation", "frames": [{"image": 0, )"
                     R"("delay": 1}, {"image": 0, "delay": 1, "image": 1}]}]})",
                     "1:111: duplicate key \"image\" in objects[0].frames[1]"},
        SRefusalCase{"DuplicateKeyWrittenWithEscapes", R"({"objects": [], "obj\u0065cts": []})",
                     "1:17: duplicate key \"objects\" in the file"},
        SRefusalCase{"DuplicateKeyWithAnEscapedQuote", R"({"b": {"x\\": 1, "q\"r": 1, "q\"r": 2}})",
                     "1:29: duplicate key \"q\\\"r\" in b"},
        SRefusalCase{"DuplicateKeyEndingInABackslash", R"({"b": [{"x\\": 1, "x\\": 2}]})",
                     "1:19: duplicate key \"x\\\\\" in b[0]"},
        SRefusalCase{"NestedTooDeep", Nested(17),
                     "1:17: nested deeper than 16 levels; an edits file needs 5"},
        SRefusalCase{"UnknownKeyOfAFrame",
                     R"({"objects": [{"handle": 1, "kind": "animation", "frames": [)"
                     R"({"image": 0, "delay": 1}, {"image": 0, "delay": 1}, )"
                     R"({"image": 0, "delay": 1, "colur": "#FF0000"}]}]})",
                     "objects[0].frames[2]: unknown key \"colur\""},
        SRefusalCase{"ControlCharactersOfAKey", R"({"objects": [], "a\u001b[31m\nb": 1})",
                     "the file: unknown key \"a\\x1b[31m\\nb\""},
        SRefusalCase{"RawEscape", "{\"objects\": [], \"a\x1b\": 1}",
                     "1:19: syntax error while parsing object key - invalid string: control "
                     "character U+001B (ESC) must be escaped to \\u001B; last read: "
                     "'\"a<U+001B>'; expected string literal"},
        SRefusalCase{"InvalidUtf8", "{\"objects\": [], \"a\xff\xfe\": 1}",
                     "1:19: syntax error while parsing object key - invalid string: ill-formed "
                     "UTF-8 byte; last read: '\"a\\xff'; expected string literal"}),
    [](const auto& param) { return std::string(param.param.name); });

// Five levels, all an edits file has, are read; sixteen still parse (and fail on shape).
TEST(EditsFile, NestingWithinTheLimitIsRead) {
    EditorBrin::SEdits edits;
    std::string error;
    // This is the other side of the NestedTooDeep case: 16 levels get past the depth check, and
    // the error is about the missing object, while 17 are refused for their depth.
    EXPECT_FALSE(EditorBrin::ParseEdits(Nested(16), edits, error));
    EXPECT_EQ(error, "the file: expected an object with \"objects\"");
    // The five levels are the file's object, its objects list, an entry, the frames list and a
    // frame; the pair inside origins is just as deep.
    EXPECT_EQ(Parsed(R"({"objects": [{"handle": 1, "kind": "animation", "origins": [[1, 2]], )"
                     R"("frames": [{"image": 0, "delay": 1}]}]})")
                  .objects.size(),
              1u);
}
