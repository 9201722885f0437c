/*
 * Drives the object editor's form through its child widgets and checks how an image's origin is
 * drawn, changed and saved. A fixture puts one solid-coloured 4 x 4 image in a library and opens
 * the form on it; the tests then switch pages, click buttons or the picture, and read back single
 * pixels, labels and the form's working origins. The picture is drawn so that its origin falls on
 * a 16-pixel grid crossing, so expected pixels are worked out from the origin modulo 16. Edits
 * live in the form until "btn_save" is clicked. The order of page changes matters, because each
 * one clears the marking check box.
 */
#include "CPictureView.h"
#include "EditUnit.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "editor/LibraryConstants.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace EditorFixture;
using Basic::CPoint;
using EditorBrin::ELibraryKind;

namespace {

// Plain 24-bit colours without an alpha byte; they match pixels only after ViewPixel has masked
// the alpha off.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kSilver = 0xC0C0C0;
constexpr QRgb kFuchsia = 0xFF00FF;
/// The texel value the test images are filled with, and how it shows (red 0xF0, blue 0xF0).
constexpr uint32_t kImageTexel = 0xFF0F;
// Differs from the background, grid and marker colours above, so a pixel of this value can only be
// the picture.
constexpr QRgb kImageColor = 0xF000F0;

// QRgb keeps alpha in its top byte; without the mask an opaque white would read 0xFFFFFFFF and
// never equal kWhite.
QRgb ViewPixel(const TEditForm& form, int x, int y) {
    return Child<CPictureView>(form, "i_gfx")->GetBitmap().pixel(x, y) & 0xFFFFFF;
}

// QPushButton::click() needs neither focus nor a visible window, so this also works in tests that
// never show the form. A disabled button would ignore it.
void Click(const TEditForm& form, const char* button) {
    Child<QPushButton>(form, button)->click();
}

// Page 0 is the one that draws the origin marker over the picture; tests go to page 2 when they
// need picture pixels without it.
void ShowPage(const TEditForm& form, int page) {
    Child<QTabWidget>(form, "PageControl")->setCurrentIndex(page);
}

/// Clicks the image view at point with the marking check box on.
void Mark(const TEditForm& form, QPoint point, Qt::KeyboardModifiers modifiers = {}) {
    // The page has to be changed before the box is checked: a page change clears the box, and the
    // click would then mark nothing.
    ShowPage(form, 0);
    Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
    QTest::mouseClick(Child<CPictureView>(form, "i_gfx"), Qt::LeftButton, modifiers, point);
}

// Reads what the user sees, not the form's working data. toInt() gives 0 for text that is not a
// number, so an empty label passes for 0.
CPoint OriginShown(const TEditForm& form) {
    return {Child<QLabel>(form, "l_originx_gfx")->text().toInt(),
            Child<QLabel>(form, "l_originy_gfx")->text().toInt()};
}

/// An editor on an object of the given class with one 4 x 4 image at origin.
struct SOneImage {
    // Declared before the form so that it is destroyed after it; the form is set up with raw
    // pointers into this library.
    std::unique_ptr<EditorBrin::CGfxBuilder> library = MakeLibrary();
    TEditForm form;

    SOneImage(GfxBrin::EGfxType type, CPoint origin) {
        // Fills exactly the texture area the image below refers to, and does so before the form is
        // set up and draws it.
        FillTexels(*library->GetTexture(0), 0, 0, 4, 4, kImageTexel);
        auto object = GfxBrin::CreateGfxObject(type);
        auto image = MakeImage(0, 0, 0, 4, 4, origin.x, origin.y);
        // The class of object decides where the image goes: an animation needs an empty slot
        // first, a sprite takes the image directly. The casts rely on CreateGfxObject returning
        // the class that belongs to type.
        if (GfxBrin::IsAnimationType(type)) {
            auto* animation = static_cast<GfxBrin::CAnimation*>(object.get());
            animation->AddEmptyImages(1);
            animation->SetImageAt(0, std::move(image));
        } else {
            static_cast<GfxBrin::CSprite*>(object.get())->SetImage(std::move(image));
        }
        // The raw pointer is taken before the move, since object is null afterwards. The library
        // owns the object from then on and keeps it alive for the form.
        GfxBrin::AGfxObject* edited = object.get();
        library->AddObject(std::move(object));
        form.show();
        form.SetupForObject(library.get(), edited, ELibraryKind::Interface);
    }
};

} // namespace

