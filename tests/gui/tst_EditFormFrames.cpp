/*
 * Works the "Frames" page of the object editor through its buttons, list, fields and keys, and
 * checks the frame list that results. Apart from two tests that set up a bare form, the tests
 * start from SFramesEditor, which fills a library, shows the form on the page and records message
 * boxes. A test then presses widgets found by name and compares GetFrames(), the lines of the list
 * and the controls with expected entries. The form edits a working copy that reaches the animation
 * on saving, so the object's own list is checked separately. Tests that send keys activate the
 * window first, and tests that open a modal window register their callback before the click that
 * opens it.
 */
#include "AnimPreviewUnit.h"
#include "CPictureView.h"
#include "EditUnit.h"
#include "FrameInfoUnit.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "editor/LibraryConstants.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace EditorFixture;
using EditorBrin::ELibraryKind;
using GfxBrin::SFrame;

namespace {

// Special entries are marked by a reserved value in the image field. Their specular value is
// 0xFF000000, while an ordinary entry from a fresh set-up has 0 there, so Plain() cannot be used
// to describe them.
constexpr SFrame kStop{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};
constexpr SFrame kBreak{GfxBrin::FRAME_BREAK, 0, 0xFFFFFFFF, 0xFF000000};
constexpr SFrame Jump(int32_t target) {
    // The target, a position in the list, sits in the delay field: Jump(1) has delay 1 and is
    // shown as "[ Jump : 1 ]".
    return {GfxBrin::FRAME_JUMP, target, 0xFFFFFFFF, 0xFF000000};
}
/// An ordinary entry as "Add" builds it with the colours of a fresh set-up.
constexpr SFrame Plain(int32_t image, int32_t delay) {
    // The diffuse value is alpha 255 over white and the specular value is 0. An added entry equals
    // this only while a test leaves the alpha slider and both colours at these values.
    return {image, delay, 0xFFFFFFFF, 0};
}

/// The editor on an interface animation of imageCount images with frames, on the "Frames"
/// page.
struct SFramesEditor {
    /// Every message box is answered here, so that no test waits on one.
    CMessageRecorder messages;
    std::unique_ptr<EditorBrin::CGfxBuilder> library = MakeLibrary();
    GfxBrin::CAnimation* animation = nullptr;
    // Declared after the library and therefore destroyed before it, so the form never outlives the
    // library and the animation it was set up with.
    TEditForm form;

    // The frames are set before SetupForObject because the form takes its working copy there. The
    // form is shown because the tests click list rows by their position and give widgets the
    // focus, and page 1 is the "Frames" page.
    SFramesEditor(int imageCount, const std::vector<SFrame>& frames) {
        animation = AddAnimationOf(*library, 1, imageCount);
        animation->SetFrames(frames);
        form.show();
        form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
        Child<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
        // A click on an entry does not fill the delay field, so a valid delay is put there for the
        // tests that add or update without setting one.
        SetDelay(QStringLiteral("100"));
    }

    QListWidget* List() const { return Child<QListWidget>(form, "lb_framelist"); }
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i) {
            lines << List()->item(i)->text();
        }
        return lines;
    }
    // Sends a real mouse click to the middle of the row instead of calling setCurrentRow, so the
    // form reacts as it does to a user and loads the entry into the controls. The rectangle is in
    // viewport coordinates, which is why the viewport is the target. The row has to exist.
    void Select(int row) const {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // click() runs the connected slots before it returns, so the result can be checked on the next
    // line. It does not return until a modal window opened by the button is closed.
    void Press(const char* button) const { Child<QPushButton>(form, button)->click(); }
    void SetDelay(const QString& text) const {
        // setText puts in the whole string at once, without key events, so tests can offer values
        // that a user could not type.
        Child<QLineEdit>(form, "e_frames_delay")->setText(text);
    }
    void SetImage(int image) const { Child<QSpinBox>(form, "ud_frames_frame")->setValue(image); }
    int Selector() const { return Child<QSpinBox>(form, "ud_frames_frame")->value(); }
};

} // namespace

