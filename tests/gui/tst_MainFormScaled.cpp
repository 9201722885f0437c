// A 1600 x 1000 screen at QT_SCALE_FACTOR=2 leaves 800 x 500 logical pixels: the main window
// fits it, and every control can be scrolled into view.
#include "support/CMainWindowHarness.h"

#include <QScreen>
#include <QScrollArea>

using GuiTest::CMainWindowHarness;

// Checks the main window on a small scaled screen. main fixes scale and screen size before it
// builds the application, then runs both slots. Both build their own window and wait until it is
// exposed, since positions and sizes mean little before that. One compares the window's frame with
// the free screen area, the other scrolls to named controls.
class TestMainFormScaled : public QObject {
    Q_OBJECT

private slots:
    void fitsTheScreen() {
        CMainWindowHarness h;
        TMainForm& form = h.Form();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(800, 500));
        QCOMPARE(form.devicePixelRatio(), 2.0);
        // Retried, because the window may still be moved or resized by events after it is exposed.
        // The frame counts, so a title bar outside the screen fails too.
        QTRY_VERIFY2(available.contains(form.frameGeometry()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4")
                                    .arg(form.frameGeometry().x())
                                    .arg(form.frameGeometry().y())
                                    .arg(form.frameGeometry().width())
                                    .arg(form.frameGeometry().height())));
    }

    void everyControlCanBeReached() {
        CMainWindowHarness h;
        TMainForm& form = h.Form();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* area = h.Get<QScrollArea>("sa_main");
        for (const char* name : {"DirectoryListBox", "e_directory", "btn_generate_textures",
                                 "lb_buildlog", "btn_write_buildlog", "lv_findings", "lb_textures",
                                 "lb_sprites", "lb_animations", "lb_large", "PageControl",
                                 "e_password", "btn_setPassword", "TextureImage", "ProgressBar"}) {
            auto* control = h.Get<QWidget>(name);
            area->ensureWidgetVisible(control, 0, 0);
            QApplication::processEvents();
            const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
            // Touching the viewport is enough, so a control larger than the viewport passes. A
            // control with an empty rectangle intersects nothing and fails under its name.
            QVERIFY2(area->viewport()->rect().intersects(shown), name);
        }
    }
};

int main(int argc, char* argv[]) {
    // Before the application exists: the scale applies from its first window on.
    qputenv("QT_SCALE_FACTOR", "2");
    GuiTest::UseOffscreenPlatform(1600, 1000);
    QApplication application(argc, argv);
    GuiTest::CPrivateSettings settings;
    TestMainFormScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_MainFormScaled.moc"