// Lets CPoint travel through addColumn and QFETCH. It has to stand at global scope and ahead of
// the first use as a test column.
Q_DECLARE_METATYPE(CPoint)

class TestEditFormOrigins : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds tests through the private slots and pairs them by name: a slot ending in _data
    // fills the table, and the slot without the suffix runs once for each row.
    void pictureLandsOnTheGrid_data();
    void pictureLandsOnTheGrid();
    void markerAndHatchedBox();
    void gridAndDrawGridOption();
    void mouseMarking_data();
    void mouseMarking();
    void markingNeedsTheCheckBoxButAlwaysRedraws();
    void checkBoxClearsOnTabChange();
    void originButtons_data();
    void originButtons();
    void sameDifferenceForAll();
    void sameDifferenceOutlivesTheEditing();
    void imageListPicksTheCurrentImage();
};

// The offset is the smallest non-negative shift that brings the origin to a multiple of 16. For 37
// it is 11 (48), for 5 also 11 (16), for -3 it is 3 (0) and for -20 it is 4 (-16).
void TestEditFormOrigins::pictureLandsOnTheGrid_data() {
    QTest::addColumn<CPoint>("origin");
    QTest::addColumn<CPoint>("offset");
    QTest::newRow("origin 0,0") << CPoint(0, 0) << CPoint(0, 0);
    QTest::newRow("origin 37,5") << CPoint(37, 5) << CPoint(11, 11);
    QTest::newRow("origin -3,-20") << CPoint(-3, -20) << CPoint(3, 4);
    QTest::newRow("origin 16,-16") << CPoint(16, -16) << CPoint(0, 0);
    QTest::newRow("origin -1,1") << CPoint(-1, 1) << CPoint(1, 15);
}

void TestEditFormOrigins::pictureLandsOnTheGrid() {
    QFETCH(CPoint, origin);
    QFETCH(CPoint, offset);
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, origin);
    // The "Interface Flags" page is active after set-up: no marker covers the picture.
    QCOMPARE(ViewPixel(editor.form, offset.x, offset.y), kImageColor);
    // The picture covers offset to offset + 3 on both axes, so +3 is its last pixel and +4 the
    // first one outside.
    QCOMPARE(ViewPixel(editor.form, offset.x + 3, offset.y + 3), kImageColor);
    QVERIFY(ViewPixel(editor.form, offset.x + 4, offset.y + 3) != kImageColor);
    QVERIFY(ViewPixel(editor.form, offset.x + 3, offset.y + 4) != kImageColor);
    // With offset 0 the left neighbour would be x = -1, outside the bitmap.
    if (offset.x > 0) {
        QVERIFY(ViewPixel(editor.form, offset.x - 1, offset.y + 1) != kImageColor);
    }
    QCOMPARE(OriginShown(editor.form), origin);
}

