// Zoom at the pointer and at the centre, sideways scrolling, "Fit" and the pixel under the
// pointer, in the texture view, the editor's image view and the preview.
#include "AnimPreviewUnit.h"
#include "CZoomView.h"
#include "EditUnit.h"
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "gfx/CSprite.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// Checks that changing the zoom factor leaves a chosen bitmap pixel at the same place on the
// screen, and that pointer positions are told in bitmap pixels. SZoomed builds and shows one
// window and finds its controls by object name; the tests then set a factor, scroll, send input
// events and compare PixelAt before and after. The factor has to be set before the scroll bars,
// because their range follows the zoomed size. The enumerators also travel as int in the data
// tables and index the name tables, so their order and those rows must stay in step.
enum EWindow { MAIN_WINDOW, EDITOR, PREVIEW };

/// One of the three windows with a zoomed view, sized so that its view needs scrolling.
struct SZoomed {
    // Just one of these three owners is set, the one for the kind passed to the constructor; the
    // other two stay null.
    std::unique_ptr<GuiTest::CMainWindowHarness> main;
    std::unique_ptr<TEditForm> editor;
    std::unique_ptr<TAnimPreviewForm> preview;
    // These pointers do not own anything. They point into the window held above and are valid only
    // as long as this struct keeps it.
    QWidget* window = nullptr;
    CZoomView* view = nullptr;
    QScrollArea* area = nullptr;
    QSpinBox* zoomBox = nullptr;
    QPushButton* fit = nullptr;

    explicit SZoomed(EWindow kind) {
        // The row is the EWindow value; the columns are the object names of the view, its scroll
        // area, its zoom box and its fit button.
        const char* names[3][4] = {
            {"TextureImage", "sa_texture", "ud_texture_zoom", "btn_texture_fit"},
            {"i_gfx", "sa_gfx", "ud_gfx_zoom", "btn_gfx_fit"},
            {"Image", "sa_preview", "ud_preview_zoom", "btn_preview_fit"}};
        if (kind == MAIN_WINDOW) {
            main = std::make_unique<GuiTest::CMainWindowHarness>();
            window = &main->Form();
        } else if (kind == EDITOR) {
            editor = std::make_unique<TEditForm>();
            window = editor.get();
        } else {
            preview = std::make_unique<TAnimPreviewForm>();
            window = preview.get();
        }
        view = Child<CZoomView>(*window, names[kind][0]);
        area = Child<QScrollArea>(*window, names[kind][1]);
        zoomBox = Child<QSpinBox>(*window, names[kind][2]);
        fit = Child<QPushButton>(*window, names[kind][3]);
        // The layout gives the viewport its real size once the window is shown, and the scroll
        // ranges and PixelAt depend on that size. Activation is only requested here; a test that
        // sends keys has to wait for it.
        window->show();
        window->activateWindow();
    }

    /// The viewport position of a widget position of the view.
    QPoint OnViewport(QPointF onView) const {
        return view->mapTo(area->viewport(), onView).toPoint();
    }
    /// The bitmap pixel shown at a viewport position.
    QPoint PixelAt(QPoint onViewport) const {
        // Mapping to the view adds what is scrolled away, then ToBitmap takes out the factor.
        // Scrolled by 100 at 3x, viewport x 23 is view x 123, which is bitmap column 41.
        return view->ToBitmap(view->mapFrom(area->viewport(), onViewport));
    }
};