class TestEditFormFrames : public QObject {
    Q_OBJECT

private slots:
    void newAnimationShowsOneLine();
    void lineTexts();
    void addUpdateRemove();
    void moveUpAndDown();
    void moveAtTheEndsDoesNothing();
    void specialEntries();
    void startoverNeedsAPositionAfterTheFirst();
    void removeAllLeavesOneDefaultEntry();
    void operationsNeedASelection_data();
    void operationsNeedASelection();
    void clickingLoadsTheEntryIntoTheControls();
    void colourPacking();
    void colourChooserCancelKeepsTheColour();
    void delayFieldKeepsDigits();
    void badDelayChangesNothing_data();
    void badDelayChangesNothing();
    void enterInTheDelayFieldUpdates();
    void keyboardEntry_data();
    void keyboardEntry();
    void keyboardEntryOnlyOnTheFramesPage();
    void framesPageResetsTheSelector();
    void saveAndPasteSetup();
    void pasteSetupIntoFromTheMainWindow();
    void infoButtonShowsTheHelpWindow();
    void previewPlaysTheWorkingCopies();
};

void TestEditFormFrames::newAnimationShowsOneLine() {
    auto library = MakeLibrary();
    auto fresh = std::make_unique<GfxBrin::CInterfaceAnimation>();
    fresh->AddEmptyImages(2);
    // The pointer is taken before the move below, which empties the unique_ptr; the library owns
    // the animation from then on.
    GfxBrin::CAnimation* animation = fresh.get();
    library->AddObject(std::move(fresh));
    TEditForm form;
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    auto* list = Child<QListWidget>(form, "lb_framelist");
    // No frames were set, yet one line appears: image 0 for 100. Nothing is selected after set-up,
    // which is why operations that need a selection ask for one.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("0-  [ 0 : 100 ]"));
    QCOMPARE(list->currentRow(), -1);
}

void TestEditFormFrames::lineTexts() {
    // One entry of each sort shows each line format. Image 254 does not exist among three images,
    // and the line still gives the stored number unchanged.
    SFramesEditor editor(3, {Plain(2, 250), kBreak, Jump(1), kStop, Plain(254, 0)});
    QCOMPARE(editor.Lines(), (QStringList{
                                 QStringLiteral("0-  [ 2 : 250 ]"),
                                 QStringLiteral("1-  [ Break ]"),
                                 QStringLiteral("2-  [ Jump : 1 ]"),
                                 QStringLiteral("3-  [ !Stop! ]"),
                                 QStringLiteral("4-  [ 254 : 0 ]"),
                             }));
}

void TestEditFormFrames::addUpdateRemove() {
    SFramesEditor editor(3, {Plain(0, 100)});
    // Nothing is selected here and "Add" needs no selection: it puts the new entry at the end and
    // selects it.
    editor.SetImage(2);
    editor.SetDelay(QStringLiteral("40"));
    editor.Press("btn_frames_addframe");
    QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(0, 100), Plain(2, 40)}));
    QCOMPARE(editor.List()->currentRow(), 1);
    QCOMPARE(editor.Lines().last(), QStringLiteral("1-  [ 2 : 40 ]"));

    // "Update" replaces the whole entry, also a special one.
    editor.Press("btn_frames_stopframe");
    // The order matters. Clicking the stop entry sets the selector to 0, so the image has to be
    // chosen after the click. The click also loads white, alpha 255 and black, which is why the
    // updated entry equals Plain(1, 7).
    editor.Select(2);
    editor.SetImage(1);
    editor.SetDelay(QStringLiteral("7"));
    editor.Press("btn_frames_updateframe");
    QCOMPARE(editor.form.GetFrames(),
             (std::vector<SFrame>{Plain(0, 100), Plain(2, 40), Plain(1, 7)}));
    QCOMPARE(editor.List()->currentRow(), 2);

    editor.Select(0);
    editor.Press("btn_frames_removeframe");
    QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(2, 40), Plain(1, 7)}));
    // The entry that took the removed one's place is selected.
    QCOMPARE(editor.List()->currentRow(), 0);
    QCOMPARE(editor.Lines(),
             (QStringList{QStringLiteral("0-  [ 2 : 40 ]"), QStringLiteral("1-  [ 1 : 7 ]")}));

    // Nothing reaches the object before "Save / Close".
    QCOMPARE(editor.animation->GetFrames(), std::vector<SFrame>{Plain(0, 100)});
    // Up to here the object still has the single entry it started with. Saving copies the working
    // list over it as a whole.
    editor.Press("btn_save");
    QCOMPARE(editor.animation->GetFrames(), (std::vector<SFrame>{Plain(2, 40), Plain(1, 7)}));
}

