/*
 * Checks the animation preview window: where it draws an image, which image each tick shows, and
 * when its timer runs. A fixture gives the form three coloured images and one empty position, then
 * reads the shown image back from the colours in the picture. Ticks are made by calling the
 * timer's handler directly, so the tests do not wait for real time. In the frame lists an image of
 * 0 or more is a position among the bitmaps, while -1 stops, -2 jumps and -3 is passed over.
 */
#include "AnimPreviewUnit.h"
#include "support/FormAccess.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

using GfxBrin::SFrame;

namespace {

// Without alpha, to match what Pixel() returns; qRgb() sets alpha to 255 and has to be masked
// before comparing.
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;

// For a jump (image -2) delay is not a time but the index of the entry to go on with.
SFrame Entry(int32_t image, int32_t delay) {
    return {image, delay, 0xFFFFFFFF, 0xFF000000};
}

/// Three 4 x 4 images in red, green and blue, with origins (0, 0), (2, 1) and (-10, 3), and a
/// fourth position without an image.
struct SPreview {
    // bitmaps points into this vector, so it must not grow once bitmaps is filled.
    std::vector<QImage> images;
    std::vector<const QImage*> bitmaps;
    std::vector<int32_t> originsX{0, 2, -10, 0};
    std::vector<int32_t> originsY{0, 1, 3, 0};
    // Declared last and so destroyed first, while the images it was given still exist.
    TAnimPreviewForm form;

    SPreview() {
        for (const QRgb color : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(color);
            images.push_back(image);
        }
        // Set only after the loop, because push_back may move the images and leave earlier
        // pointers dangling.
        bitmaps = {&images[0], &images[1], &images[2], nullptr};
    }

    void Setup(const std::vector<SFrame>& frames) {
        form.SetupPreview(bitmaps, frames, originsX, originsY);
    }
    QRgb Pixel(int x, int y) const { return form.GetPicture().pixel(x, y) & 0xFFFFFF; }
    /// The image position the picture shows (by its colour at its drawn place), -1 when it is
    /// empty.
    int Shown() const {
        for (int i = 0; i < 3; ++i) {
            // An image's origin falls on the picture's centre (256, 256), so its top-left pixel is
            // at 256 minus the origin: (256, 256), (254, 255) and (266, 253) for the three images.
            // Images 0 and 1 overlap there, but their colours tell them apart.
            const int x = 256 - originsX[static_cast<size_t>(i)];
            const int y = 256 - originsY[static_cast<size_t>(i)];
            if (Pixel(x, y) == (images[static_cast<size_t>(i)].pixel(0, 0) & 0xFFFFFF)) {
                return i;
            }
        }
        return -1;
    }
    /// 0 when the timer is off.
    int Interval() const { return form.GetTimer()->isActive() ? form.GetTimer()->interval() : 0; }
};

} // namespace

// Each test builds its own form, so no timer or picture carries over from one to the next.
class TestAnimPreview : public QObject {
    Q_OBJECT

private slots:
    void windowAndPicture();
    void playsTheSequence_data();
    void playsTheSequence();
    void startOverRestarts();
    void emptyListShowsImageZeroWithoutPlaying();
    void closingStopsTheTimer();
};

