// The main window on any screen and its window commands: a restored geometry is clamped to
// the screen, the window shrinks to 1024 x 600 with every control still reachable, File >
// Quit, the Help menu, and Enter on an object list.
#include "EditorCommandLine.h"
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include <QAction>
#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTreeView>

using GuiTest::CMainWindowHarness;
using GuiTest::CModalCatcher;

namespace {

/// Controls a user needs, each in a corner or an edge of the window.
const char* const kWorkControls[] = {
    "DirectoryListBox",   "e_directory", "btn_generate_textures", "lb_buildlog",
    "btn_write_buildlog", "lv_findings", "lb_textures",           "lb_sprites",
    "lb_animations",      "e_password",  "TextureImage",          "ProgressBar"};

QString Describe(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

/// Scrolls the main window's controls to control and checks that it is then in view.
void CheckReachable(TMainForm& form, const char* name) {
    auto* area = form.findChild<QScrollArea*>(QStringLiteral("sa_main"));
    QVERIFY(area != nullptr);
    auto* control = form.findChild<QWidget*>(QString::fromLatin1(name));
    QVERIFY2(control != nullptr, name);
    area->ensureWidgetVisible(control, 0, 0);
    QApplication::processEvents();
    const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    QVERIFY2(area->viewport()->rect().intersects(shown), name);
    QVERIFY2(control->isVisible(), name);
}

} // namespace

class TestMainFormWindow : public QObject {
    Q_OBJECT

private slots:
    // A geometry saved on a larger screen comes back inside this one's available area.
    void restoredGeometryIsClampedToTheScreen() {
        QRect available;
        {
            CMainWindowHarness h;
            available = h.Form().screen()->availableGeometry();
            h.Form().setGeometry(available.right() - 100, available.bottom() - 80,
                                 available.width() + 500, available.height() + 400);
            QSettings().setValue(QStringLiteral("geometry"), h.Form().saveGeometry());
        }
        const QByteArray saved = QSettings().value(QStringLiteral("geometry")).toByteArray();
        CMainWindowHarness h; // clears the settings: give the saved geometry back
        QSettings().setValue(QStringLiteral("geometry"), saved);
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY2(
            available.contains(form.geometry()),
            qPrintable(Describe(form.geometry()) + QStringLiteral(" in ") + Describe(available)));
    }

    // The window can be made 1024 x 600; every control can then be scrolled into view.
    void shrinksTo1024x600AndStaysUsable() {
        CMainWindowHarness h;
        TMainForm& form = h.Form();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.minimumSize().width() <= 1024 && form.minimumSize().height() <= 600);
        form.resize(1024, 600);
        QApplication::processEvents();
        QCOMPARE(form.size(), QSize(1024, 600));
        for (const char* name : kWorkControls) {
            CheckReachable(form, name);
        }
    }

    // Quit closes the window as its close button does: a changed library is asked about,
    // and Cancel keeps the window.
    void quitClosesTheWindow() {
        CMainWindowHarness h;
        QAction* quit = h.Get<QAction>("mi_file_quit");
        QCOMPARE(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        h.Start().Write(QStringLiteral("src/1.tga"), GuiTest::MakeTga(4, 4, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        QVERIFY(h.Form().IsLibraryChanged());

        h.Messages().QueueAnswer(Forms::EMessageAnswer::Cancel);
        quit->trigger();
        QVERIFY(h.Form().isVisible());
        QCOMPARE(h.Messages().Messages().size(), size_t(1));

        h.Messages().QueueAnswer(Forms::EMessageAnswer::No);
        QApplication::setActiveWindow(&h.Form());
        QVERIFY(QTest::qWaitForWindowActive(&h.Form()));
        QTest::keyClick(&h.Form(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(!h.Form().isVisible());
        QCOMPARE(h.Messages().Messages().size(), size_t(2));
    }

    void helpMenu() {
        CMainWindowHarness h;
        h.Get<QAction>("mi_help_about")->trigger();
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        const Forms::SMessage& about = h.Messages().Messages()[0];
        QCOMPARE(about.caption, QStringLiteral("About zentab-editor"));
        QVERIFY(QString::fromLatin1(Forms::EditorVersion()).contains(QLatin1Char('.')));
        QVERIFY2(about.text.startsWith(QStringLiteral("zentab-editor ") +
                                       QString::fromLatin1(Forms::EditorVersion())),
                 qPrintable(about.text));

        QString caption;
        CModalCatcher catcher("TFrameInfoForm", [&](QWidget* dialog) {
            caption = dialog->windowTitle();
            static_cast<QDialog*>(dialog)->accept();
        });
        h.Get<QAction>("mi_help_frames")->trigger();
        QCOMPARE(catcher.Caught(), 1);
        QCOMPARE(caption, QStringLiteral("Information"));
    }

    // Enter on the sprite or animation list opens the object editor on the chosen object.
    void enterOnAnObjectListOpensTheEditor_data() {
        QTest::addColumn<QString>("list");
        QTest::newRow("sprites") << QStringLiteral("lb_sprites");
        QTest::newRow("animations") << QStringLiteral("lb_animations");
    }

    void enterOnAnObjectListOpensTheEditor() {
        QFETCH(QString, list);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        h.Start().Write(QStringLiteral("src/1.tga"), GuiTest::MakeTga(4, 4, 0xFF102030));
        h.Start().Write(QStringLiteral("src/2a2_0.tga"), GuiTest::MakeTga(4, 4, 0xFF102030));
        h.Start().Write(QStringLiteral("src/2a2_1.tga"), GuiTest::MakeTga(4, 4, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        auto* objects = h.Get<QListWidget>(list.toLatin1().constData());
        objects->setCurrentRow(0);
        objects->setFocus();
        int opened = 0;
        CModalCatcher catcher("TEditForm", [&](QWidget* dialog) {
            ++opened;
            static_cast<QDialog*>(dialog)->reject();
        });
        QTest::keyClick(objects, Qt::Key_Return);
        QCOMPARE(opened, 1);
        QTest::keyClick(objects, Qt::Key_Enter);
        QCOMPARE(opened, 2);
        // Other keys still move in the list.
        QTest::keyClick(objects, Qt::Key_Down);
        QCOMPARE(opened, 2);
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormWindow)
#include "tst_MainFormWindow.moc"