void TestEditFormFrames::moveUpAndDown() {
    SFramesEditor editor(3, {Plain(0, 1), Plain(1, 2), Jump(1), Plain(2, 3)});
    // The selection moves with the entry, so repeated presses carry the same one along. The jump
    // goes from row 2 to 1 and 0, then down three times to row 3, while the others keep their
    // order among themselves. Its target stays 1 although a different entry now stands at that
    // position.
    editor.Select(2);
    editor.Press("btn_frames_moveup");
    // Jump targets stay list positions.
    QCOMPARE(editor.form.GetFrames(),
             (std::vector<SFrame>{Plain(0, 1), Jump(1), Plain(1, 2), Plain(2, 3)}));
    QCOMPARE(editor.List()->currentRow(), 1);
    editor.Press("btn_frames_moveup");
    QCOMPARE(editor.List()->currentRow(), 0);
    editor.Press("btn_frames_movedown");
    editor.Press("btn_frames_movedown");
    editor.Press("btn_frames_movedown");
    QCOMPARE(editor.form.GetFrames(),
             (std::vector<SFrame>{Plain(0, 1), Plain(1, 2), Plain(2, 3), Jump(1)}));
    QCOMPARE(editor.List()->currentRow(), 3);
    QCOMPARE(editor.Lines().last(), QStringLiteral("3-  [ Jump : 1 ]"));
}

void TestEditFormFrames::moveAtTheEndsDoesNothing() {
    const std::vector<SFrame> frames{Plain(0, 1), Plain(1, 2)};
    SFramesEditor editor(2, frames);
    // At the first and the last row a move is ignored without a message, unlike a move with
    // nothing selected, which brings up a message box.
    editor.Select(0);
    editor.Press("btn_frames_moveup");
    QCOMPARE(editor.form.GetFrames(), frames);
    QCOMPARE(editor.List()->currentRow(), 0);
    editor.Select(1);
    editor.Press("btn_frames_movedown");
    QCOMPARE(editor.form.GetFrames(), frames);
    QCOMPARE(editor.List()->currentRow(), 1);
    QVERIFY(editor.messages.messages.empty());
}

void TestEditFormFrames::specialEntries() {
    SFramesEditor editor(2, {Plain(0, 100)});
    // Nothing is selected at the first press, so special entries need no selection. Each goes to
    // the end of the list and becomes the current row, hence 1 and then 2.
    editor.Press("btn_frames_stopframe");
    QCOMPARE(editor.List()->currentRow(), 1);
    editor.Press("btn_frames_breakframe");
    QCOMPARE(editor.List()->currentRow(), 2);
    QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(0, 100), kStop, kBreak}));
}

void TestEditFormFrames::startoverNeedsAPositionAfterTheFirst() {
    SFramesEditor editor(3, {Plain(0, 100), Plain(1, 100), Plain(2, 100)});
    // A jump to row 0 is not made: the press changes nothing and shows no message. From row 1 the
    // entry is appended at the end, as row 3, with the selected row as its target.
    editor.Select(0);
    editor.Press("btn_frames_startoverframe");
    QCOMPARE(editor.form.GetFrames().size(), size_t{3});
    QVERIFY(editor.messages.messages.empty());
    editor.Select(1);
    editor.Press("btn_frames_startoverframe");
    QCOMPARE(editor.form.GetFrames().back(), Jump(1));
    QCOMPARE(editor.Lines().last(), QStringLiteral("3-  [ Jump : 1 ]"));
    QCOMPARE(editor.List()->currentRow(), 3);
}

void TestEditFormFrames::removeAllLeavesOneDefaultEntry() {
    SFramesEditor editor(3, {Plain(2, 5), kStop, Plain(1, 9)});
    editor.Select(1);
    // Removing everything leaves the default entry and no selection, whatever was selected before.
    // Doing it again with nothing selected gives the same result, so the button needs no
    // selection.
    editor.Press("btn_frames_removeall");
    QCOMPARE(editor.form.GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
    QCOMPARE(editor.List()->currentRow(), -1);
    editor.Press("btn_frames_removeall");
    QCOMPARE(editor.form.GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});

    // "Remove frame" on the only entry empties the list.
    editor.Select(0);
    editor.Press("btn_frames_removeframe");
    QVERIFY(editor.form.GetFrames().empty());
    QCOMPARE(editor.List()->count(), 0);
}