void TestEditFormOrigins::markerAndHatchedBox() {
    // Origin (37, 5): drawing offset (11, 11), the marker's centre at (48, 16).
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, CPoint(37, 5));
    const TEditForm& form = editor.form;
    QCOMPARE(ViewPixel(form, 48, 16), kSilver); // a grid crossing: no marker off "Origin"
    ShowPage(form, 0);
    const int cx = 48;
    const int cy = 16;
    // The cross: 5 pixels to the left and above, its end points left out.
    QCOMPARE(ViewPixel(form, cx - 5, cy), kFuchsia);
    QCOMPARE(ViewPixel(form, cx - 6, cy), kSilver); // the grid line y = 16 below it
    QCOMPARE(ViewPixel(form, cx, cy - 5), kFuchsia);
    QCOMPARE(ViewPixel(form, cx, cy - 6), kSilver); // grid line x = 48
    // The box: 33 x 17 pixels with the origin as its top-left pixel.
    for (const QPoint corner :
         {QPoint(cx, cy), QPoint(cx + 32, cy), QPoint(cx, cy + 16), QPoint(cx + 32, cy + 16)}) {
        QCOMPARE(ViewPixel(form, corner.x(), corner.y()), kFuchsia);
    }
    // Just past the right and bottom edges. Neither (81, 24) nor (68, 33) has a coordinate
    // divisible by 16, so no grid line hides the background.
    QCOMPARE(ViewPixel(form, cx + 33, cy + 8), kWhite);
    QCOMPARE(ViewPixel(form, cx + 20, cy + 17), kWhite);
    // Hatched inside: some pixels of the inner area are drawn, most are not.
    int drawn = 0;
    // Counts only the area within the frame, 31 x 15 = 465 pixels. The limits accept 21 to 231
    // drawn ones, which rules out both an empty and a solid box without fixing the exact pattern.
    for (int y = cy + 1; y < cy + 16; ++y) {
        for (int x = cx + 1; x < cx + 32; ++x) {
            drawn += ViewPixel(form, x, y) == kFuchsia ? 1 : 0;
        }
    }
    QVERIFY2(drawn > 20 && drawn < 31 * 15 / 2, qPrintable(QString::number(drawn)));

    // Origin (-3, -20): the marker's centre is at (0, -16), above the view; the box shows
    // its lower part.
    SOneImage above(GfxBrin::GFX_INTERFACESPRITE, CPoint(-3, -20));
    ShowPage(above.form, 0);
    // The box spans y from -16 to 0, so row 0 of the view is its bottom edge, running from x = 0
    // to x = 32. Right of it the grid line y = 0 shows again, and row 1 is already background.
    QCOMPARE(ViewPixel(above.form, 0, 0), kFuchsia);
    QCOMPARE(ViewPixel(above.form, 32, 0), kFuchsia);
    QCOMPARE(ViewPixel(above.form, 33, 0), kSilver);
    QCOMPARE(ViewPixel(above.form, 20, 1), kWhite);
    QCOMPARE(ViewPixel(above.form, 3, 4), kImageColor);
}

void TestEditFormOrigins::gridAndDrawGridOption() {
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, CPoint(0, 0));
    const TEditForm& form = editor.form;
    // The page open after set-up draws no marker, and the picture stays within the top rows, so
    // these points show only grid or background.
    QCOMPARE(ViewPixel(form, 16, 100), kSilver);
    QCOMPARE(ViewPixel(form, 240, 254), kSilver);
    QCOMPARE(ViewPixel(form, 240, 255), kWhite); // end point left out
    QCOMPARE(ViewPixel(form, 17, 100), kWhite);
    QCOMPARE(ViewPixel(form, 100, 32), kSilver);

    auto* drawGrid = Child<QAction>(form, "mi_options_drawgrid");
    drawGrid->trigger();
    QVERIFY(!drawGrid->isChecked());
    QCOMPARE(ViewPixel(form, 16, 100), kSilver); // gone only at the next redraw
    // Any origin button redraws the view. The origin becomes (1, 0) and the picture moves to x =
    // 15 to 18 in rows 0 to 3, well away from the tested pixel.
    Click(form, "btn_originright");
    QCOMPARE(ViewPixel(form, 16, 100), kWhite);
    drawGrid->trigger();
    QVERIFY(drawGrid->isChecked());
    Click(form, "btn_originleft");
    QCOMPARE(ViewPixel(form, 16, 100), kSilver);
}

