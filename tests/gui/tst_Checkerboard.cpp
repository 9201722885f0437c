// The checkerboard behind transparent pixels in the editor's image view and in the preview.
#include "AnimPreviewUnit.h"
#include "CPictureView.h"
#include "Checkerboard.h"
#include "EditUnit.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "editor/LibraryConstants.h"

#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using namespace EditorFixture;
using Forms::CheckerColour;
using Forms::kCheckerDark;
using Forms::kCheckerLight;

namespace {

constexpr QRgb kWhite = 0xFFFFFF;

/// over blended onto under with opacity alpha (0-255), per channel, rounded.
QRgb Blend(QRgb over, QRgb under, int alpha) {
    auto channel = [alpha](int o, int u) { return (o * alpha + u * (255 - alpha) + 127) / 255; };
    return qRgb(channel(qRed(over), qRed(under)), channel(qGreen(over), qGreen(under)),
                channel(qBlue(over), qBlue(under))) &
           0xFFFFFF;
}

QRgb Rgb(QRgb colour) {
    return colour & 0xFFFFFF;
}

/// An 8 x 4 image at texture offset (0, 0) with the texels set below; the rest of it is
/// fully transparent (texel 0).
struct SEditor {
    std::unique_ptr<EditorBrin::CGfxBuilder> library;
    TEditForm form;
    GfxBrin::AGfxObject* object = nullptr;

    SEditor(bool is32Bit, const std::vector<std::pair<QPoint, uint32_t>>& texels,
            int32_t originX = 0, int32_t originY = 0, bool animation = false) {
        library = std::make_unique<EditorBrin::CGfxBuilder>();
        if (is32Bit) {
            library->Set32Bit();
        }
        std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
        textures.push_back(MakeTexture(is32Bit ? 32 : 16));
        library->SetTextures(std::move(textures));
        for (const auto& [at, value] : texels) {
            SetTexel(*library->GetTexture(0), at.x(), at.y(), value);
        }
        if (animation) {
            std::vector<std::unique_ptr<GfxBrin::CImage>> images;
            images.push_back(MakeImage(0, 0, 0, 8, 4, originX, originY));
            object = AddAnimation(*library, 1, std::move(images));
        } else {
            object = AddSprite(*library, 1, MakeImage(0, 0, 0, 8, 4, originX, originY));
        }
        form.SetupForObject(library.get(), object, EditorBrin::ELibraryKind::Interface);
        Child<QTabWidget>(form, "PageControl")->setCurrentIndex(2); // no origin marker
    }
    QRgb Pixel(int x, int y) const {
        return Rgb(Child<CPictureView>(form, "i_gfx")->GetBitmap().pixel(x, y));
    }
};

} // namespace

class TestCheckerboard : public QObject {
    Q_OBJECT

private slots:
    void board() {
        QCOMPARE(CheckerColour(0, 0), kCheckerLight);
        QCOMPARE(CheckerColour(3, 3), kCheckerLight);
        QCOMPARE(CheckerColour(4, 0), kCheckerDark);
        QCOMPARE(CheckerColour(0, 4), kCheckerDark);
        QCOMPARE(CheckerColour(4, 4), kCheckerLight);
        QCOMPARE(CheckerColour(-1, 0), kCheckerDark);
        QCOMPARE(CheckerColour(-4, -4), kCheckerLight);
        QCOMPARE(CheckerColour(-5, -4), kCheckerDark);
    }

    void editorShowsTheBoardBehind16BitTexels() {
        // Opaque blue (alpha 15), transparent red on a light and on a dark square, half
        // transparent red (alpha 8); everything else alpha 0.
        SEditor editor(false,
                       {{{0, 0}, 0xF00F}, {{1, 1}, 0x0F00}, {{5, 1}, 0x0F00}, {{2, 2}, 0x8F00}});
        QCOMPARE(editor.Pixel(0, 0), QRgb(0x0000F0));
        QCOMPARE(editor.Pixel(1, 1), Rgb(kCheckerLight));
        QCOMPARE(editor.Pixel(5, 1), Rgb(kCheckerDark));
        QCOMPARE(editor.Pixel(2, 2), Blend(0xF00000, kCheckerLight, 0x88));
        QCOMPARE(editor.Pixel(7, 3), Rgb(kCheckerDark));
        // Outside the image the view is as before: white, with the grid on multiples of 16.
        QCOMPARE(editor.Pixel(9, 1), kWhite);
        QCOMPARE(editor.Pixel(1, 9), kWhite);
        QCOMPARE(editor.Pixel(16, 5), QRgb(0xC0C0C0));
        // The bitmap itself keeps the colours, alpha dropped.
        QCOMPARE(Rgb(editor.form.GetImageBitmaps()[0]->pixel(1, 1)), QRgb(0xF00000));
    }