void TestEditFormFrames::operationsNeedASelection_data() {
    QTest::addColumn<QString>("button");
    // The buttons for adding, for stop and break entries and for removing everything are not
    // listed, because they work without a selection.
    for (const char* name :
         {"btn_frames_updateframe", "btn_frames_removeframe", "btn_frames_moveup",
          "btn_frames_movedown", "btn_frames_startoverframe", "btn_frames_diffuse",
          "btn_frames_specular"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestEditFormFrames::operationsNeedASelection() {
    QFETCH(QString, button);
    const std::vector<SFrame> frames{Plain(0, 1), Plain(1, 2)};
    SFramesEditor editor(2, frames);
    bool chooserAsked = false;
    // The chooser would answer red. Since it must not be asked at all, the colour buttons have to
    // check the selection before they ask for a colour, and both colours keep their starting
    // values.
    editor.form.SetColorChooser([&](const QColor&) {
        chooserAsked = true;
        return std::optional<QColor>(Qt::red);
    });
    QCOMPARE(editor.List()->currentRow(), -1);
    editor.Press(button.toLatin1().constData());
    QCOMPARE(editor.messages.messages.size(), size_t{1});
    QCOMPARE(editor.messages.messages[0].caption, QStringLiteral("Message"));
    QCOMPARE(editor.messages.messages[0].text, QStringLiteral("You must have a frame selected"));
    QVERIFY(editor.messages.messages[0].icon == Forms::EMessageIcon::Information);
    QVERIFY(editor.messages.messages[0].buttons == Forms::EMessageButtons::Ok);
    QCOMPARE(editor.form.GetFrames(), frames);
    QVERIFY(!chooserAsked);
    QCOMPARE(editor.form.GetDiffuseColor(), 0xFFFFFFu);
    QCOMPARE(editor.form.GetSpecularColor(), 0u);
}

void TestEditFormFrames::clickingLoadsTheEntryIntoTheControls() {
    // The entry stores alpha, red, green and blue from the high byte down, while the form's
    // colours have red in the low byte. So 0x40332211 gives alpha 0x40 = 64 and the colour
    // 0x112233, and 0x00665544 gives 0x445566.
    SFramesEditor editor(4, {{3, 10, 0x40332211, 0x00665544}, kStop, {9, 10, 0xFFFFFFFF, 0}});
    editor.SetDelay(QStringLiteral("555"));
    editor.Select(0);
    QCOMPARE(editor.Selector(), 3);
    QCOMPARE(Child<QLabel>(editor.form, "static_frames_frame")->text(), QStringLiteral("3"));
    QCOMPARE(editor.form.GetDiffuseColor(), 0x112233u);
    QCOMPARE(editor.form.GetSpecularColor(), 0x445566u);
    QCOMPARE(Child<QSlider>(editor.form, "tb_frames_alpha")->value(), 0x40);
    QCOMPARE(Child<QLabel>(editor.form, "l_frames_alpha")->text(), QStringLiteral("64"));
    // The swatches show the colours inside a black border.
    const QImage& swatch = Child<CPictureView>(editor.form, "i_frames_diffuse")->GetBitmap();
    QCOMPARE(swatch.size(), QSize(255, 15));
    QCOMPARE(swatch.pixel(10, 7) & 0xFFFFFF, QRgb(0x332211));
    QCOMPARE(swatch.pixel(0, 7) & 0xFFFFFF, QRgb(0));
    QCOMPARE(swatch.pixel(254, 14) & 0xFFFFFF, QRgb(0));
    // The delay field keeps what was typed.
    QCOMPARE(Child<QLineEdit>(editor.form, "e_frames_delay")->text(), QStringLiteral("555"));

    // A stop entry: selector 0, white diffuse at alpha 255, black specular.
    editor.Select(1);
    QCOMPARE(editor.Selector(), 0);
    QCOMPARE(editor.form.GetDiffuseColor(), 0xFFFFFFu);
    QCOMPARE(Child<QSlider>(editor.form, "tb_frames_alpha")->value(), 255);
    QCOMPARE(editor.form.GetSpecularColor(), 0u);
    // An image beyond the selector's range is kept within it.
    editor.Select(2);
    // Four images give the selector the range 0 to 3, so the entry's image 9 is shown as 3.
    QCOMPARE(editor.Selector(), 3);
}

void TestEditFormFrames::colourPacking() {
    SFramesEditor editor(2, {Plain(0, 100)});
    std::vector<QColor> offered;
    // The answers are used up in order, one for each time the chooser is asked. There have to be
    // as many as there are presses of a colour button below, because front() must not be called on
    // an empty vector.
    std::vector<QColor> answers{QColor(0x12, 0x34, 0x56), QColor(0xAB, 0xCD, 0xEF)};
    editor.form.SetColorChooser([&](const QColor& current) {
        offered.push_back(current);
        QColor answer = answers.front();
        answers.erase(answers.begin());
        return std::optional<QColor>(answer);
    });
    editor.Select(0);
    editor.Press("btn_frames_diffuse");
    editor.Press("btn_frames_specular");
    QCOMPARE(offered.size(), size_t{2});
    // The chooser is offered the current colour, which here comes from the entry just clicked:
    // white for diffuse and black for specular.
    QCOMPARE(offered[0], QColor(Qt::white));
    QCOMPARE(offered[1], QColor(Qt::black));
    // Screen colours keep red in the low byte.
    QCOMPARE(editor.form.GetDiffuseColor(), 0x563412u);
    QCOMPARE(editor.form.GetSpecularColor(), 0xEFCDABu);
    QCOMPARE(Child<CPictureView>(editor.form, "i_frames_specular")->GetBitmap().pixel(5, 5),
             qRgb(0xAB, 0xCD, 0xEF));
    // Choosing a colour changes no entry.
    QCOMPARE(editor.form.GetFrames(), std::vector<SFrame>{Plain(0, 100)});

    // The slider supplies the top byte of the diffuse value only. With 0x80 and the colour 12 34
    // 56 the entry gets 0x80123456, while the specular value keeps 0 in its top byte: 0x00ABCDEF.
    Child<QSlider>(editor.form, "tb_frames_alpha")->setValue(0x80);
    QCOMPARE(Child<QLabel>(editor.form, "l_frames_alpha")->text(), QStringLiteral("128"));
    editor.SetImage(1);
    editor.Press("btn_frames_addframe");
    const SFrame added = editor.form.GetFrames().back();
    QCOMPARE(added.diffuse, 0x80123456u);
    QCOMPARE(added.specular, 0x00ABCDEFu);

    // Reading the entry back gives the same controls.
    editor.Select(0);
    QCOMPARE(editor.form.GetDiffuseColor(), 0xFFFFFFu);
    editor.Select(1);
    QCOMPARE(editor.form.GetDiffuseColor(), 0x563412u);
    QCOMPARE(editor.form.GetSpecularColor(), 0xEFCDABu);
    QCOMPARE(Child<QSlider>(editor.form, "tb_frames_alpha")->value(), 0x80);
}

void TestEditFormFrames::colourChooserCancelKeepsTheColour() {
    SFramesEditor editor(1, {{0, 100, 0xFF0000FF, 0x0000FF00}});
    // An empty optional stands for a cancelled dialog. The entry's colours then remain: blue
    // 0x0000FF reads as 0xFF0000 with red in the low byte, and green is the same in both orders.
    editor.form.SetColorChooser([](const QColor&) { return std::optional<QColor>(); });
    editor.Select(0);
    editor.Press("btn_frames_diffuse");
    editor.Press("btn_frames_specular");
    QCOMPARE(editor.form.GetDiffuseColor(), 0xFF0000u);
    QCOMPARE(editor.form.GetSpecularColor(), 0x00FF00u);
}

void TestEditFormFrames::delayFieldKeepsDigits() {
    SFramesEditor editor(1, {Plain(0, 100)});
    auto* field = Child<QLineEdit>(editor.form, "e_frames_delay");
    field->clear();
    field->setFocus();
    // Typed letters are dropped one by one, leaving "12". Text set from code is filtered as well:
    // "x-3 4.5" loses its sign, space and point and becomes 345, so a negative or fractional delay
    // cannot get into the field.
    QTest::keyClicks(field, QStringLiteral("1a2"));
    QCOMPARE(field->text(), QStringLiteral("12"));
    field->setText(QStringLiteral("x-3 4.5"));
    QCOMPARE(field->text(), QStringLiteral("345"));
    field->setText(QStringLiteral("abc"));
    QCOMPARE(field->text(), QString());
}

void TestEditFormFrames::badDelayChangesNothing_data() {
    QTest::addColumn<QString>("delay");
    QTest::newRow("empty") << QString();
    // 2147483648 is one more than the largest signed 32-bit value. Both long numbers consist of
    // digits and so pass the field's filter, which leaves the rejection to the button.
    QTest::newRow("beyond 32 bits") << QStringLiteral("2147483648");
    QTest::newRow("far beyond") << QStringLiteral("99999999999999999999999");
}

void TestEditFormFrames::badDelayChangesNothing() {
    QFETCH(QString, delay);
    const std::vector<SFrame> frames{Plain(0, 100)};
    SFramesEditor editor(1, frames);
    editor.SetDelay(delay);
    editor.Press("btn_frames_addframe");
    // The click leaves the delay field alone, so "Update" meets the same bad text as "Add" did.
    // Each press gives one message, two in all, and the message quotes the text, with empty quotes
    // for an empty field.
    editor.Select(0);
    editor.Press("btn_frames_updateframe");
    QCOMPARE(editor.form.GetFrames(), frames);
    QCOMPARE(editor.messages.messages.size(), size_t{2});
    QCOMPARE(editor.messages.messages[0].caption, QStringLiteral("Error"));
    QVERIFY(editor.messages.messages[0].text.contains(QStringLiteral("not a valid delay")));
    QVERIFY(editor.messages.messages[0].text.contains(QStringLiteral("'") + delay +
                                                      QStringLiteral("'")));

    // The largest value that fits is still accepted, which fixes the limit exactly.
    editor.SetDelay(QStringLiteral("2147483647"));
    editor.Press("btn_frames_addframe");
    QCOMPARE(editor.form.GetFrames().back().delay, 2147483647);
}

void TestEditFormFrames::enterInTheDelayFieldUpdates() {
    SFramesEditor editor(2, {Plain(0, 100), Plain(1, 100)});
    // Focus and key handling depend on an active window, so the test waits for that before it
    // types.
    QApplication::setActiveWindow(&editor.form);
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.Select(1);
    auto* field = Child<QLineEdit>(editor.form, "e_frames_delay");
    field->setFocus();
    // The field holds "100" from the set-up. Selecting it makes the typed digits replace the old
    // text instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("345"));
    QTest::keyClick(field, Qt::Key_Return);
    // The click loaded image 1 into the selector.
    QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(0, 100), Plain(1, 345)}));
    // Return acts as "Update" and hands the focus to that button. The form must stay open, so the
    // key may not reach a button that closes it.
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget*>(Child<QPushButton>(editor.form, "btn_frames_updateframe")));
    QVERIFY(editor.form.isVisible());
}