void TestEditFormOrigins::mouseMarking_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<CPoint>("origin");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<CPoint>("newOrigin");
    QTest::addColumn<CPoint>("difference");
    // The enum values are kept as int to fit the table's columns; mouseMarking converts them back.
    const int sprite = GfxBrin::GFX_INTERFACESPRITE;
    const int cell = GfxBrin::GFX_CELLSPRITE;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // (0, 1) is the difference each case starts with.
    QTest::newRow("plain click takes the view point")
        << sprite << CPoint(10, 10) << 0 << QPoint(30, 40) << CPoint(30, 40) << CPoint(20, 30);
    // Cell types subtract the drawing offset from the click: origin 10 is drawn with offset 6, so
    // (30, 40) becomes (24, 34), and the difference is that minus (10, 10).
    QTest::newRow("cell sprite takes the image pixel")
        << cell << CPoint(10, 10) << 0 << QPoint(30, 40) << CPoint(24, 34) << CPoint(14, 24);
    QTest::newRow("cell animation too") << int(GfxBrin::GFX_CELLANIMATION) << CPoint(10, 10) << 0
                                        << QPoint(30, 40) << CPoint(24, 34) << CPoint(14, 24);
    QTest::newRow("SHIFT right of the origin")
        << sprite << CPoint(10, 10) << shift << QPoint(200, 3) << CPoint(11, 10) << CPoint(1, 0);
    QTest::newRow("SHIFT left of the origin")
        << sprite << CPoint(10, 10) << shift << QPoint(2, 200) << CPoint(9, 10) << CPoint(-1, 0);
    // Compared with the origin itself: x 12 lies right of origin 10, though left of where it
    // is drawn (offset 6: at 16).
    QTest::newRow("SHIFT ignores the drawing offset")
        << sprite << CPoint(10, 10) << shift << QPoint(12, 0) << CPoint(11, 10) << CPoint(1, 0);
    // A click level with the origin is no move at all, so the difference keeps its starting value
    // (0, 1) and is not reset to (0, 0).
    QTest::newRow("SHIFT on the origin's x changes nothing")
        << sprite << CPoint(10, 10) << shift << QPoint(10, 90) << CPoint(10, 10) << CPoint(0, 1);
    QTest::newRow("CTRL below the origin")
        << sprite << CPoint(10, 10) << ctrl << QPoint(0, 50) << CPoint(10, 11) << CPoint(0, 1);
    QTest::newRow("CTRL above the origin")
        << sprite << CPoint(10, 10) << ctrl << QPoint(90, 1) << CPoint(10, 9) << CPoint(0, -1);
    QTest::newRow("CTRL on the origin's y changes nothing")
        << sprite << CPoint(10, 10) << ctrl << QPoint(0, 10) << CPoint(10, 10) << CPoint(0, 1);
    // The click lies left of and below the origin. SHIFT alone steps x to 9; CTRL would have
    // stepped y to 11.
    QTest::newRow("SHIFT wins over CTRL") << sprite << CPoint(10, 10) << (shift | ctrl)
                                          << QPoint(0, 50) << CPoint(9, 10) << CPoint(-1, 0);
}

