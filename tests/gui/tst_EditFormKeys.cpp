// The object editor's focus and keys: where the focus goes when it opens and when the page
// changes, keys the frame list takes, Escape with and without edits, Delete.
#include "CPictureView.h"
#include "EditUnit.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"
#include "support/GuiTestSupport.h"

#include "editor/LibraryConstants.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace EditorFixture;
using EditorBrin::ELibraryKind;
using GfxBrin::SFrame;

namespace {

enum EPage { PAGE_ORIGIN = 0, PAGE_FRAMES = 1, PAGE_INTERFACE = 2 };

constexpr SFrame Plain(int32_t image, int32_t delay) {
    return {image, delay, 0xFFFFFFFF, 0};
}

/// An editor on an interface animation of three images, shown and active.
struct SKeyEditor {
    CMessageRecorder messages;
    std::unique_ptr<EditorBrin::CGfxBuilder> library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 3);
    TEditForm form;

    explicit SKeyEditor(const std::vector<SFrame>& frames = {Plain(0, 100)}) {
        animation->SetFrames(frames);
        form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    QTabWidget* Pages() const { return Child<QTabWidget>(form, "PageControl"); }
    QListWidget* List() const { return Child<QListWidget>(form, "lb_framelist"); }
    QLineEdit* Delay() const { return Child<QLineEdit>(form, "e_frames_delay"); }
};

/// Runs the editor modally, answering its questions with answer, while action drives it
/// once it is up; returns the modal result, or -1 when the window was still open.
int RunModal(TEditForm& form, Forms::EMessageAnswer answer, const std::function<void()>& action,
             std::vector<Forms::SMessage>& asked) {
    Forms::SetMessageHandler([&](const Forms::SMessage& message) {
        asked.push_back(message);
        return answer;
    });
    bool open = false;
    QTimer::singleShot(0, &form, [&] {
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        action();
        open = form.isVisible();
        if (open) {
            form.done(-1);
        }
    });
    const int result = form.exec();
    Forms::SetMessageHandler({});
    return open ? -1 : result;
}

} // namespace