void TestAnimPreview::windowAndPicture() {
    SPreview preview;
    QCOMPARE(preview.form.windowTitle(), QStringLiteral("Animation Preview"));
    QVERIFY(!preview.form.GetTimer()->isActive());
    auto* startOver = Child<QPushButton>(preview.form, "btn_startover");
    QCOMPARE(startOver->text(), QStringLiteral("Start Over"));
    QVERIFY(startOver->font().bold());

    preview.Setup({Entry(1, 100)});
    QCOMPARE(preview.form.GetPicture().size(), QSize(512, 512));
    // A one-pixel black border round white.
    QCOMPARE(preview.Pixel(0, 0), kBlack);
    QCOMPARE(preview.Pixel(511, 300), kBlack);
    QCOMPARE(preview.Pixel(300, 511), kBlack);
    QCOMPARE(preview.Pixel(1, 1), kWhite);
    QCOMPARE(preview.Pixel(510, 510), kWhite);
    // Image position 0 at once, whatever the first entry shows; its origin at the centre.
    QCOMPARE(preview.Shown(), 0);
    // The 4 x 4 image covers 256 to 259 in both directions, so 259 is its last red pixel and 260
    // and 255 are background.
    QCOMPARE(preview.Pixel(259, 259), qRgb(255, 0, 0) & 0xFFFFFF);
    QCOMPARE(preview.Pixel(260, 259), kWhite);
    QCOMPARE(preview.Pixel(255, 256), kWhite);

    // Image 2 with origin (-10, 3) lies right of the centre; the earlier picture is gone.
    preview.form.ShowPreviewFrame(2);
    // 256 - (-10) = 266 and 256 - 3 = 253 is the top-left pixel of image 2.
    QCOMPARE(preview.Pixel(266, 253), qRgb(0, 0, 255) & 0xFFFFFF);
    QCOMPARE(preview.Pixel(256, 256), kWhite);
    // No bitmap, or a position beyond the bitmaps: the empty picture with its border.
    for (const int position : {3, 4, 1000, -1, -3}) {
        // Position 3 has a null bitmap and 4 is the first one past the end. -1 and -3, which
        // control playback in a frame list, are just positions without a picture here.
        preview.form.ShowPreviewFrame(position);
        QCOMPARE(preview.Shown(), -1);
        QCOMPARE(preview.Pixel(0, 100), kBlack);
    }
}

void TestAnimPreview::playsTheSequence_data() {
    QTest::addColumn<std::vector<SFrame>>("frames");
    // Per step (the set-up, then each tick): the image shown and the timer interval, 0 = off.
    QTest::addColumn<std::vector<std::pair<int, int>>>("steps");
    using Steps = std::vector<std::pair<int, int>>;
    // The set-up shows image 0 and the first tick shows entry 0, so image 0 appears twice before
    // image 1. After the last entry playback wraps to the first.
    QTest::newRow("three images") << std::vector<SFrame>{Entry(0, 100), Entry(1, 100),
                                                         Entry(2, 100)}
                                  << Steps{{0, 100}, {0, 100}, {1, 100},
                                           {2, 100}, {0, 100}, {1, 100}};
    // The stop entry turns the timer off and leaves image 1 in the picture.
    QTest::newRow("stop") << std::vector<SFrame>{Entry(0, 100), Entry(1, 100), Entry(-1, 0)}
                          << Steps{{0, 100}, {0, 100}, {1, 100}, {1, 0}};
    // The last entry jumps to entry 1 within the same tick: image 1 with its interval of 200
    // directly follows image 2, and entry 0 is not played again.
    QTest::newRow("jump") << std::vector<SFrame>{Entry(0, 100), Entry(1, 200), Entry(2, 100),
                                                 Entry(-2, 1)}
                          << Steps{{0, 100}, {0, 100}, {1, 200}, {2, 100}, {1, 200}, {2, 100}};
    // The break takes no tick of its own: the tick that reaches it already shows image 1.
    QTest::newRow("break") << std::vector<SFrame>{Entry(0, 100), Entry(-3, 0), Entry(1, 100)}
                           << Steps{{0, 100}, {0, 100}, {1, 100}, {0, 100}, {1, 100}};
    // The first entry's delay starts the timer, so 0 leaves it off. Image 0 is still shown
    // although the entry names image 1.
    QTest::newRow("first delay 0")
        << std::vector<SFrame>{Entry(1, 0), Entry(2, 100)} << Steps{{0, 0}};
    QTest::newRow("first entry stop")
        << std::vector<SFrame>{Entry(-1, 0), Entry(2, 100)} << Steps{{0, 0}};
    QTest::newRow("first entry break")
        << std::vector<SFrame>{Entry(-3, 0), Entry(2, 100)} << Steps{{0, 0}};
    // Position 3 is null and 9 is beyond the four bitmaps. Both give an empty picture but keep
    // their own delays, and playback goes on.
    QTest::newRow("position without a bitmap")
        << std::vector<SFrame>{Entry(0, 50), Entry(3, 70), Entry(9, 80)}
        << Steps{{0, 50}, {0, 50}, {-1, 70}, {-1, 80}, {0, 50}};
    // The list has entries 0 to 2, so a jump to 5 has no target and ends playback like a stop.
    QTest::newRow("jump target removed")
        << std::vector<SFrame>{Entry(0, 50), Entry(1, 60), Entry(-2, 5)}
        << Steps{{0, 50}, {0, 50}, {1, 60}, {1, 0}};
    // Passing over the break lands on the stop in the same tick, so image 2 stays and the timer
    // goes off.
    QTest::newRow("stop reached by a break")
        << std::vector<SFrame>{Entry(2, 50), Entry(-3, 0), Entry(-1, 0)}
        << Steps{{0, 50}, {2, 50}, {2, 0}};
}