void TestEditFormFrames::keyboardEntry_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("added"); // -1: nothing
    // The test has 12 images, so 11 is the last one. A digit stands for itself, SHIFT adds 10 to
    // it, and letters count on from A = 10 with or without SHIFT. SHIFT+2 and C both mean image
    // 12, which does not exist.
    QTest::newRow("5") << int(Qt::Key_5) << 0 << 5;
    QTest::newRow("0") << int(Qt::Key_0) << 0 << 0;
    QTest::newRow("SHIFT+1") << int(Qt::Key_1) << int(Qt::ShiftModifier) << 11;
    // A keyboard may report the shifted digit as its character instead of as the digit key, so
    // both forms have to give image 11.
    QTest::newRow("SHIFT+! (the shifted 1)") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 11;
    QTest::newRow("SHIFT+0") << int(Qt::Key_0) << int(Qt::ShiftModifier) << 10;
    QTest::newRow("SHIFT+2 is above the last image")
        << int(Qt::Key_2) << int(Qt::ShiftModifier) << -1;
    QTest::newRow("A") << int(Qt::Key_A) << 0 << 10;
    QTest::newRow("b") << int(Qt::Key_B) << 0 << 11;
    QTest::newRow("SHIFT+B") << int(Qt::Key_B) << int(Qt::ShiftModifier) << 11;
    QTest::newRow("C is above the last image") << int(Qt::Key_C) << 0 << -1;
    QTest::newRow("space") << int(Qt::Key_Space) << 0 << -1;
    QTest::newRow("arrow") << int(Qt::Key_Down) << 0 << -1;
}

