// Zoom in the texture view, the editor's image view and the preview: the factor's range and
// controls, nearest-neighbour drawing, and clicks mapped back to bitmap pixels exactly.
#include "AnimPreviewUnit.h"
#include "CPictureView.h"
#include "CTextureView.h"
#include "EditUnit.h"
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "editor/LibraryConstants.h"
#include "gfx/AGfxObject.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace EditorFixture;
using Basic::CPoint;

namespace {

/// The three windows with a zoomed view, the view and its zoom box.
enum EWindow { MAIN_WINDOW, EDITOR, PREVIEW };

// Unlike a window that is shown at once, this one is only built: a test that needs layout or key
// input has to show and activate it itself.
struct SZoomedWindow {
    // One of these owners is set according to the kind; window, view and zoomBox point into what
    // it holds and must not outlive it.
    std::unique_ptr<GuiTest::CMainWindowHarness> main;
    std::unique_ptr<TEditForm> editor;
    std::unique_ptr<TAnimPreviewForm> preview;
    QWidget* window = nullptr;
    CZoomView* view = nullptr;
    QSpinBox* zoomBox = nullptr;

    explicit SZoomedWindow(EWindow kind) {
        if (kind == MAIN_WINDOW) {
            main = std::make_unique<GuiTest::CMainWindowHarness>();
            window = &main->Form();
            view = Child<CZoomView>(*window, "TextureImage");
            zoomBox = Child<QSpinBox>(*window, "ud_texture_zoom");
        } else if (kind == EDITOR) {
            editor = std::make_unique<TEditForm>();
            window = editor.get();
            view = Child<CZoomView>(*window, "i_gfx");
            zoomBox = Child<QSpinBox>(*window, "ud_gfx_zoom");
        } else {
            preview = std::make_unique<TAnimPreviewForm>();
            window = preview.get();
            view = Child<CZoomView>(*window, "Image");
            zoomBox = Child<QSpinBox>(*window, "ud_preview_zoom");
        }
    }
};

// Sends all notches as one event with the summed angle, so three notches arrive as a single delta
// of 360 and the view has to work out the steps from its size. The pointer is fixed at 10, 10,
// which is enough where only the factor is checked.
void Wheel(QWidget* view, int notches, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &event);
}

/// An editor on a sprite of the given class with one 4 x 4 image at origin, on the "Origin"
/// page with marking on.
struct SMarking {
    // Must stay declared before form: members are destroyed in reverse order, so the form goes
    // first, while the library it was set up with still exists.
    std::unique_ptr<EditorBrin::CGfxBuilder> library = MakeLibrary();
    TEditForm form;

    // The object has to be complete, with its image, and in the library before SetupForObject is
    // called. The library needs a texture 0, whose 4 x 4 corner is filled here for the image to
    // show.
    SMarking(GfxBrin::EGfxType type, CPoint origin) {
        FillTexels(*library->GetTexture(0), 0, 0, 4, 4, 0xFF0F);
        auto object = GfxBrin::CreateGfxObject(type);
        static_cast<GfxBrin::CSprite*>(object.get())
            ->SetImage(MakeImage(0, 0, 0, 4, 4, origin.x, origin.y));
        // Kept as a plain pointer because the owning one is moved into the library on the next
        // line.
        GfxBrin::AGfxObject* edited = object.get();
        library->AddObject(std::move(object));
        form.show();
        form.SetupForObject(library.get(), edited, EditorBrin::ELibraryKind::Interface);
        Child<QTabWidget>(form, "PageControl")->setCurrentIndex(0);
        Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
    }
    // Reads the origin from the labels, thus what the user sees, while the test compares the
    // form's own values separately. toInt gives 0 for text that is not a number, so an empty label
    // reads as 0.
    CPoint Origin() const {
        return {Child<QLabel>(form, "l_originx_gfx")->text().toInt(),
                Child<QLabel>(form, "l_originy_gfx")->text().toInt()};
    }
};

} // namespace

// Makes the types usable as columns of the data tables and in QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(CPoint)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class TestZoomViews : public QObject {
    Q_OBJECT