class TestEditFormKeys : public QObject {
    Q_OBJECT

private slots:
    // The editor opens with the focus on the active page's own control, never in the
    // delay field the last editing left it in; changing the page moves it along.
    void focusFollowsThePage() {
        SKeyEditor editor;
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        editor.Pages()->setCurrentIndex(PAGE_FRAMES);
        editor.Delay()->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor.Delay()));
        editor.form.reject();

        editor.form.SetupForObject(editor.library.get(), editor.animation, ELibraryKind::Interface);
        QWidget* openedWith = nullptr;
        QWidget* onFrames = nullptr;
        QWidget* onOrigin = nullptr;
        QString delayAfterKey;
        int framesAfterKey = 0;
        std::vector<Forms::SMessage> asked;
        RunModal(
            editor.form, Forms::EMessageAnswer::Cancel,
            [&] {
                openedWith = editor.form.focusWidget();
                editor.Pages()->setCurrentIndex(PAGE_FRAMES);
                onFrames = editor.form.focusWidget();
                QTest::keyClick(editor.form.focusWidget(), Qt::Key_2);
                delayAfterKey = editor.Delay()->text();
                framesAfterKey = static_cast<int>(editor.form.GetFrames().size());
                editor.Pages()->setCurrentIndex(PAGE_ORIGIN);
                onOrigin = editor.form.focusWidget();
            },
            asked);
        QCOMPARE(openedWith,
                 static_cast<QWidget*>(Child<QCheckBox>(editor.form, "cb_attackanimation")));
        QCOMPARE(onFrames, static_cast<QWidget*>(editor.List()));
        QCOMPARE(delayAfterKey, QStringLiteral("100"));
        QCOMPARE(framesAfterKey, 2);
        QCOMPARE(onOrigin, static_cast<QWidget*>(Child<CPictureView>(editor.form, "i_gfx")));
    }

    // A digit or letter the frame list acts on is not also a type-ahead search that moves
    // its selection to a line starting with that character.
    void keysTheListActsOnDoNotMoveItsSelection_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("added"); // -1: the key adds nothing
        QTest::newRow("digit") << int(Qt::Key_1) << 1;
        QTest::newRow("digit above the last image") << int(Qt::Key_7) << -1;
    }

    void keysTheListActsOnDoNotMoveItsSelection() {
        QFETCH(int, key);
        QFETCH(int, added);
        // Lines "0-  …" … "7-  …": each digit starts one of them.
        SKeyEditor editor(std::vector<SFrame>(8, Plain(2, 100)));
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        editor.Pages()->setCurrentIndex(PAGE_FRAMES);
        editor.List()->setFocus();
        editor.List()->setCurrentRow(4);
        QTest::keyClick(editor.List(), static_cast<Qt::Key>(key));
        if (added < 0) {
            QCOMPARE(editor.form.GetFrames().size(), size_t{8});
            QCOMPARE(editor.List()->currentRow(), 4);
        } else {
            QCOMPARE(editor.form.GetFrames().size(), size_t{9});
            QCOMPARE(editor.form.GetFrames().back().image, added);
            QCOMPARE(editor.List()->currentRow(), 8);
        }
    }

    // Escape closes as "Cancel" does; with edits it asks first whether to keep them.
    void escape_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("result"); // -1: still open
        QTest::addColumn<bool>("written");
        QTest::newRow("no edits") << false << int(Forms::EMessageAnswer::Cancel)
                                  << int(QDialog::Rejected) << false;
        QTest::newRow("edits, yes")
            << true << int(Forms::EMessageAnswer::Yes) << int(QDialog::Accepted) << true;
        QTest::newRow("edits, no")
            << true << int(Forms::EMessageAnswer::No) << int(QDialog::Rejected) << false;
        QTest::newRow("edits, cancel") << true << int(Forms::EMessageAnswer::Cancel) << -1 << false;
    }

    void escape() {
        QFETCH(bool, edited);
        QFETCH(int, answer);
        QFETCH(int, result);
        QFETCH(bool, written);
        SKeyEditor editor({Plain(0, 100)});
        editor.form.hide();
        std::vector<Forms::SMessage> asked;
        const int closed = RunModal(
            editor.form, Forms::EMessageAnswer(answer),
            [&] {
                if (edited) {
                    Child<QPushButton>(editor.form, "btn_originright")->click();
                    Child<QPushButton>(editor.form, "btn_frames_stopframe")->click();
                }
                QVERIFY(editor.form.HasEdits() == edited);
                QTest::keyClick(editor.form.focusWidget(), Qt::Key_Escape);
            },
            asked);
        QCOMPARE(closed, result);
        QCOMPARE(asked.size(), size_t(edited ? 1 : 0));
        if (edited) {
            QCOMPARE(asked[0].buttons, Forms::EMessageButtons::YesNoCancel);
        }
        QCOMPARE(editor.animation->GetImageAt(0)->GetOriginX(), written ? 1 : 0);
        QCOMPARE(editor.animation->GetFrames().size(), size_t(written ? 2 : 1));
    }

    void editsAreSeenInEveryWorkingCopy() {
        SKeyEditor editor({Plain(0, 100)});
        QVERIFY(!editor.form.HasEdits());
        Child<QCheckBox>(editor.form, "cb_attackanimation")->setChecked(true);
        QVERIFY(editor.form.HasEdits());
        Child<QCheckBox>(editor.form, "cb_attackanimation")->setChecked(false);
        QVERIFY(!editor.form.HasEdits());
        editor.Pages()->setCurrentIndex(PAGE_ORIGIN);
        Child<QListWidget>(editor.form, "lb_animctrls_frame")->setCurrentRow(2);
        Child<QPushButton>(editor.form, "btn_origindown")->click();
        QVERIFY(editor.form.HasEdits());
        Child<QPushButton>(editor.form, "btn_originup")->click();
        QVERIFY(!editor.form.HasEdits());
    }

    // Delete removes the selected frame; in the delay field it deletes text.
    void deleteRemovesTheSelectedFrame() {
        SKeyEditor editor({Plain(0, 100), Plain(1, 100), Plain(2, 100)});
        QVERIFY(QTest::qWaitForWindowActive(&editor.form));
        editor.Pages()->setCurrentIndex(PAGE_FRAMES);
        editor.List()->setFocus();
        editor.List()->setCurrentRow(1);
        QTest::keyClick(editor.List(), Qt::Key_Delete);
        // The button shows itself pressed for a moment, then acts.
        QTRY_COMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(0, 100), Plain(2, 100)}));

        editor.List()->setCurrentRow(0);
        editor.Delay()->setFocus();
        editor.Delay()->setCursorPosition(0);
        QTest::keyClick(editor.Delay(), Qt::Key_Delete);
        QTest::qWait(300);
        QCOMPARE(editor.Delay()->text(), QStringLiteral("00"));
        QCOMPARE(editor.form.GetFrames().size(), size_t{2});
    }
};

ZENTAB_GUI_TEST_MAIN(TestEditFormKeys)
#include "tst_EditFormKeys.moc"