void TestEditFormOrigins::mouseMarking() {
    QFETCH(int, type);
    QFETCH(CPoint, origin);
    QFETCH(int, modifiers);
    QFETCH(QPoint, click);
    QFETCH(CPoint, newOrigin);
    QFETCH(CPoint, difference);
    SOneImage editor(static_cast<GfxBrin::EGfxType>(type), origin);
    const TEditForm& form = editor.form;
    // "Up" then "Down" leaves the origin where it was and the difference at (0, 1).
    Click(form, "btn_originup");
    // The difference holds just the last move, not the sum of moves, which would be (0, 0) here.
    Click(form, "btn_origindown");
    QCOMPARE(form.GetOriginDifference(), CPoint(0, 1));
    Mark(form, click, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(form.GetOriginsX()[0], newOrigin.x);
    QCOMPARE(form.GetOriginsY()[0], newOrigin.y);
    QCOMPARE(form.GetOriginDifference(), difference);
    QCOMPARE(OriginShown(form), newOrigin);
    // The redraw follows the new origin: (30, 40) lands at offset (2, 8).
    ShowPage(form, 2);
    // The outer modulo turns 16 into 0 when the coordinate is already a multiple of 16. Page 2 is
    // shown first so that the marker cannot cover the picture.
    const int offX = (16 - newOrigin.x % 16) % 16;
    const int offY = (16 - newOrigin.y % 16) % 16;
    QCOMPARE(ViewPixel(form, offX, offY), kImageColor);
}

void TestEditFormOrigins::markingNeedsTheCheckBoxButAlwaysRedraws() {
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, CPoint(10, 10));
    const TEditForm& form = editor.form;
    ShowPage(form, 0);
    auto* view = Child<CPictureView>(form, "i_gfx");
    // Switching the grid off does not redraw by itself, so the old grid serves as a probe: it
    // disappears only once something else redraws the view.
    Child<QAction>(form, "mi_options_drawgrid")->trigger();
    QCOMPARE(ViewPixel(form, 16, 100), kSilver);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 40));
    // The box is unchecked, so the click leaves the origin alone, yet it still redraws. Pixel (16,
    // 100) lies clear of the marker, whose box ends at y = 32.
    QCOMPARE(form.GetOriginsX()[0], 10);
    QCOMPARE(ViewPixel(form, 16, 100), kWhite); // redrawn without the grid

    // Checked, but on another page: no change either. Any mouse button marks.
    Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
    ShowPage(form, 2);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(form.GetOriginsX()[0], 10);
    ShowPage(form, 0);
    // The page changes have cleared the box, so it has to be checked again before the right-button
    // click can mark.
    Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
    QTest::mouseClick(view, Qt::RightButton, {}, QPoint(30, 40));
    QCOMPARE(form.GetOriginsX()[0], 30);
}

void TestEditFormOrigins::checkBoxClearsOnTabChange() {
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, CPoint(10, 10));
    auto* box = Child<QCheckBox>(editor.form, "cb_change_origin");
    QCOMPARE(box->text(), QStringLiteral("Change Origin ( !Use causuasly! )"));
    ShowPage(editor.form, 0);
    box->setChecked(true);
    ShowPage(editor.form, 2);
    QVERIFY(!box->isChecked());
    // Set again on page 2 to show that entering page 0 clears the box just as leaving it does.
    box->setChecked(true);
    ShowPage(editor.form, 0);
    QVERIFY(!box->isChecked());
}

void TestEditFormOrigins::originButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<CPoint>("origin");
    QTest::addColumn<CPoint>("difference");
    // All rows start from origin (37, 5), and the difference is the new origin minus the old one;
    // the reset therefore gives (-37, -5).
    QTest::newRow("Up") << QStringLiteral("btn_originup") << CPoint(37, 4) << CPoint(0, -1);
    QTest::newRow("Down") << QStringLiteral("btn_origindown") << CPoint(37, 6) << CPoint(0, 1);
    QTest::newRow("Left") << QStringLiteral("btn_originleft") << CPoint(36, 5) << CPoint(-1, 0);
    QTest::newRow("Right") << QStringLiteral("btn_originright") << CPoint(38, 5) << CPoint(1, 0);
    QTest::newRow("X") << QStringLiteral("btn_resetorigin") << CPoint(0, 0) << CPoint(-37, -5);
}

void TestEditFormOrigins::originButtons() {
    QFETCH(QString, button);
    QFETCH(CPoint, origin);
    QFETCH(CPoint, difference);
    SOneImage editor(GfxBrin::GFX_INTERFACESPRITE, CPoint(37, 5));
    // The buttons work whatever the state of the check box, and redraw.
    Child<QPushButton>(editor.form, button.toLatin1().constData())->click();
    QCOMPARE(OriginShown(editor.form), origin);
    QCOMPARE(editor.form.GetOriginDifference(), difference);
    const int offX = (16 - origin.x % 16) % 16;
    const int offY = (16 - origin.y % 16) % 16;
    QCOMPARE(ViewPixel(editor.form, offX, offY), kImageColor);
    // Saving copies the form's working origin into the library's image, which is read here through
    // the library and not through the form.
    Click(editor.form, "btn_save");
    QCOMPARE(editor.library->GetObjects()[0]->GetImage()->GetOriginX(), origin.x);
    QCOMPARE(editor.library->GetObjects()[0]->GetImage()->GetOriginY(), origin.y);
}