void TestEditFormFrames::keyboardEntry() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, added);
    SFramesEditor editor(12, {Plain(0, 100)});
    QApplication::setActiveWindow(&editor.form);
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    editor.SetDelay(QStringLiteral("60"));
    // The focus is on the slider, not on the list, to show that a digit or letter pressed in
    // another control of the page still adds a frame. Space and the arrow key add none.
    QWidget* focused = Child<QSlider>(editor.form, "tb_frames_alpha");
    focused->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(focused));
    QTest::keyClick(focused, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    if (added < 0) {
        QCOMPARE(editor.form.GetFrames(), std::vector<SFrame>{Plain(0, 100)});
    } else {
        // The new entry takes its delay from the field, here 60, and the selector and the current
        // row follow it.
        QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(0, 100), Plain(added, 60)}));
        QCOMPARE(editor.Selector(), added);
        QCOMPARE(editor.List()->currentRow(), 1);
    }
}

void TestEditFormFrames::keyboardEntryOnlyOnTheFramesPage() {
    SFramesEditor editor(12, {Plain(0, 100)});
    QApplication::setActiveWindow(&editor.form);
    QVERIFY(QTest::qWaitForWindowActive(&editor.form));
    // Typing into the delay field adds nothing.
    auto* field = Child<QLineEdit>(editor.form, "e_frames_delay");
    field->setFocus();
    // With 12 images, image 4 exists, so a missing entry is due to where the key was pressed and
    // not to its number. The field simply takes the digit: "100" becomes "1004".
    QTest::keyClick(field, Qt::Key_4);
    QCOMPARE(field->text(), QStringLiteral("1004"));
    // Nor on another page.
    Child<QTabWidget>(editor.form, "PageControl")->setCurrentIndex(2);
    QWidget* box = Child<QWidget>(editor.form, "cb_attackanimation");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_4);
    QCOMPARE(editor.form.GetFrames().size(), size_t{1});
    // On the frame list the key adds a frame.
    Child<QTabWidget>(editor.form, "PageControl")->setCurrentIndex(1);
    // The same kind of key works again once the "Frames" page is back in front and the list has
    // the focus, so leaving the page does not switch the keys off for good.
    editor.List()->setFocus();
    QTest::keyClick(editor.List(), Qt::Key_3);
    QCOMPARE(editor.form.GetFrames().size(), size_t{2});
    QCOMPARE(editor.form.GetFrames().back().image, 3);
}

