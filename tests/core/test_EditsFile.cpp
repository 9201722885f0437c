#include "support/LibraryFixtures.h"
#include "support/TempDir.h"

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
        if (object->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            continue;
        }
        object->SetFlags(0);
        for (int32_t i = 0; i < object->GetImageCount(); ++i) {
            if (GfxBrin::CImage* image = object->GetImageAt(i)) {
                image->SetOrigin(0, 0);
            }
        }
        if (auto* animation = dynamic_cast<GfxBrin::CAnimation*>(object.get())) {
            animation->SetFrames({GfxBrin::kDefaultFrame});
        }
    }
}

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
        if (object->GetHandle() == -1) {
            object->SetFlags(3);
            dynamic_cast<GfxBrin::CAnimation&>(*object).SetFrames(
                {{GfxBrin::FRAME_STOP, 7, 0x12345678u, 0x9ABCDEF0u}});
        }
    }
    auto plain = MakeFullLibrary(dir.File("b.igcl"), false);
    ForgetEdits(*plain);
    ASSERT_NE(CompareLibraries(*edited, *plain), "");

    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(EditorBrin::EditsFileText(*edited)), *plain, Basic::CCharString());
    EXPECT_TRUE(result.findings.empty());
    EXPECT_GT(result.valuesChanged, 0);
    EXPECT_EQ(CompareLibraries(*edited, *plain), "");
    // Applied again, nothing changes.
    EXPECT_EQ(EditorBrin::ApplyEdits(Parsed(EditorBrin::EditsFileText(*edited)), *plain,
                                     Basic::CCharString())
                  .valuesChanged,
              0);
}

// Objects that share a handle take the file's entries of that handle in order.
TEST(EditsFile, AHandleOfSeveralObjectsPairsTheirEntriesInOrder) {
    EditorBrin::CGfxBuilder library;
    for (int i = 0; i < 2; ++i) {
        auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
        sprite->SetHandle(5);
        sprite->SetImage(std::make_unique<GfxBrin::CImage>());
        library.AddObject(std::move(sprite));
    }
    const EditorBrin::SEditsResult result = EditorBrin::ApplyEdits(
        Parsed(R"({"objects": [{"handle": 5, "kind": "sprite", "origins": [[1, 1]]},
                               {"handle": 5, "kind": "sprite", "origins": [[2, 2]]},
                               {"handle": 5, "kind": "sprite", "flags": 1}]})"),
        library, Basic::CCharString("e.json"));
    EXPECT_EQ(library.GetObjects()[0]->GetImage()->GetOriginX(), 1);
    EXPECT_EQ(library.GetObjects()[1]->GetImage()->GetOriginX(), 2);
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0].code, EditorBrin::EFindingCode::EditsHandleUnknown);
    EXPECT_EQ(result.findings[0].handle, 5u);
    EXPECT_EQ(result.findings[0].path.Str(), "e.json");
}