void TestEditFormOrigins::sameDifferenceForAll() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 4); // origins (i, 2 i)
    TEditForm form;
    form.show();
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    // Makes image 1 the current one, at origin (1, 2); the "same all" button later moves the
    // others and leaves this one alone.
    Child<QListWidget>(form, "lb_animctrls_frame")->setCurrentRow(1);
    Click(form, "btn_originright");
    Click(form, "btn_originright");
    // Two steps took image 1 from x 1 to 3, but the remembered difference is only the last step,
    // (1, 0). The others go from 0, 2, 3 to 1, 3, 4, and y stays as it was.
    Click(form, "btn_origin_gfx_sameall");
    QCOMPARE(form.GetOriginsX(), (std::vector<int32_t>{1, 3, 3, 4}));
    QCOMPARE(form.GetOriginsY(), (std::vector<int32_t>{0, 2, 4, 6}));
    Click(form, "btn_origin_gfx_sameall"); // applies the same move again
    QCOMPARE(form.GetOriginsX(), (std::vector<int32_t>{2, 3, 4, 5}));

    // A sprite has no other images to move.
    GfxBrin::CSprite* sprite = AddSprite(*library, 2, MakeImage(0, 0, 0, 4, 4, 7, 7));
    form.SetupForObject(library.get(), sprite, ELibraryKind::Interface);
    // The difference (1, 0) is still remembered from the animation, but the sprite's single image
    // is the current one and so stays at 7.
    Click(form, "btn_origin_gfx_sameall");
    QCOMPARE(form.GetOriginsX(), std::vector<int32_t>{7});
}

void TestEditFormOrigins::sameDifferenceOutlivesTheEditing() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* first = AddAnimationOf(*library, 1, 2);
    GfxBrin::CAnimation* second = AddAnimationOf(*library, 2, 3);
    TEditForm form;
    // The form is never shown here; set-up and button clicks work without a visible window.
    form.SetupForObject(library.get(), first, ELibraryKind::Interface);
    Click(form, "btn_originup");
    Click(form, "btn_cancel");
    form.SetupForObject(library.get(), second, ELibraryKind::Interface);
    QCOMPARE(form.GetOriginDifference(), CPoint(0, -1));
    Click(form, "btn_origin_gfx_sameall");
    // Image 0 is current after set-up and keeps its y of 0. The others start at 2 and 4 and take
    // the remembered -1, giving 1 and 3.
    QCOMPARE(form.GetOriginsY(), (std::vector<int32_t>{0, 1, 3}));
}

void TestEditFormOrigins::imageListPicksTheCurrentImage() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 3);
    // Gives image 2 a width of its own, so the group box title below proves which image is shown.
    animation->GetImageAt(2)->SetWidth(5);
    TEditForm form;
    form.show();
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    auto* list = Child<QListWidget>(form, "lb_animctrls_frame");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QStringLiteral("2"));
    // No row is selected after set-up, although the form already treats image 0 as current.
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(form.GetCurrentImage(), 0);
    // A real click goes to the viewport, because visualItemRect gives viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    QCOMPARE(form.GetCurrentImage(), 2);
    QCOMPARE(OriginShown(form), CPoint(2, 4));
    QCOMPARE(Child<QGroupBox>(form, "gb_gfximage")->title(), QStringLiteral("Gfx Image     5 x 8"));
    Click(form, "btn_origindown");
    Click(form, "btn_save");
    QCOMPARE(animation->GetImageAt(2)->GetOriginY(), 5);
    // Image 0 was current before the click; its unchanged origin shows that the edit went to the
    // picked image alone.
    QCOMPARE(animation->GetImageAt(0)->GetOriginY(), 0);
}

// Supplies main() with the application object the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEditFormOrigins)
#include "tst_EditFormOrigins.moc"