void TestEditFormFrames::framesPageResetsTheSelector() {
    SFramesEditor editor(5, {Plain(0, 100), Plain(1, 100)});
    editor.Select(1);
    // The selector is set to 4 while the selected entry has image 1, so the 0 found after coming
    // back can be neither a leftover nor the entry's image.
    editor.SetImage(4);
    Child<QTabWidget>(editor.form, "PageControl")->setCurrentIndex(0);
    Child<QTabWidget>(editor.form, "PageControl")->setCurrentIndex(1);
    QCOMPARE(editor.Selector(), 0);
    QCOMPARE(editor.List()->currentRow(), -1);
    // The selector has no wrap-around and ends at the last image.
    auto* selector = Child<QSpinBox>(editor.form, "ud_frames_frame");
    QCOMPARE(selector->maximum(), 4);
    QVERIFY(!selector->wrapping());
}

void TestEditFormFrames::saveAndPasteSetup() {
    SFramesEditor editor(3, {Plain(1, 10), kStop});
    editor.Press("btn_savesetup");
    // The working list is changed in two ways after saving, which shows that the setup is a copy
    // of its own. Pasting replaces the whole list, including the break entry, and leaves nothing
    // selected.
    editor.Press("btn_frames_removeall");
    editor.Press("btn_frames_breakframe");
    QCOMPARE(editor.form.GetSavedSetup(), (std::vector<SFrame>{Plain(1, 10), kStop}));
    editor.Press("btn_pastesetup");
    QCOMPARE(editor.form.GetFrames(), (std::vector<SFrame>{Plain(1, 10), kStop}));
    QCOMPARE(editor.List()->currentRow(), -1);
    QCOMPARE(editor.Lines(),
             (QStringList{QStringLiteral("0-  [ 1 : 10 ]"), QStringLiteral("1-  [ !Stop! ]")}));
}

void TestEditFormFrames::pasteSetupIntoFromTheMainWindow() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 3);
    animation->SetFrames({Plain(2, 5), Plain(1, 5)});
    GfxBrin::CSprite* sprite = AddSprite(*library, 2, MakeImage(0, 0, 0, 2, 2, 0, 0));
    auto cell = std::make_unique<GfxBrin::CCellAnimation>();
    GfxBrin::CAnimation* cellAnimation = cell.get();
    library->AddObject(std::move(cell));

    // Before the editor was ever opened: the single default entry.
    TEditForm form;
    // This writes straight into the given animation, without the form's working list and without
    // saving. Its two entries are replaced by the one default entry, because no setup exists yet.
    form.PasteSetupInto(animation);
    QCOMPARE(animation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
    // A sprite has no frame list and null is no object. Neither call may crash or paste anything,
    // so the test just has to get past them.
    form.PasteSetupInto(sprite);
    form.PasteSetupInto(nullptr);

    // The working list starts as the default entry pasted above and gets a stop entry. Cancelling
    // drops that list but keeps the saved setup, so the cell animation receives two entries while
    // the edited animation still has one.
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    Child<QPushButton>(form, "btn_frames_stopframe")->click();
    Child<QPushButton>(form, "btn_savesetup")->click();
    Child<QPushButton>(form, "btn_cancel")->click();
    // Any animation takes it, also one of another class; the window is closed meanwhile.
    form.PasteSetupInto(cellAnimation);
    QCOMPARE(cellAnimation->GetFrames(), (std::vector<SFrame>{GfxBrin::kDefaultFrame, kStop}));
    QCOMPARE(animation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});

    // A setup saved from an emptied list pastes as the default entry.
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    Child<QPushButton>(form, "btn_frames_removeall")->click();
    // This form is never shown by the test, so the row is selected directly and not by a mouse
    // click. "Remove all" has left one entry, and removing that one empties the list.
    Child<QListWidget>(form, "lb_framelist")->setCurrentRow(0);
    Child<QPushButton>(form, "btn_frames_removeframe")->click();
    Child<QPushButton>(form, "btn_savesetup")->click();
    QVERIFY(form.GetSavedSetup().empty());
    form.PasteSetupInto(cellAnimation);
    QCOMPARE(cellAnimation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
}

