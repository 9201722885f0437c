// Undo and redo of the library's changes in the main window: each kind of step, its name in
// the Edit menu, the keys, the title's '*' against the saved state, and a build's step with
// its memory budget.
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUndoStack>

#include <functional>

using GuiTest::CMainWindowHarness;

namespace {

/// An interface library of a sprite 10 and an animation 20 of three images, with its texture.
void FillLibrary(CMainWindowHarness& h) {
    GuiTest::FillSpriteAndAnimation(h, 0, 0, 3);
}

/// Opens the object editor on the selected animation, runs edit in it and closes it with
/// "Save / Close".
void EditAnimation(CMainWindowHarness& h, const std::function<void(QWidget*)>& edit) {
    // The edit button acts on the chosen animation, so the row has to be set before the click. The
    // list must already hold an animation.
    h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
    // Set up before the click below, because that click returns after the dialog has closed, and
    // it is this callback that closes it. The edit runs first, so that the save click takes its
    // changes along.
    GuiTest::CModalCatcher catcher("TEditForm", [&](QWidget* editor) {
        edit(editor);
        QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_save"), Qt::LeftButton);
    });
    QTest::mouseClick(h.Get<QPushButton>("btn_a_edit"), Qt::LeftButton);
    // Proves that the callback ran: without a caught dialog the edit would be skipped silently. A
    // mismatch returns from this helper only, not from the test that called it.
    QCOMPARE(catcher.Caught(), 1);
}

// Looks the animation up anew at each call, so that tests need not hold a pointer across a build,
// an undo or a redo. Object 20 must exist and be an animation: FindObject gives null for a removed
// handle, and neither that nor the cast is checked here.
GfxBrin::CAnimation& Animation(CMainWindowHarness& h) {
    return *static_cast<GfxBrin::CAnimation*>(h.Form().GetLibrary()->FindObject(20));
}

// Works as long as neither the caption nor the name of the test's library contains a '*' of its
// own.
bool TitleMarked(CMainWindowHarness& h) {
    return h.Form().windowTitle().contains(QLatin1Char('*'));
}

// Goes through the menu's action and not the stack, so the wiring of the menu is tested too. A
// disabled action ignores trigger, which makes this a no-op when there is nothing to undo.
void Undo(CMainWindowHarness& h) {
    h.Get<QAction>("mi_edit_undo")->trigger();
}

// The counterpart through the menu; it too does nothing while its action is disabled.
void Redo(CMainWindowHarness& h) {
    h.Get<QAction>("mi_edit_redo")->trigger();
}

} // namespace

// The slots build their own harness and library, so no step or selection leaks from one test to
// the next. Most follow one pattern: note the state, change it through the window, then compare
// after undo and again after redo. The undo stack gives the number and name of the steps, the
// library gives the data, and the title tells whether the current state is the saved one.
class TestMainFormUndo : public QObject {
    Q_OBJECT

private slots:
    // Each step of the object editor: named after what changed, undone and redone exactly.
    void objectEditorStepsUndoAndRedo_data() {
        // The kind is a key that the test searches for "origin", "flag" and "frame"; the name is
        // the exact text expected from the undo stack.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("origin") << QStringLiteral("origin")
                                << QStringLiteral("Origins of animation 20");
        QTest::newRow("flag") << QStringLiteral("flag") << QStringLiteral("Flags of animation 20");
        QTest::newRow("frame added")
            << QStringLiteral("add frame") << QStringLiteral("Frame list of animation 20");
        QTest::newRow("frame removed")
            << QStringLiteral("remove frame") << QStringLiteral("Frame list of animation 20");
        QTest::newRow("frame updated")
            << QStringLiteral("update frame") << QStringLiteral("Frame list of animation 20");
        // Contains two of the keys, so both edits are made in one visit to the editor. They must
        // end up in one step whose name mentions both.
        QTest::newRow("origin and flag")
            << QStringLiteral("origin+flag") << QStringLiteral("Origins and flags of animation 20");
    }