private slots:
    void zoomKeysWheelAndBox_data() {
        QTest::addColumn<int>("window");
        QTest::newRow("texture view") << int{MAIN_WINDOW};
        QTest::newRow("editor") << int{EDITOR};
        QTest::newRow("preview") << int{PREVIEW};
    }

    void zoomKeysWheelAndBox() {
        QFETCH(int, window);
        SZoomedWindow zoomed(static_cast<EWindow>(window));
        CZoomView* view = zoomed.view;
        // Size of the unscaled picture, the base for the size checks below: the view must always
        // be this size times the factor.
        const QSize bitmap = view->GetBitmap().size();
        zoomed.window->show();
        zoomed.window->activateWindow();
        // The shortcuts below are matched only once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(zoomed.window));
        QCOMPARE(view->GetZoom(), 1);
        QCOMPARE(view->size(), bitmap);
        QCOMPARE(zoomed.zoomBox->minimum(), 1);
        QCOMPARE(zoomed.zoomBox->maximum(), 8);
        QCOMPARE(zoomed.zoomBox->value(), 1);

        // Ctrl+plus (or Ctrl+=) steps up and stops at 8; Ctrl+minus steps down to 1.
        QTest::keyClick(zoomed.window, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 2);
        // On many keyboards plus is the shifted equals key, so Ctrl with the unshifted key has to
        // step up as well.
        QTest::keyClick(zoomed.window, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 3);
        // Ten presses from 3x would lead to 13, so the last five are made at the upper limit and
        // must change nothing.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(zoomed.window, Qt::Key_Plus, Qt::ControlModifier);
        }
        QCOMPARE(view->GetZoom(), 8);
        QCOMPARE(view->size(), bitmap * 8);
        QCOMPARE(zoomed.zoomBox->value(), 8);
        // Seven presses lead from 8x to 1x; the other three test the lower limit.
        for (int i = 0; i < 10; ++i) {
            QTest::keyClick(zoomed.window, Qt::Key_Minus, Qt::ControlModifier);
        }
        QCOMPARE(view->GetZoom(), 1);

        // Ctrl+wheel zooms one step per notch within 1..8; the plain wheel scrolls instead.
        Wheel(view, 3, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 4);
        Wheel(view, 2, Qt::NoModifier);
        QCOMPARE(view->GetZoom(), 4);
        // 4 + 20 is 24, cut to 8 within a single event; the turn back gives 8 - 20 = -12, cut to
        // 1.
        Wheel(view, 20, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 8);
        Wheel(view, -20, Qt::ControlModifier);
        QCOMPARE(view->GetZoom(), 1);

        // The zoom box sets the factor and follows it.
        zoomed.zoomBox->setValue(5);
        QCOMPARE(view->GetZoom(), 5);
        QCOMPARE(view->size(), bitmap * 5);
        // Set on the view directly and below the range: the view raises it to 1, and the box,
        // still at 5, has to follow.
        view->SetZoom(0);
        QCOMPARE(view->GetZoom(), 1);
        QCOMPARE(zoomed.zoomBox->value(), 1);
    }

    void zoomedViewIsNearestNeighbour() {
        CTextureView view;
        // A reference to the view's own image, so the pixels written below are the ones it paints.
        QImage& bitmap = view.GetBitmap();
        for (int y = 0; y < CTextureView::kSize; ++y) {
            for (int x = 0; x < CTextureView::kSize; ++x) {
                // Red holds the column and green the row, both below 256, so no two pixels share a
                // colour and a shifted, swapped or blended pixel shows up as a difference.
                bitmap.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
            }
        }
        for (const int factor : {1, 2, 8}) {
            view.SetZoom(factor);
            // grab paints the view into a pixmap without showing a window. The image size counts
            // device pixels, so the comparison below expects a device pixel ratio of 1.
            const QImage shown = view.grab().toImage();
            QCOMPARE(shown.size(), bitmap.size() * factor);
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x) {
                    // The mask leaves out alpha and compares colour only. Dividing by the factor
                    // gives the source pixel: at 8x, screen columns 296 to 303 must all show
                    // column 37. The first difference ends the test through QFAIL.
                    if ((shown.pixel(x, y) & 0xFFFFFF) !=
                        (bitmap.pixel(x / factor, y / factor) & 0xFFFFFF)) {
                        QFAIL(qPrintable(QStringLiteral("%1x: screen pixel %2,%3 differs")
                                             .arg(factor)
                                             .arg(x)
                                             .arg(y)));
                    }
                }
            }
        }
    }

    void textureClicksMapToTexels_data() {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<QPoint>("texel");
        QTest::newRow("1x") << 1 << QPoint(37, 200) << QPoint(37, 200);
        QTest::newRow("2x first pixel") << 2 << QPoint(74, 400) << QPoint(37, 200);
        QTest::newRow("2x last pixel") << 2 << QPoint(75, 401) << QPoint(37, 200);
        // The last screen pixel of the texel: 37 * 8 + 7 = 303 and 200 * 8 + 7 = 1607. One further
        // both ways is already texel 38, 201, as the next row shows.
        QTest::newRow("8x last pixel") << 8 << QPoint(303, 1607) << QPoint(37, 200);
        QTest::newRow("8x next texel") << 8 << QPoint(304, 1608) << QPoint(38, 201);
        // 256 * 8 - 1 = 2047 is the last pixel of the view and must give the last texel, 255, not
        // 256.
        QTest::newRow("8x corner") << 8 << QPoint(2047, 2047) << QPoint(255, 255);
    }

    void textureClicksMapToTexels() {
        QFETCH(int, factor);
        QFETCH(QPoint, click);
        QFETCH(QPoint, texel);
        CTextureView view;
        view.SetZoom(factor);
        // Checks the mapping by itself first; the click below then shows that the signal carries
        // the same texel.
        QCOMPARE(view.TexelAt(click), texel);
        QSignalSpy pressed(&view, &CTextureView::MouseDown);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, click);
        QCOMPARE(pressed.count(), 1);
        // Arguments 1 and 2 of the signal are the texel's column and row.
        QCOMPARE(pressed[0][1].toInt(), texel.x());
        QCOMPARE(pressed[0][2].toInt(), texel.y());
    }

    void zoomedClickOnTheTextureSelectsItsObject() {
        GuiTest::CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("lib")));
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(8, 6, 0xFFF0C030));
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF30C0F0));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        auto* sprites = h.Get<QListWidget>("lb_sprites");
        QCOMPARE(sprites->count(), 2);
        // Selecting the second sprite fills the offset labels, from which its place in the texture
        // is read. The test counts on row 1 being the 16 x 16 picture, since it later clicks 15
        // texels further on.
        sprites->setCurrentRow(1);
        GfxBrin::AGfxObject* icon = h.Form().GetSelectedSprite();
        QVERIFY(icon != nullptr);
        const int x = h.Get<QLabel>("l_s_offsetx")->text().toInt();
        const int y = h.Get<QLabel>("l_s_offsety")->text().toInt();
        // Moves the selection away, so that the last check can pass only through the click on the
        // texture.
        sprites->setCurrentRow(0);
        QVERIFY(h.Form().GetSelectedSprite() != icon);

        // At 4x the icon's last texel row and column lie 60..63 screen pixels further on.
        h.Get<QSpinBox>("ud_texture_zoom")->setValue(4);
        // With an offset of 8 this is (8 + 15) * 4 + 3 = 95, the last screen pixel of texel 23; 96
        // would already lie outside the icon.
        h.ClickView(Qt::LeftButton, (x + 15) * 4 + 3, (y + 15) * 4 + 3);
        QCOMPARE(h.Form().GetSelectedSprite(), icon);
    }

    void zoomedOriginClicks_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("factor");
        QTest::addColumn<QPoint>("click");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<CPoint>("origin");
        const int sprite = GfxBrin::GFX_INTERFACESPRITE;
        const int cell = GfxBrin::GFX_CELLSPRITE;
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        // Origin (10, 10) before each click; view pixel (30, 40) gives (30, 40) for an
        // interface sprite and (24, 34) for a cell sprite (drawing offset 6, 6).
        QTest::newRow("sprite 1x") << sprite << 1 << QPoint(30, 40) << none << CPoint(30, 40);
        QTest::newRow("sprite 1x, next pixel")
            << sprite << 1 << QPoint(31, 41) << none << CPoint(31, 41);
        QTest::newRow("sprite 2x") << sprite << 2 << QPoint(60, 80) << none << CPoint(30, 40);
        QTest::newRow("sprite 2x, last screen pixel of the view pixel")
            << sprite << 2 << QPoint(61, 81) << none << CPoint(30, 40);
        // 59 / 2 = 29 and 79 / 2 = 39: one screen pixel less both ways belongs to the view pixel
        // before.
        QTest::newRow("sprite 2x, screen pixel before")
            << sprite << 2 << QPoint(59, 79) << none << CPoint(29, 39);
        QTest::newRow("sprite 8x") << sprite << 8 << QPoint(240, 320) << none << CPoint(30, 40);
        // 247 / 8 and 327 / 8 round down to 30 and 40; with 248 and 328 the next row reaches 31
        // and 41.
        QTest::newRow("sprite 8x, last screen pixel")
            << sprite << 8 << QPoint(247, 327) << none << CPoint(30, 40);
        QTest::newRow("sprite 8x, next view pixel")
            << sprite << 8 << QPoint(248, 328) << none << CPoint(31, 41);
        QTest::newRow("cell sprite 1x") << cell << 1 << QPoint(30, 40) << none << CPoint(24, 34);
        QTest::newRow("cell sprite 2x") << cell << 2 << QPoint(61, 81) << none << CPoint(24, 34);
        // The factor is taken out before the offset: 247 / 8 = 30, then 30 - 6 = 24. Taking off 6
        // screen pixels first would give 241 / 8 = 30.
        QTest::newRow("cell sprite 8x") << cell << 8 << QPoint(247, 327) << none << CPoint(24, 34);
        // SHIFT and CTRL compare the view pixel with the origin itself.
        QTest::newRow("shift 8x, right of the origin")
            << sprite << 8 << QPoint(88, 0) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << CPoint(11, 10);
        // 87 / 8 = 10 equals the origin's column, so nothing changes, and the row, 300 / 8 = 37,
        // has no effect with SHIFT. One screen pixel to the right, 88 / 8 = 11, is the row above.
        QTest::newRow("shift 8x, on the origin's column")
            << sprite << 8 << QPoint(87, 300) << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << CPoint(10, 10);
        // 79 / 8 = 9 lies above row 10, so the origin's row becomes 9; the column, 500 / 8 = 62,
        // has no effect with CTRL.
        QTest::newRow("ctrl 8x, above the origin")
            << sprite << 8 << QPoint(500, 79) << Qt::KeyboardModifiers(Qt::ControlModifier)
            << CPoint(10, 9);
    }

    void zoomedOriginClicks() {
        QFETCH(int, type);
        QFETCH(int, factor);
        QFETCH(QPoint, click);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(CPoint, origin);
        // Built anew for each row, so the origin is 10, 10 before the click, as the SHIFT and CTRL
        // rows need.
        SMarking editor(static_cast<GfxBrin::EGfxType>(type), CPoint(10, 10));
        Child<QSpinBox>(editor.form, "ud_gfx_zoom")->setValue(factor);
        auto* view = Child<CPictureView>(editor.form, "i_gfx");
        // Makes sure the factor has taken effect, because the click position is given in zoomed
        // screen pixels.
        QCOMPARE(view->size(), QSize(256, 256) * factor);
        QTest::mouseClick(view, Qt::LeftButton, modifiers, click);
        QCOMPARE(editor.Origin(), origin);
        QCOMPARE(editor.form.GetOriginsX()[0], origin.x);
        QCOMPARE(editor.form.GetOriginsY()[0], origin.y);
    }

    void zoomKeepsTheCentreInView() {
        TAnimPreviewForm preview;
        preview.show();
        auto* area = Child<QScrollArea>(preview, "sa_preview");
        Child<QSpinBox>(preview, "ud_preview_zoom")->setValue(4);
        // The origin sits at the picture's centre: it stays in the middle of the visible part.
        const QSize visible = area->viewport()->size();
        // Scroll position plus half the visible size is the point of the zoomed picture in the
        // middle of the viewport.
        const QPoint centre(area->horizontalScrollBar()->value() + visible.width() / 2,
                            area->verticalScrollBar()->value() + visible.height() / 2);
        // The origin is at 256, 256 in the bitmap and so at 1024, 1024 at 4x. The tolerance of 4
        // screen pixels is one bitmap pixel, room for the halves rounded down.
        QVERIFY2(std::abs(centre.x() - 256 * 4) <= 4 && std::abs(centre.y() - 256 * 4) <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }
};

ZENTAB_GUI_TEST_MAIN(TestZoomViews)
#include "tst_ZoomViews.moc"