void TestAnimPreview::playsTheSequence() {
    using Steps = std::vector<std::pair<int, int>>;
    QFETCH(std::vector<SFrame>, frames);
    // The alias keeps the comma of std::pair<int, int> out of the macro's arguments.
    QFETCH(Steps, steps);
    SPreview preview;
    preview.Setup(frames);
    for (size_t i = 0; i < steps.size(); ++i) {
        // Step 0 is the state right after the set-up. An interval of 0 can only be a row's last
        // step, since the next tick would fail the check below.
        if (i > 0) {
            QVERIFY2(preview.form.GetTimer()->isActive(), "a tick needs a running timer");
            preview.form.TimerTimer();
        }
        QCOMPARE(preview.Shown(), steps[i].first);
        QCOMPARE(preview.Interval(), steps[i].second);
    }
}

void TestAnimPreview::startOverRestarts() {
    SPreview preview;
    preview.Setup({Entry(0, 100), Entry(1, 200), Entry(2, 300), Entry(-1, 0)});
    // The first tick shows entry 0 again and the second shows entry 1, hence image 1 with interval
    // 200.
    preview.form.TimerTimer();
    preview.form.TimerTimer();
    QCOMPARE(preview.Shown(), 1);
    QCOMPARE(preview.Interval(), 200);
    Child<QPushButton>(preview.form, "btn_startover")->click();
    QCOMPARE(preview.Shown(), 0);
    QCOMPARE(preview.Interval(), 100);
    preview.form.TimerTimer();
    preview.form.TimerTimer();
    QCOMPARE(preview.Shown(), 1);

    // After a stop as well.
    preview.form.TimerTimer();
    preview.form.TimerTimer();
    QCOMPARE(preview.Shown(), 2);
    QCOMPARE(preview.Interval(), 0);
    Child<QPushButton>(preview.form, "btn_startover")->click();
    QCOMPARE(preview.Shown(), 0);
    QCOMPARE(preview.Interval(), 100);
}

void TestAnimPreview::emptyListShowsImageZeroWithoutPlaying() {
    SPreview preview;
    preview.Setup({});
    QCOMPARE(preview.Shown(), 0);
    QCOMPARE(preview.Interval(), 0);
    Child<QPushButton>(preview.form, "btn_startover")->click();
    QCOMPARE(preview.Shown(), 0);
    QCOMPARE(preview.Interval(), 0);
    // A tick with an empty list must not index into it and must leave the picture as it is.
    preview.form.TimerTimer();
    QCOMPARE(preview.Shown(), 0);

    // No bitmaps at all.
    TAnimPreviewForm bare;
    // Bitmaps and origins are empty too, so both entries name positions beyond them and the centre
    // stays white.
    bare.SetupPreview({}, {Entry(0, 10), Entry(5, 10)}, {}, {});
    bare.TimerTimer();
    bare.TimerTimer();
    QCOMPARE(bare.GetPicture().pixel(256, 256) & 0xFFFFFF, kWhite);
}

void TestAnimPreview::closingStopsTheTimer() {
    SPreview preview;
    preview.form.show();
    preview.Setup({Entry(0, 100), Entry(1, 100)});
    QVERIFY(preview.form.GetTimer()->isActive());
    preview.form.close();
    QVERIFY(!preview.form.GetTimer()->isActive());

    // The same form is opened again and left with Escape, which must both hide it and stop the
    // timer, as close() does.
    preview.form.show();
    preview.Setup({Entry(0, 100), Entry(1, 100)});
    QTest::keyClick(&preview.form, Qt::Key_Escape);
    QVERIFY(!preview.form.isVisible());
    QVERIFY(!preview.form.GetTimer()->isActive());
}

QTEST_MAIN(TestAnimPreview)
#include "tst_AnimPreview.moc"