    void editorShowsTheBoardBehind32BitTexels() {
        SEditor editor(true, {{{0, 0}, 0xFF123456}, {{1, 0}, 0x80FF0000}, {{4, 0}, 0x00ABCDEF}});
        QCOMPARE(editor.Pixel(0, 0), QRgb(0x123456));
        QCOMPARE(editor.Pixel(1, 0), Blend(0xFF0000, kCheckerLight, 0x80));
        QCOMPARE(editor.Pixel(4, 0), Rgb(kCheckerDark));
    }

    void boardFollowsTheDrawingOffsetAndTheZoom() {
        // Origin (3, 0): the image is drawn at (13, 0); the board belongs to the view, so
        // image pixel (0, 0) lies on the dark square of view pixels 12..15.
        SEditor editor(false, {}, 3, 0);
        QCOMPARE(editor.Pixel(12, 0), QRgb(0xC0C0C0)); // the grid left of the image
        QCOMPARE(editor.Pixel(13, 0), Rgb(kCheckerDark));
        QCOMPARE(editor.Pixel(16, 0), Rgb(kCheckerLight));
        // Zoomed, each view pixel of the board is a square of screen pixels.
        Child<QSpinBox>(editor.form, "ud_gfx_zoom")->setValue(3);
        const QImage shown = Child<CPictureView>(editor.form, "i_gfx")->grab().toImage();
        QCOMPARE(Rgb(shown.pixel(13 * 3, 0)), Rgb(kCheckerDark));
        QCOMPARE(Rgb(shown.pixel(16 * 3 - 1, 2)), Rgb(kCheckerDark));
        QCOMPARE(Rgb(shown.pixel(16 * 3, 0)), Rgb(kCheckerLight));
    }

    void previewShowsTheBoard() {
        QImage colours(2, 1, QImage::Format_RGB32);
        colours.setPixel(0, 0, qRgb(255, 0, 0));
        colours.setPixel(1, 0, qRgb(0, 255, 0));
        QImage opacity(2, 1, QImage::Format_Alpha8);
        opacity.scanLine(0)[0] = 255;
        opacity.scanLine(0)[1] = 0;
        TAnimPreviewForm preview;
        // Origin (4, 0): the image lies at (252, 256), on the light square 252..255.
        preview.SetupPreview({&colours}, {{0, 100, 0xFFFFFFFF, 0xFF000000}}, {4}, {0}, {&opacity});
        const QImage& picture = preview.GetPicture();
        QCOMPARE(Rgb(picture.pixel(252, 256)), QRgb(0xFF0000));
        QCOMPARE(Rgb(picture.pixel(253, 256)), Rgb(CheckerColour(253, 256)));
        QCOMPARE(Rgb(picture.pixel(254, 256)), kWhite);
        // Without opacity the bitmap is drawn opaque, as before.
        preview.SetupPreview({&colours}, {{0, 100, 0xFFFFFFFF, 0xFF000000}}, {4}, {0});
        QCOMPARE(Rgb(preview.GetPicture().pixel(253, 256)), QRgb(0x00FF00));
    }

    void editorPassesTheOpacityToThePreview() {
        SEditor editor(false, {{{0, 0}, 0xF00F}}, 0, 0, true);
        bool checked = false;
        OnNextModal([&](QWidget* modal) {
            auto* preview = static_cast<TAnimPreviewForm*>(modal);
            QCOMPARE(Rgb(preview->GetPicture().pixel(256, 256)), QRgb(0x0000F0));
            QCOMPARE(Rgb(preview->GetPicture().pixel(257, 256)), Rgb(CheckerColour(257, 256)));
            checked = true;
            preview->reject();
        });
        Child<QPushButton>(editor.form, "btn_animctrls_preview")->click();
        QVERIFY(checked);
    }
};

QTEST_MAIN(TestCheckerboard)
#include "tst_Checkerboard.moc"