void TestEditFormFrames::infoButtonShowsTheHelpWindow() {
    SFramesEditor editor(1, {Plain(0, 100)});
    QWidget* shown = nullptr;
    // The callback has to be registered first, because the press below does not return while the
    // help window is open. Return closes the window, and the form keeps it afterwards, so the
    // pointer can still be compared.
    OnNextModal([&](QWidget* modal) {
        shown = modal;
        QTest::keyClick(modal, Qt::Key_Return);
    });
    editor.Press("btn_frames_info");
    QCOMPARE(shown, static_cast<QWidget*>(editor.form.GetFrameInfoForm()));
    QVERIFY(!shown->isVisible());
}

void TestEditFormFrames::previewPlaysTheWorkingCopies() {
    SFramesEditor editor(2, {Plain(0, 100)});
    // The constructor has already set the form up with the unpainted texture. It is therefore set
    // up once more after the texels are written, and the page is chosen again.
    FillTexels(*editor.library->GetTexture(0), 8, 0, 8, 8, 0xFF0F); // image 1
    editor.form.SetupForObject(editor.library.get(), editor.animation, ELibraryKind::Interface);
    Child<QTabWidget>(editor.form, "PageControl")->setCurrentIndex(1);
    editor.SetImage(1);
    editor.SetDelay(QStringLiteral("30"));
    editor.Press("btn_frames_addframe");
    // The image is picked in the list of the animation controls, since that choice decides which
    // origin the button moves. The change is not saved, so the preview has to use the form's
    // working origin.
    Child<QListWidget>(editor.form, "lb_animctrls_frame")->setCurrentRow(1);
    Child<QPushButton>(editor.form, "btn_originleft")->click(); // image 1: origin (0, 2)

    // A failed QCOMPARE inside the callback returns from the callback alone. The flag, set after
    // the last check there, tells the test that the window came up and that the checks were
    // passed.
    bool checked = false;
    OnNextModal([&](QWidget* modal) {
        TAnimPreviewForm* preview = editor.form.GetPreviewForm();
        QCOMPARE(modal, static_cast<QWidget*>(preview));
        QCOMPARE(preview->GetTimer()->interval(), 100);
        QVERIFY(preview->GetTimer()->isActive());
        // The steps are made by hand so that the test need not wait for the timer. The first entry
        // runs for 100, and at the second step the interval becomes 30, the delay of the added
        // entry.
        preview->TimerTimer(); // image 0 again
        preview->TimerTimer(); // image 1, drawn with its working origin at the centre
        QCOMPARE(preview->GetTimer()->interval(), 30);
        // The centre is (256, 256) and the working origin is (0, 2), so image 1 starts at x = 256
        // and y = 256 - 2 = 254. Row 253 lies just above it and is still white.
        QCOMPARE(preview->GetPicture().pixel(256, 254) & 0xFFFFFF, QRgb(0xF000F0));
        QCOMPARE(preview->GetPicture().pixel(256, 253) & 0xFFFFFF, QRgb(0xFFFFFF));
        checked = true;
        // Closing the preview lets the press below return. It also has to stop the timer, which is
        // checked at the end, as the preview form itself lives on.
        preview->close();
    });
    editor.Press("btn_animctrls_preview");
    QVERIFY(checked);
    QVERIFY(!editor.form.GetPreviewForm()->GetTimer()->isActive());
}

QTEST_MAIN(TestEditFormFrames)
#include "tst_EditFormFrames.moc"