    void objectEditorStepsUndoAndRedo() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("steps")));
        FillLibrary(h);
        // Set on the library directly, past the undo stack, so this is the starting state and not
        // a step. With two frames the list is not empty after one is removed.
        Animation(h).SetFrames({{0, 100, 0xFFFFFFFF, 0xFF000000}, {1, 50, 0xFFFFFFFF, 0xFF000000}});
        QVERIFY(!TitleMarked(h));
        // Copies, so that later edits of the animation cannot change what undo is compared with.
        const std::vector<GfxBrin::SFrame> framesBefore = Animation(h).GetFrames();
        const uint32_t flagsBefore = Animation(h).GetFlags();
        const int32_t originBefore = Animation(h).GetImageAt(0)->GetOriginX();

        EditAnimation(h, [&](QWidget* editor) {
            auto* pages = GuiTest::Find<QTabWidget>(editor, "PageControl");
            // These are separate tests and not a chain of else branches, so that "origin+flag"
            // passes through the first two.
            if (kind.contains(QLatin1String("origin"))) {
                pages->setCurrentWidget(GuiTest::Find<QWidget>(editor, "ts_origin"));
                QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_originright"),
                                  Qt::LeftButton);
            }
            if (kind.contains(QLatin1String("flag"))) {
                GuiTest::Find<QCheckBox>(editor, "cb_attackanimation")->toggle();
            }
            if (kind.contains(QLatin1String("frame"))) {
                pages->setCurrentWidget(GuiTest::Find<QWidget>(editor, "ts_frames"));
                auto* list = GuiTest::Find<QListWidget>(editor, "lb_framelist");
                list->setCurrentRow(0);
                // 77 occurs nowhere in the frames set above, so adding or updating with it is a
                // real change. An update to equal values would add no step.
                GuiTest::Find<QLineEdit>(editor, "e_frames_delay")->setText(QStringLiteral("77"));
                // Falls through to the update button, which of the rows above is reached by
                // "update frame" alone.
                const char* button = kind == QLatin1String("add frame") ? "btn_frames_addframe"
                                     : kind == QLatin1String("remove frame")
                                         ? "btn_frames_removeframe"
                                         : "btn_frames_updateframe";
                QTest::mouseClick(GuiTest::Find<QPushButton>(editor, button), Qt::LeftButton);
            }
        });
        QVERIFY(h.Messages().Messages().empty());
        QUndoStack* stack = h.Form().GetUndoStack();
        // One visit to the editor is one step, however many properties were changed in it.
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->undoText(), name);
        QCOMPARE(h.Get<QAction>("mi_edit_undo")->text(), QStringLiteral("&Undo ") + name);
        QVERIFY(TitleMarked(h));
        const std::vector<GfxBrin::SFrame> framesAfter = Animation(h).GetFrames();
        const uint32_t flagsAfter = Animation(h).GetFlags();
        const int32_t originAfter = Animation(h).GetImageAt(0)->GetOriginX();
        // Guards the comparisons below: if the edit had done nothing, undo and redo would match
        // trivially. One difference is enough, since most rows change a single property.
        QVERIFY(framesAfter != framesBefore || flagsAfter != flagsBefore ||
                originAfter != originBefore);

        Undo(h);
        QCOMPARE(Animation(h).GetFrames(), framesBefore);
        QCOMPARE(Animation(h).GetFlags(), flagsBefore);
        QCOMPARE(Animation(h).GetImageAt(0)->GetOriginX(), originBefore);
        // Nothing was saved in between, so the state before the first step is still the unmarked
        // one, and undo has to arrive exactly there.
        QVERIFY(!TitleMarked(h));
        QCOMPARE(h.Get<QAction>("mi_edit_redo")->text(), QStringLiteral("&Redo ") + name);

        Redo(h);
        QCOMPARE(Animation(h).GetFrames(), framesAfter);
        QCOMPARE(Animation(h).GetFlags(), flagsAfter);
        QCOMPARE(Animation(h).GetImageAt(0)->GetOriginX(), originAfter);
        QVERIFY(TitleMarked(h));
        // The panel shows the redone origin of the chosen frame.
        QCOMPARE(h.Form().GetSelectedAnimation(), &Animation(h));
    }

    void saveCloseWithoutAChangeAddsNoStep() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("unchanged")));
        FillLibrary(h);
        // The callback does nothing, but the helper still clicks the save button, so this is a
        // visit that is confirmed without a change.
        EditAnimation(h, [](QWidget*) {});
        QCOMPARE(h.Form().GetUndoStack()->count(), 0);
        QVERIFY(!h.Form().IsLibraryChanged());
        QVERIFY(!TitleMarked(h));
        QVERIFY(!h.Get<QAction>("mi_edit_undo")->isEnabled());
    }

    // Undo back to the saved state clears the '*'; a step away from it, either way, sets it.
    void titleFollowsTheSavedState() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("clean")));
        FillLibrary(h);
        // A click moves the origin of the first image down by one, which makes the Y value a
        // counter of the steps in force: 0 at the start, 1 after the first edit, 2 after the
        // second.
        const auto moveOrigin = [](QWidget* editor) {
            GuiTest::Find<QTabWidget>(editor, "PageControl")
                ->setCurrentWidget(GuiTest::Find<QWidget>(editor, "ts_origin"));
            QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_origindown"), Qt::LeftButton);
        };
        EditAnimation(h, moveOrigin);
        EditAnimation(h, moveOrigin);
        QCOMPARE(h.Form().GetUndoStack()->count(), 2);
        // Saving keeps both steps on the stack and makes position 2, with Y = 2, the unmarked one.
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(!TitleMarked(h));
        // Back to position 1 with Y = 1, which is not what the file holds, so the mark appears
        // although this is an undo.
        Undo(h);
        QVERIFY(TitleMarked(h));
        QCOMPARE(Animation(h).GetImageAt(0)->GetOriginY(), 1);
        Redo(h);
        QVERIFY(!TitleMarked(h));
        QCOMPARE(Animation(h).GetImageAt(0)->GetOriginY(), 2);
        // From position 2 down to 0. That state was unmarked before the save, but the file now
        // holds Y = 2, so it has to be marked.
        Undo(h);
        Undo(h);
        QCOMPARE(Animation(h).GetImageAt(0)->GetOriginY(), 0);
        QVERIFY(TitleMarked(h));
        // A new step after undoing drops the redo and never returns to the saved state.
        EditAnimation(h, [](QWidget* editor) {
            GuiTest::Find<QCheckBox>(editor, "cb_attackanimation")->toggle();
        });
        // The saved state lay two steps ahead, among the steps that the new edit threw away.
        // Neither undo nor redo can reach it now, so the mark has to stay until the next save.
        QVERIFY(!h.Form().GetUndoStack()->canRedo());
        QVERIFY(TitleMarked(h));
    }

    void keysUndoAndRedo() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("keys")));
        h.Form().show();
        // The offscreen platform leaves the closed dialog the active window.
        QApplication::setActiveWindow(&h.Form());
        // Keyboard shortcuts are delivered to the active window, so the key presses below would be
        // lost without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&h.Form()));
        const std::string before = h.Form().GetLibrary()->GetPassword();
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("typed"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        // Asks the library afresh at each call. The explicit std::string gives QCOMPARE the same
        // type on both sides.
        const auto password = [&h] { return std::string(h.Form().GetLibrary()->GetPassword()); };
        QCOMPARE(password(), std::string("typed"));
        // Away from the password field, which keeps Ctrl+Z for its own text.
        h.Get<QListWidget>("lb_animations")->setFocus();
        QTest::keyClick(&h.Form(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(password(), before);
        // Redo has two keys, Ctrl+Shift+Z here and Ctrl+Y below. The undo between them puts the
        // old password back, so that the second key has something to redo.
        QTest::keyClick(&h.Form(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(password(), std::string("typed"));
        QTest::keyClick(&h.Form(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(password(), before);
        QTest::keyClick(&h.Form(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(password(), std::string("typed"));
    }

    void pasteFramebufferIsAStep() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("paste")));
        FillLibrary(h);
        const std::vector<GfxBrin::SFrame> before = Animation(h).GetFrames();
        // "Save Setup" in the editor keeps a frame list of two entries for pasting.
        EditAnimation(h, [](QWidget* editor) {
            GuiTest::Find<QTabWidget>(editor, "PageControl")
                ->setCurrentWidget(GuiTest::Find<QWidget>(editor, "ts_frames"));
            QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_frames_addframe"),
                              Qt::LeftButton);
            // Has to come after the frame is added, since the setup kept is the list as it stands
            // at the click, and before the helper closes the editor.
            QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_savesetup"), Qt::LeftButton);
        });
        // Takes back the edit that closing the editor recorded, so the animation has its old list
        // again. The kept setup is not part of that step and survives the undo, otherwise the
        // paste below would change nothing.
        Undo(h);
        QCOMPARE(Animation(h).GetFrames(), before);
        h.Get<QAction>("animpopup_pasteframes")->trigger();
        const std::vector<GfxBrin::SFrame> pasted = Animation(h).GetFrames();
        QVERIFY(pasted != before);
        // The paste is a new step on top of an undone one, so it replaces the editor's step, which
        // could still have been redone until here.
        QCOMPARE(h.Form().GetUndoStack()->undoText(),
                 QStringLiteral("Paste Framebuffer into animation 20"));
        Undo(h);
        QCOMPARE(Animation(h).GetFrames(), before);
        Redo(h);
        QCOMPARE(Animation(h).GetFrames(), pasted);
    }

    void importedEditsAreOneStep() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("imports")));
        FillLibrary(h);
        const QString edits = h.Start().File(QStringLiteral("edits.json"));
        // Gives sprite 10 the flags 1 and the origin (7, 8), and animation 20 a single frame
        // showing image 2. These values differ from those FillLibrary sets, so undo and redo can
        // be told apart.
        h.Start().Write(QStringLiteral("edits.json"),
                        QByteArray("{\"objects\": [{\"handle\": 10, \"kind\": \"sprite\", "
                                   "\"flags\": 1, \"origins\": [[7, 8]]}, {\"handle\": 20, "
                                   "\"kind\": \"animation\", \"frames\": [{\"image\": 2, "
                                   "\"delay\": 40}]}]}\n"));
        // Answers the question for a file with the path written above, so that no file dialog
        // opens. The path is captured by value because the form keeps the function beyond this
        // statement.
        h.Form().SetFileChooser(
            [edits](QWidget*, const QString&, const QString&) { return edits; });
        h.Get<QAction>("mi_file_importedits")->trigger();
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QLatin1Char('\n'))));
        // This pointer is read again after undo and redo, so the test relies on the step changing
        // the sprite in place and not putting another object under handle 10.
        const GfxBrin::AGfxObject* sprite = h.Form().GetLibrary()->FindObject(10);
        QCOMPARE(sprite->GetFlags(), 1u);
        QCOMPARE(Animation(h).GetFrames().size(), size_t{1});
        // Two objects changed but one step: an import is undone as a whole.
        QCOMPARE(h.Form().GetUndoStack()->count(), 1);
        QCOMPARE(h.Form().GetUndoStack()->undoText(), QStringLiteral("Import Edits"));
        Undo(h);
        QCOMPARE(sprite->GetFlags(), 0u);
        QCOMPARE(sprite->GetImageAt(0)->GetOriginX(), 1);
        QCOMPARE(sprite->GetImageAt(0)->GetOriginY(), 1);
        // The list has one frame before the import as well as after it, so the length proves
        // nothing here. The image index does: 0 before, 2 after.
        QCOMPARE(Animation(h).GetFrames().size(), size_t{1});
        QCOMPARE(Animation(h).GetFrames()[0].image, 0);
        QVERIFY(!TitleMarked(h));
        Redo(h);
        QCOMPARE(sprite->GetFlags(), 1u);
        QCOMPARE(sprite->GetImageAt(0)->GetOriginX(), 7);
        QCOMPARE(Animation(h).GetFrames()[0].image, 2);
    }

    void passwordIsAStep() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("password")));
        // Whatever password a new library starts with is read, not assumed, and undo has to bring
        // back that value.
        const std::string before = h.Form().GetLibrary()->GetPassword();
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("secret"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), std::string("secret"));
        QCOMPARE(h.Form().GetUndoStack()->undoText(), QStringLiteral("Set Password"));
        Undo(h);
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), before);
        QVERIFY(!TitleMarked(h));
        Redo(h);
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), std::string("secret"));
    }

    // A build is one step: undo brings back the objects and textures before it, and the
    // chosen object by its handle.
    void buildIsOneStepAndKeepsTheSelection() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("built")));
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(8, 6, 0xFFF0C030));
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF30C0F0));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        // An undo asked for while the build holds the window reaches it after the build: it
        // must not take the build back.
        QTimer::singleShot(0, h.Get<QAction>("mi_edit_undo"), &QAction::trigger);
        h.ClickGenerate();
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t{2});
        // The index is checked and not the count: an undo that took the build back would leave the
        // count at 1 but drop the index to 0.
        QCOMPARE(h.Form().GetUndoStack()->index(), 1);
        // Delivers an undo that is still waiting in the event queue, so that the check below sees
        // its effect, if it has one.
        QCoreApplication::processEvents();
        QCOMPARE(h.Form().GetUndoStack()->undoText(), QStringLiteral("Generate Textures"));
        Undo(h);
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t{0});
        QCOMPARE(h.Form().GetLibrary()->GetTextureCount(), 0);
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 0);
        QVERIFY(!TitleMarked(h));
        Redo(h);
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 2);
        // Read from the first build's result, to be compared after the second build is undone.
        const int32_t textures = h.Form().GetLibrary()->GetTextureCount();
        QVERIFY(textures > 0);

        // A second build on a changed source: undo gives the first build's library back,
        // with the chosen sprite chosen again.
        auto* sprites = h.Get<QListWidget>("lb_sprites");
        sprites->setCurrentRow(1);
        // Handle and width are copied out as numbers, so that no pointer into the library is held
        // across the next build and its undo.
        const int32_t chosen = h.Form().GetSelectedSprite()->GetHandle();
        const int32_t width = h.Form().GetSelectedSprite()->GetImage()->GetWidth();
        // Both sources get a new width, 16 to 20 and 8 to 9, so the check below holds whichever of
        // the two is in row 1.
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(20, 12, 0xFF30C0F0));
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(9, 7, 0xFFF0C030));
        h.ClickGenerate();
        QCOMPARE(h.Form().GetUndoStack()->count(), 2);
        sprites->setCurrentRow(1);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), chosen);
        QVERIFY(h.Form().GetSelectedSprite()->GetImage()->GetWidth() != width);
        Undo(h);
        // Checked on its own first: a lost selection fails here instead of crashing on the null
        // pointer in the next line.
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), chosen);
        QCOMPARE(h.Form().GetSelectedSprite()->GetImage()->GetWidth(), width);
        QCOMPARE(h.Form().GetLibrary()->GetTextureCount(), textures);
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->currentRow(), 1);
    }

    // Consecutive builds share the state between them, for the budget too; a build after a
    // removal gives back the textures of before the build.
    void consecutiveBuildsShareTheirState() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("shared")));
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(8, 6, 0xFFF0C030));
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF30C0F0));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        QCOMPARE(h.Form().GetLibrary()->GetTextureCount(), 1);
        const Graphics::CCanvas& texture = *h.Form().GetLibrary()->GetTexture(0);
        // A deep copy of the pixels, since the canvas itself belongs to the library and the builds
        // below replace its textures.
        const QByteArray first(reinterpret_cast<const char*>(texture.GetPixels()),
                               texture.GetSize());
        // Room for three textures: the states before, between and after the two builds.
        h.Form().SetUndoBudget(int64_t{texture.GetSize()} * 5 / 2);
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF102030));
        h.ClickGenerate();
        // Two steps prove that the budget held, because a build over it empties the stack.
        QCOMPARE(h.Form().GetUndoStack()->count(), 2);

        // The remove action names no object itself, so the page with the sprites is brought
        // forward and a row chosen there first.
        h.Get<QTabWidget>("PageControl")->setCurrentWidget(h.Get<QWidget>("ts_sprites"));
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        h.Get<QAction>("mi_edit_removeobject")->trigger();
        QCOMPARE(h.Form().GetUndoStack()->count(), 3);
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF405060));
        // 512 MB, far more than these small textures need, so the budget plays no part in the rest
        // of the test.
        h.Form().SetUndoBudget(int64_t{512} << 20);
        h.ClickGenerate();
        QCOMPARE(h.Form().GetUndoStack()->count(), 4);
        // The first undo takes back the third build, the second the removal, which makes two
        // sprites again. The one after the check takes back the second build.
        Undo(h);
        Undo(h);
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t{2});
        Undo(h);
        const Graphics::CCanvas& back = *h.Form().GetLibrary()->GetTexture(0);
        // The two builds differ in the colour of the icon, not in the size of any source, so
        // comparing pixels is what tells their textures apart.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(back.GetPixels()), back.GetSize()),
                 first);
    }

    // Undoing a build back to the saved state gives the very bytes of the saved file, for
    // both kinds of library.
    void undoneBuildMatchesTheSavedFile_data() {
        QTest::addColumn<bool>("largeImage");
        QTest::newRow("interface") << false;
        QTest::newRow("large image") << true;
    }

    void undoneBuildMatchesTheSavedFile() {
        QFETCH(bool, largeImage);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("bytes"), largeImage));
        const QString first =
            largeImage ? QStringLiteral("src/1-map.tga") : QStringLiteral("src/1-button.tga");
        // Large images may exceed a texture; interface images must fit one.
        const int side = largeImage ? 300 : 200;
        h.Start().Write(first, GuiTest::MakeTga(side, 100, 0xFFF0C030));
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF30C0F0));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        QVERIFY(h.Form().GetLibrary()->GetObjects().size() >= 2);
        h.SaveAll();
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QLatin1Char('\n'))));
        // Changes colour and size: 300 x 100 becomes 260 x 120 for the large image, 200 x 100
        // becomes 160 x 120 for the interface one. The file on disk keeps the first build.
        h.Start().Write(first, GuiTest::MakeTga(side - 40, 120, 0xFF102030));
        h.ClickGenerate();
        EditorBrin::CNullProgress progress;
        bool matches = true;
        // The return value says whether the comparison could be made, the last argument how it
        // came out. The expected outcome alternates from false to true to false, starting from a
        // variable set to true, so a call that left it untouched would fail the next check.
        QVERIFY(h.Form().GetLibrary()->MatchesFile(progress, matches));
        QVERIFY(!matches);
        Undo(h);
        QVERIFY(h.Form().GetLibrary()->MatchesFile(progress, matches));
        QVERIFY(matches);
        // The title must agree with the bytes: unmarked exactly where the library matches its
        // file.
        QVERIFY(!TitleMarked(h));
        Redo(h);
        QVERIFY(h.Form().GetLibrary()->MatchesFile(progress, matches));
        QVERIFY(!matches);
    }

    // Over the budget the build is not undoable: the stack is emptied, the status line says
    // why, and the library stays marked changed.
    void buildOverTheBudgetClearsTheStack() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("budget")));
        FillLibrary(h);
        EditAnimation(h, [](QWidget* editor) {
            GuiTest::Find<QCheckBox>(editor, "cb_attackanimation")->toggle();
        });
        // An ordinary step from before the build, there to show that the build removes it as well.
        QCOMPARE(h.Form().GetUndoStack()->count(), 1);
        // 1024 bytes, too little for the state this build would have to keep.
        h.Form().SetUndoBudget(1024);
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(8, 6, 0xFFF0C030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        // The build leaves both objects of the library without images: it asks first.
        h.Messages().QueueAnswer(Forms::EMessageAnswer::Yes);
        h.ClickGenerate();
        // The one message is the question about the lost images. Going over the budget opens no
        // box of its own and is told in the status line.
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Form().GetUndoStack()->count(), 0);
        QVERIFY(!h.Get<QAction>("mi_edit_undo")->isEnabled());
        const QString status = h.Form().statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("cannot be undone")), qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral("1 MB")), qPrintable(status));
        // An empty stack usually means an unchanged library, as after a new one is opened. Here it
        // does not, so the mark cannot be derived from the stack being empty.
        QVERIFY(h.Form().IsLibraryChanged());
        QVERIFY(TitleMarked(h));
        // No later step leads back to the saved state either.
        EditAnimation(h, [](QWidget* editor) {
            GuiTest::Find<QCheckBox>(editor, "cb_attackanimation")->toggle();
        });
        // The stack is back at its bottom, but that is the state after the build, which was never
        // saved, so the mark has to remain.
        Undo(h);
        QVERIFY(TitleMarked(h));
    }

    // Remove Object (Delete on an object list, or the menu) is a step; undo puts the object
    // back in its place, the textures untouched.
    void removingAnObjectIsAStep() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("remove")));
        FillLibrary(h);
        // A second sprite behind the first shows whether undo restores the order: 10 has to return
        // in front of 11, not at the end.
        EditorFixture::AddSprite(*h.Form().GetLibrary(), 11,
                                 EditorFixture::MakeImage(0, 8, 0, 8, 8, 2, 2));
        // The sprite was put into the library directly, so the lists in the window do not show it
        // until they are refreshed.
        h.Form().RefreshObjectLists();
        h.Form().show();
        QApplication::setActiveWindow(&h.Form());
        auto* pages = h.Get<QTabWidget>("PageControl");
        pages->setCurrentWidget(h.Get<QWidget>("ts_sprites"));
        auto* sprites = h.Get<QListWidget>("lb_sprites");
        sprites->setCurrentRow(0);
        sprites->setFocus();
        QTest::keyClick(sprites, Qt::Key_Delete);
        QCOMPARE(h.Form().GetLibrary()->FindObject(10), nullptr);
        QCOMPARE(GuiTest::Items(sprites), QStringList{QStringLiteral("11")});
        // The selection does not slide on to sprite 11, so pressing Delete again would not remove
        // the neighbour unasked.
        QCOMPARE(h.Form().GetSelectedSprite(), nullptr);
        QCOMPARE(h.Form().GetUndoStack()->undoText(), QStringLiteral("Remove sprite 10"));
        QVERIFY(TitleMarked(h));
        Undo(h);
        QCOMPARE(GuiTest::Items(sprites),
                 (QStringList{QStringLiteral("10"), QStringLiteral("11")}));
        QCOMPARE(h.Form().GetLibrary()->GetObjects()[0]->GetHandle(), 10);
        QCOMPARE(h.Form().GetLibrary()->FindObject(10)->GetImageAt(0)->GetOriginX(), 1);
        QCOMPARE(h.Form().GetLibrary()->GetTextureCount(), 1);
        QVERIFY(!TitleMarked(h));
        // Leaves sprite 10 removed, so that the removal of the animation below becomes a second
        // step on top of it.
        Redo(h);
        QCOMPARE(h.Form().GetLibrary()->FindObject(10), nullptr);

        pages->setCurrentWidget(h.Get<QWidget>("ts_animations"));
        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        h.Get<QAction>("mi_edit_removeobject")->trigger();
        QCOMPARE(h.Form().GetLibrary()->FindObject(20), nullptr);
        QCOMPARE(h.Form().GetUndoStack()->undoText(), QStringLiteral("Remove animation 20"));
        // One undo for the animation and one for the sprite: objects 10, 11 and 20 are there
        // again, the animation with its three images.
        Undo(h);
        Undo(h);
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t{3});
        QCOMPARE(Animation(h).GetImageCount(), 3);
        // Nothing chosen: nothing removed, no step.
        h.Get<QListWidget>("lb_animations")->clearSelection();
        h.Get<QAction>("mi_edit_removeobject")->trigger();
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t{3});
        // The two removals just undone can still be redone. A new step would have discarded them,
        // so this shows that the last trigger recorded nothing.
        QVERIFY(h.Form().GetUndoStack()->canRedo());
    }

    void openingALibraryForgetsTheSteps() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("first")));
        FillLibrary(h);
        h.SaveAll();
        EditAnimation(h, [](QWidget* editor) {
            GuiTest::Find<QCheckBox>(editor, "cb_attackanimation")->toggle();
        });
        // Queued in advance, because the unsaved flag change makes the window ask before it leaves
        // the library. The answer No drops that change.
        h.Messages().QueueAnswer(Forms::EMessageAnswer::No);
        QVERIFY(h.NewLibrary(QStringLiteral("second")));
        // The steps belonged to the first library and would make no sense on the second, so the
        // stack starts empty and the title unmarked.
        QCOMPARE(h.Form().GetUndoStack()->count(), 0);
        QVERIFY(!TitleMarked(h));
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormUndo)
#include "tst_MainFormUndo.moc"
