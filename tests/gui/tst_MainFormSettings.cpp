// What the main window remembers and tells: the title with the library and its unsaved
// mark, settings kept between runs, recent libraries, libraries named on the command line
// or dropped on the window, the status line, and the menu's keys.
#include "support/CMainWindowHarness.h"

#include "editor/CGfxBuilder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

const QString kCaption = QStringLiteral("Texture and ZivIdizo Editor");

QStringList RecentMenu(TMainForm& form) {
    QStringList paths;
    for (QAction* action : form.findChild<QMenu*>(QStringLiteral("mi_file_recent"))->actions()) {
        paths << action->text();
    }
    return paths;
}

/// Drops path on form as a file manager would; returns whether the drag was accepted.
bool Drop(TMainForm& form, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return true;
}

} // namespace

class TestMainFormSettings : public QObject {
    Q_OBJECT

private slots:
    // The title names the open library's file and marks unsaved changes with '*'.
    void titleShowsTheLibraryAndItsChanges() {
        CMainWindowHarness h;
        TMainForm& form = h.Form();
        QCOMPARE(form.windowTitle(), kCaption);
        QVERIFY(h.NewLibrary(QStringLiteral("menu")));
        QCOMPARE(form.windowTitle(), QStringLiteral("menu.igcl - ") + kCaption);
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QCOMPARE(form.windowTitle(), QStringLiteral("menu.igcl* - ") + kCaption);
        h.SaveAll();
        QCOMPARE(form.windowTitle(), QStringLiteral("menu.igcl - ") + kCaption);
        h.Start().Write(QStringLiteral("src/1.tga"), MakeTga(4, 4, 0xFF000000));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        QCOMPARE(form.windowTitle(), QStringLiteral("menu.igcl* - ") + kCaption);
        h.Messages().QueueAnswer(EMessageAnswer::No);
        h.OpenLibrary(h.Start().File(QStringLiteral("menu.igcl")));
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("Do you want to save library menu.igcl?")});
        QCOMPARE(form.windowTitle(), QStringLiteral("menu.igcl - ") + kCaption);
    }

    // The next window starts where this one left: source directory, last library of each
    // kind, recent libraries, position.
    void settingsOutliveTheWindow() {
        CMainWindowHarness h;
        QDir(h.Start().Path()).mkdir(QStringLiteral("sources"));
        const QString sources = h.Start().File(QStringLiteral("sources"));
        h.ChooseDirectory(sources);
        QVERIFY(h.NewLibrary(QStringLiteral("large"), true));
        h.SaveAll();
        QVERIFY(h.NewLibrary(QStringLiteral("first")));
        QVERIFY(h.NewLibrary(QStringLiteral("second")));
        const QString large = h.Start().File(QStringLiteral("large.lgcl"));
        const QString first = h.Start().File(QStringLiteral("first.igcl"));
        const QString second = h.Start().File(QStringLiteral("second.igcl"));
        h.Form().move(37, 41);
        const QRect geometry = h.Form().geometry();
        h.Form().close();
        QDir::setCurrent(h.Start().Path());

        TMainForm next;
        next.SetFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
        QCOMPARE(next.GetSelectedDirectory(), sources);
        QCOMPARE(next.findChild<QLabel*>(QStringLiteral("l_selected_dir"))->text(), sources);
        QCOMPARE(next.geometry(), geometry);
        QCOMPARE(RecentMenu(next), (QStringList{second, first, large}));
        QCOMPARE(QSettings().value(QStringLiteral("lastLibrary/interface")).toString(), second);
        QCOMPARE(QSettings().value(QStringLiteral("lastLibrary/large")).toString(), large);

        // A recent library opens as the kind of its file.
        next.findChild<QMenu*>(QStringLiteral("mi_file_recent"))->actions().at(2)->trigger();
        QCOMPARE(next.findChild<QLabel*>(QStringLiteral("l_active_gfxlib"))->text(), large);
        QCOMPARE(int(next.GetLibraryKind()), 3);
        QCOMPARE(RecentMenu(next), (QStringList{large, second, first}));

        // One that is gone (never saved) is reported and dropped, not made anew.
        h.Messages().Reset();
        next.findChild<QMenu*>(QStringLiteral("mi_file_recent"))->actions().at(2)->trigger();
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QVERIFY(h.Messages().Texts()[0].contains(first));
        QCOMPARE(next.findChild<QLabel*>(QStringLiteral("l_active_gfxlib"))->text(), large);
        QCOMPARE(RecentMenu(next), (QStringList{large, second}));
    }

    void recentLibrariesAreFew() {
        CMainWindowHarness h;
        for (int i = 0; i < 10; ++i) {
            QVERIFY(h.NewLibrary(QStringLiteral("lib%1").arg(i)));
        }
        const QStringList recent = RecentMenu(h.Form());
        QCOMPARE(recent.size(), 8);
        QCOMPARE(recent.first(), h.Start().File(QStringLiteral("lib9.igcl")));
    }

    // The command line's library, a recent one and a dropped one open by the kind their
    // extension names; any other file is refused and the open library stays.
    void libraryFileOpensByItsExtension_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::newRow("interface") << QStringLiteral("menu.igcl") << 0;
        QTest::newRow("large image") << QStringLiteral("back.LGCL") << 3;
        QTest::newRow("other") << QStringLiteral("notes.txt") << -1;
    }

    void libraryFileOpensByItsExtension() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("open")));
        const QString path = h.Start().File(name);
        QCOMPARE(h.Form().OpenLibraryFile(path), kind >= 0);
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(),
                 kind >= 0 ? path : h.Start().File(QStringLiteral("open.igcl")));
        QCOMPARE(int(h.Form().GetLibraryKind()), std::max(kind, 0));
        QCOMPARE(h.Messages().Messages().size(), size_t(kind >= 0 ? 0 : 1));
    }

    // A folder dropped on the window becomes the source directory; a library file is opened.
    void drops() {
        CMainWindowHarness h;
        QDir(h.Start().Path()).mkdir(QStringLiteral("dropped"));
        const QString folder = h.Start().File(QStringLiteral("dropped"));
        QVERIFY(Drop(h.Form(), folder));
        QCOMPARE(h.Form().GetSelectedDirectory(), folder);
        QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), folder);

        const QString library = h.Start().File(QStringLiteral("back.lgcl"));
        QVERIFY(Drop(h.Form(), library));
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), library);
        QCOMPARE(int(h.Form().GetLibraryKind()), 3);

        h.Start().Write(QStringLiteral("1.tga"), MakeTga(2, 2, 0xFF000000));
        QVERIFY(!Drop(h.Form(), h.Start().File(QStringLiteral("1.tga"))));
        QVERIFY(h.Messages().Messages().empty());
    }

    // Save All and Write file say in the status line what they wrote and where.
    void statusLineTellsWhatWasWritten() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("told")));
        h.SaveAll();
        const QString saved = h.Form().statusBar()->currentMessage();
        QVERIFY2(saved.contains(h.Start().File(QStringLiteral("told.igcl"))), qPrintable(saved));
        QVERIFY(saved.contains(QStringLiteral("0 objects")));
        QTest::mouseClick(h.Get<QPushButton>("btn_write_buildlog"), Qt::LeftButton);
        const QString written = h.Form().statusBar()->currentMessage();
        QVERIFY2(written.contains(h.Start().File(QStringLiteral("buildlog.txt"))),
                 qPrintable(written));
    }

    // The menu has its mnemonics and keys.
    void menuKeys() {
        CMainWindowHarness h;
        QCOMPARE(QKeySequence::mnemonic(h.Get<QMenu>("mi_file")->title()),
                 QKeySequence(Qt::ALT | Qt::Key_F));
        const struct {
            const char* action;
            QKeySequence key;
        } keys[] = {{"mi_file_new_interface", QKeySequence(Qt::CTRL | Qt::Key_N)},
                    {"mi_file_open_interface", QKeySequence(Qt::CTRL | Qt::Key_O)},
                    {"mi_file_saveall", QKeySequence(Qt::CTRL | Qt::Key_S)},
                    {"mi_file_generate", QKeySequence(Qt::Key_F5)}};
        for (const auto& key : keys) {
            QCOMPARE(h.Get<QAction>(key.action)->shortcut(), key.key);
        }

        QApplication::setActiveWindow(&h.Form());
        QVERIFY(QTest::qWaitForWindowActive(&h.Form()));
        QString offered;
        h.Form().SetFileChooser([&](QWidget*, const QString& filter, const QString&) {
            offered = filter;
            return QString();
        });
        QTest::keyClick(&h.Form(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(offered, QStringLiteral("Interface files (*.igcl)"));
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormSettings)
#include "tst_MainFormSettings.moc"