// Sends a move with no button held straight to target, in target's own coordinates. Qt passes such
// moves only to widgets with mouse tracking on, so the tests using this also depend on the view
// tracking the mouse. sendEvent returns after the handlers have run, so a label can be read right
// away.
void Move(QWidget* target, QPoint position) {
    QMouseEvent move(QEvent::MouseMove, QPointF(position), target->mapToGlobal(QPointF(position)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// Position is in target's coordinates and delta is the angle delta, where 120 is one notch of a
// usual wheel. The pixel delta is left empty, so a handler has to work from the angle.
void Wheel(QWidget* target, QPointF position, QPoint delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(position, target->mapToGlobal(position), QPoint(), delta, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

// Qt Test runs a slot that has a _data partner once per row. The class holds no members: windows
// are local to a test body or a loop pass, so no zoom or scroll position is carried over in them.
class TestZoomAnchor : public QObject {
    Q_OBJECT

private slots:
    void wheelKeepsThePixelUnderThePointer_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("startZoom");
        QTest::addColumn<int>("notches");
        QTest::addColumn<QPoint>("pointer"); // on the viewport
        for (const int window : {int{MAIN_WINDOW}, int{EDITOR}, int{PREVIEW}}) {
            // Indexed by the enum value, so the order must follow EWindow. The name keeps the row
            // titles of the three windows apart.
            const char* name[] = {"texture view", "editor", "preview"};
            QTest::addRow("%s 2x in by one at the top left", name[window])
                << window << 2 << 1 << QPoint(23, 17);
            QTest::addRow("%s 3x in by three near the middle", name[window])
                << window << 3 << 3 << QPoint(101, 77);
            QTest::addRow("%s 6x out by two", name[window]) << window << 6 << -2 << QPoint(57, 45);
            QTest::addRow("%s 4x in to the end", name[window])
                << window << 4 << 9 << QPoint(120, 90);
        }
    }

    void wheelKeepsThePixelUnderThePointer() {
        QFETCH(int, window);
        QFETCH(int, startZoom);
        QFETCH(int, notches);
        QFETCH(QPoint, pointer);
        SZoomed zoomed(static_cast<EWindow>(window));
        // First the factor, then the scroll position: a scroll bar cuts a value down to its
        // current maximum, which is smaller at a smaller factor.
        zoomed.zoomBox->setValue(startZoom);
        // Away from the scroll bars' ends, so that nothing clamps the scrolled position.
        zoomed.area->horizontalScrollBar()->setValue(zoomed.area->horizontalScrollBar()->maximum() /
                                                     3);
        zoomed.area->verticalScrollBar()->setValue(zoomed.area->verticalScrollBar()->maximum() / 3);
        // Fails early if the picture does not overflow the viewport, since the scroll position
        // could not follow the pointer then.
        QVERIFY(zoomed.area->horizontalScrollBar()->value() > 0);
        QVERIFY(zoomed.area->viewport()->width() > pointer.x());
        QVERIFY(zoomed.area->viewport()->height() > pointer.y());

        const QPoint before = zoomed.PixelAt(pointer);
        // The event goes to the view, whose coordinates include the part scrolled away, so the
        // viewport position is converted first.
        const QPointF onView = zoomed.view->mapFrom(zoomed.area->viewport(), QPointF(pointer));
        Wheel(zoomed.view, onView, QPoint(0, notches * 120), Qt::ControlModifier);
        // One step per notch, held within 1 to 8: 3x with three notches gives 6, 6x with minus two
        // gives 4, and 4x with nine would give 13 and so stops at 8.
        const int expected = std::clamp(startZoom + notches, 1, 8);
        QCOMPARE(zoomed.view->GetZoom(), expected);
        QCOMPARE(zoomed.zoomBox->value(), expected);
        // PixelAt uses the new scroll position, so this holds only if the scroll bars moved along
        // with the factor. With the pointer at 23 and a scroll of 60 at 2x, view x 83 is column
        // 41; at 3x that column covers 123 to 125, so the scroll must become 100 to 102.
        QCOMPARE(zoomed.PixelAt(pointer), before);
    }

    void keysAndBoxKeepTheCentre_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("texture view") << int{MAIN_WINDOW};
        QTest::newRow("editor") << int{EDITOR};
        QTest::newRow("preview") << int{PREVIEW};
    }

    void keysAndBoxKeepTheCentre() {
        QFETCH(int, window);
        SZoomed zoomed(static_cast<EWindow>(window));
        // Shortcuts are matched only in the active window, so the key clicks below would have no
        // effect before this.
        QVERIFY(QTest::qWaitForWindowActive(zoomed.window));
        zoomed.zoomBox->setValue(3);
        zoomed.area->horizontalScrollBar()->setValue(zoomed.area->horizontalScrollBar()->maximum() /
                                                     2);
        zoomed.area->verticalScrollBar()->setValue(zoomed.area->verticalScrollBar()->maximum() / 2);
        const QPoint centre(zoomed.area->viewport()->width() / 2,
                            zoomed.area->viewport()->height() / 2);
        // Taken once at 3x and compared after all later steps, so drift that adds up over 4x, 2x
        // and 5x is found as well.
        const QPoint before = zoomed.PixelAt(centre);
        QTest::keyClick(zoomed.window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(zoomed.view->GetZoom(), 4);
        QCOMPARE(zoomed.PixelAt(centre), before);
        // Two steps, from 4x over 3x to 2x, without a check between them.
        QTest::keyClick(zoomed.window, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(zoomed.window, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(zoomed.view->GetZoom(), 2);
        QCOMPARE(zoomed.PixelAt(centre), before);
        // A jump of three factors through the box, which has to keep the centre just as the single
        // steps of the keys do.
        zoomed.zoomBox->setValue(5);
        QCOMPARE(zoomed.PixelAt(centre), before);
    }

    void shiftWheelScrollsSideways() {
        for (const int window : {int{MAIN_WINDOW}, int{EDITOR}, int{PREVIEW}}) {
            SZoomed zoomed(static_cast<EWindow>(window));
            zoomed.zoomBox->setValue(4);
            QScrollBar* horizontal = zoomed.area->horizontalScrollBar();
            QScrollBar* vertical = zoomed.area->verticalScrollBar();
            // Starting half way leaves room in both directions, so neither wheel turn is stopped
            // by an end of the bar.
            horizontal->setValue(horizontal->maximum() / 2);
            vertical->setValue(vertical->maximum() / 2);
            const int x = horizontal->value();
            const int y = vertical->value();
            // Wheel down moves right, as a sideways wheel does; the factor stays.
            Wheel(zoomed.view, QPointF(40, 40), QPoint(0, -120), Qt::ShiftModifier);
            QVERIFY2(horizontal->value() > x, qPrintable(QString::number(window)));
            QCOMPARE(vertical->value(), y);
            QCOMPARE(zoomed.view->GetZoom(), 4);
            // Two notches back after one forward, so the bar must end left of where it began and
            // not merely return to x.
            Wheel(zoomed.view, QPointF(40, 40), QPoint(0, 240), Qt::ShiftModifier);
            QVERIFY(horizontal->value() < x);
            QCOMPARE(vertical->value(), y);
        }
    }

    void fitShowsTheWholePicture() {
        for (const int window : {int{MAIN_WINDOW}, int{EDITOR}, int{PREVIEW}}) {
            SZoomed zoomed(static_cast<EWindow>(window));
            // Large enough for 2x of the bitmap, not for 3x.
            const QSize bitmap = zoomed.view->GetBitmap().size();
            // setFixedSize sets the outer size of the area, so the frame on both sides is added to
            // leave the wanted room inside.
            const int frame = 2 * zoomed.area->frameWidth();
            // For a bitmap 256 wide the inside is 256 * 5 / 2 = 640, which holds 512 at 2x but not
            // 768 at 3x.
            zoomed.area->setFixedSize(bitmap.width() * 5 / 2 + frame,
                                      bitmap.height() * 5 / 2 + frame);
            zoomed.zoomBox->setValue(7);
            zoomed.fit->click();
            QCOMPARE(zoomed.view->GetZoom(), 2);
            QCOMPARE(zoomed.zoomBox->value(), 2);
            // Too small for 1x: the smallest factor.
            zoomed.area->setFixedSize(bitmap / 2);
            // Moves the factor away from the expected result again, so a click without effect
            // would leave 5 and fail.
            zoomed.zoomBox->setValue(5);
            zoomed.fit->click();
            QCOMPARE(zoomed.view->GetZoom(), 1);
        }
    }

    void pointerPixelIsTold_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("1x") << 1 << QPoint(37, 20) << QPoint(37, 20);
        // At 3x column 37 covers screen pixels 111 to 113 and row 20 covers 60 to 62, so this is
        // the last one of both.
        QTest::newRow("3x last screen pixel") << 3 << QPoint(113, 62) << QPoint(37, 20);
        // 304 / 8 = 38 and 168 / 8 = 21: the first screen pixel of the next column and row.
        QTest::newRow("8x next pixel") << 8 << QPoint(304, 168) << QPoint(38, 21);
    }

    void pointerPixelIsTold() {
        QFETCH(int, factor);
        QFETCH(QPoint, position);
        QFETCH(QPoint, pixel);
        SZoomed zoomed(EDITOR);
        zoomed.zoomBox->setValue(factor);
        // A spy records only what is emitted after it is made, so it has to exist before the event
        // is sent.
        QSignalSpy moved(zoomed.view, &CZoomView::PointerMoved);
        QMouseEvent move(QEvent::MouseMove, QPointF(position),
                         zoomed.view->mapToGlobal(QPointF(position)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(zoomed.view, &move);
        QCOMPARE(moved.count(), 1);
        // The first index picks the emission, the second its argument.
        QCOMPARE(moved[0][0].toPoint(), pixel);
        QSignalSpy left(zoomed.view, &CZoomView::PointerLeft);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(zoomed.view, &leave);
        QCOMPARE(left.count(), 1);
    }

    // The editor tells the pixel under the pointer and the origin a click there sets, which
    // for cell objects is the image pixel, not the view pixel.
    void editorTellsTheOriginAClickSets_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPoint>("origin");
        const int sprite = GfxBrin::GFX_INTERFACESPRITE;
        const int cell = GfxBrin::GFX_CELLSPRITE;
        QTest::newRow("sprite 1x")
            << sprite << 1 << QPoint(30, 40)
            << QStringLiteral("Pixel 30, 40\nA click sets the origin to 30, 40") << QPoint(30, 40);
        // 123 / 4 and 163 / 4 round down to 30 and 40, so the text is the same as at 1x.
        QTest::newRow("sprite 4x")
            << sprite << 4 << QPoint(123, 163)
            << QStringLiteral("Pixel 30, 40\nA click sets the origin to 30, 40") << QPoint(30, 40);
        // 61 / 2 and 81 / 2 round down to view pixel 30, 40; the drawing offset of 6 both ways
        // leaves 24, 34 for the origin.
        QTest::newRow("cell sprite 2x")
            << cell << 2 << QPoint(61, 81)
            << QStringLiteral("Pixel 30, 40\nA click sets the origin to 24, 34") << QPoint(24, 34);
    }

    void editorTellsTheOriginAClickSets() {
        QFETCH(int, type);
        QFETCH(int, factor);
        QFETCH(QPoint, position);
        QFETCH(QString, text);
        QFETCH(QPoint, origin);
        // Declared before the form, so it is destroyed after it; the form is given plain pointers
        // to the library and the object.
        auto library = EditorFixture::MakeLibrary();
        auto object = GfxBrin::CreateGfxObject(type);
        // The cast is unchecked: a new row may only use a type for which CreateGfxObject makes a
        // CSprite.
        static_cast<GfxBrin::CSprite*>(object.get())
            ->SetImage(EditorFixture::MakeImage(0, 0, 0, 4, 4, 10, 10));
        // Taken before std::move below, after which object can no longer be relied on to reach the
        // sprite.
        GfxBrin::AGfxObject* edited = object.get();
        library->AddObject(std::move(object));
        TEditForm form;
        form.show();
        form.SetupForObject(library.get(), edited, EditorBrin::ELibraryKind::Interface);
        Child<QTabWidget>(form, "PageControl")->setCurrentIndex(0);
        auto* view = Child<CZoomView>(form, "i_gfx");
        auto* label = Child<QLabel>(form, "l_gfx_pointer");
        Child<QSpinBox>(form, "ud_gfx_zoom")->setValue(factor);

        // Without origin marking only the pixel is told.
        Child<QCheckBox>(form, "cb_change_origin")->setChecked(false);
        Move(view, position);
        QCOMPARE(label->text(), QStringLiteral("Pixel 30, 40"));
        Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
        // Moves to the same position again, so that the text is told anew with marking on.
        Move(view, position);
        QCOMPARE(label->text(), text);
        // The click sets what was told.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, position);
        // Index 0 is the single image set above. Comparing with the same origin column ties the
        // click to the text checked before it.
        QCOMPARE(form.GetOriginsX()[0], origin.x());
        QCOMPARE(form.GetOriginsY()[0], origin.y());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view, &leave);
        QVERIFY(label->text().isEmpty());
    }

    void textureViewTellsTheTexelInTheStatusLine() {
        SZoomed zoomed(MAIN_WINDOW);
        zoomed.zoomBox->setValue(3);
        auto* label = Child<QLabel>(*zoomed.window, "l_pointer_pixel");
        // 100 / 3 = 33 and 62 / 3 = 20, both rounded down.
        Move(zoomed.view, QPoint(100, 62));
        QCOMPARE(label->text(), QStringLiteral("Texel 33, 20"));
    }
};

ZENTAB_GUI_TEST_MAIN(TestZoomAnchor)
#include "tst_ZoomAnchor.moc"
