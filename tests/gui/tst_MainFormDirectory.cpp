// The chosen directory of the main window changes only by the user: by the directory list,
// the path field above it, or a drop. It stays chosen while the list's model loads a large
// directory and after it is deleted; builds that would add many objects ask first; a build
// the user declines leaves the log and the findings as they were.
#include "CFindingsView.h"
#include "CSourceWatcher.h"
#include "support/CMainWindowHarness.h"

#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeView>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

QTreeView* Tree(CMainWindowHarness& h) {
    return h.Get<QTreeView>("DirectoryListBox");
}

QFileSystemModel* TreeModel(CMainWindowHarness& h) {
    return static_cast<QFileSystemModel*>(Tree(h)->model());
}

/// Types text into the path field and presses Enter, as the user does.
void EnterPath(CMainWindowHarness& h, const QString& text) {
    auto* field = h.Get<QLineEdit>("e_directory");
    field->clear();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

/// Makes count sub-directories d000, d001, ... of name below the start directory.
QString MakeSubDirectories(CMainWindowHarness& h, const QString& name, int count) {
    QDir start(h.Start().Path());
    for (int i = 0; i < count; ++i) {
        start.mkpath(QStringLiteral("%1/d%2").arg(name).arg(i, 3, 10, QLatin1Char('0')));
    }
    return h.Start().File(name);
}

/// Waits until the list's model has read every entry of directory.
bool Loaded(CMainWindowHarness& h, const QString& directory, int count) {
    QFileSystemModel* model = TreeModel(h);
    const QModelIndex index = model->index(directory);
    if (model->canFetchMore(index)) {
        model->fetchMore(index);
    }
    return QTest::qWaitFor([&] { return model->rowCount(model->index(directory)) == count; },
                           10000);
}

/// Writes sprites first .. first + count - 1 as 1 x 1 sources into directory.
void WriteSprites(CMainWindowHarness& h, const QString& directory, int first, int count) {
    for (int handle = first; handle < first + count; ++handle) {
        h.Start().Write(QStringLiteral("%1/%2.tga").arg(directory).arg(handle),
                        MakeTga(1, 1, 0xFF406080));
    }
}

/// Drops path on the window as a file manager does.
void Drop(TMainForm& form, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
}

/// The chosen directory as every control tells it.
void ExpectChosen(CMainWindowHarness& h, const QString& path) {
    QCOMPARE(h.Form().GetSelectedDirectory(), path);
    QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), path);
    QCOMPARE(h.Get<QLineEdit>("e_directory")->text(), path);
}

QStringList FindingRows(CFindingsView* view) {
    QStringList rows;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < CFindingsView::ColumnCount; ++column) {
            cells << model->index(row, column).data().toString();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

class TestMainFormDirectory : public QObject {
    Q_OBJECT

private slots:
    // A click in a directory of 500 entries: the choice and the view stay where the user
    // left them while the model reads and sorts the entries in the background.
    void choiceStaysWhileALargeDirectoryLoads() {
        CMainWindowHarness h;
        const QString big = MakeSubDirectories(h, QStringLiteral("big"), 500);
        EnterPath(h, big + QStringLiteral("/d250"));
        ExpectChosen(h, big + QStringLiteral("/d250"));

        QTreeView* tree = Tree(h);
        // The row above the chosen one: its parent, or a neighbour the model has read.
        const QModelIndex clicked = tree->indexAbove(tree->currentIndex());
        QVERIFY(clicked.isValid());
        QVERIFY(tree->viewport()->rect().contains(tree->visualRect(clicked).center()));
        const QString path = TreeModel(h)->filePath(clicked);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualRect(clicked).center());
        ExpectChosen(h, path);
        const int scrolled = tree->verticalScrollBar()->value();

        QVERIFY(Loaded(h, big, 500));
        // Longer than the model's delayed sorting and its watcher's first round.
        QTest::qWait(2000);
        ExpectChosen(h, path);
        QCOMPARE(TreeModel(h)->filePath(tree->currentIndex()), path);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);
    }

    // A deleted chosen directory stays chosen and is told; Generate Textures says that it is
    // missing; the neighbour the list moved to is no choice until it is clicked.
    void deletedDirectoryStaysChosen() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        const QString parent = MakeSubDirectories(h, QStringLiteral("few"), 3);
        const QString gone = parent + QStringLiteral("/d001");
        QVERIFY(Loaded(h, parent, 3));
        EnterPath(h, gone);
        ExpectChosen(h, gone);

        QVERIFY(QDir(gone).removeRecursively());
        QVERIFY(QTest::qWaitFor(
            [&] { return h.Form().statusBar()->currentMessage().contains(gone); }, 10000));
        QVERIFY(h.Form().statusBar()->currentMessage().contains(QStringLiteral("deleted")));
        QVERIFY(Loaded(h, parent, 2));
        QTest::qWait(100);
        ExpectChosen(h, gone);

        h.ClickGenerate();
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("The chosen directory %1 does not exist; nothing "
                                            "was built.")
                                 .arg(gone)});

        // Clicking the row the list shows now chooses it.
        QTreeView* tree = Tree(h);
        const QModelIndex neighbour = TreeModel(h)->index(parent + QStringLiteral("/d002"));
        tree->scrollTo(neighbour);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualRect(neighbour).center());
        ExpectChosen(h, parent + QStringLiteral("/d002"));
    }

    // The watch names the directory it watches and follows the user's choices only: a
    // deleted directory keeps it, not the neighbour the list moves to.
    void watchFollowsTheUsersChoiceOnly() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        const QString parent = MakeSubDirectories(h, QStringLiteral("watched"), 3);
        QVERIFY(Loaded(h, parent, 3));
        EnterPath(h, parent + QStringLiteral("/d000"));
        h.Get<QAction>("mi_file_watch")->trigger();
        auto* watcher = h.Get<CSourceWatcher>("SourceWatcher");
        QCOMPARE(watcher->GetDirectory(), parent + QStringLiteral("/d000"));
        QVERIFY(h.Form().statusBar()->currentMessage().startsWith(
            QStringLiteral("Watching %1:").arg(parent + QStringLiteral("/d000"))));

        EnterPath(h, parent + QStringLiteral("/d001"));
        QCOMPARE(watcher->GetDirectory(), parent + QStringLiteral("/d001"));
        QVERIFY(h.Form().statusBar()->currentMessage().startsWith(
            QStringLiteral("Watching %1:").arg(parent + QStringLiteral("/d001"))));

        QVERIFY(QDir(parent + QStringLiteral("/d001")).removeRecursively());
        QVERIFY(Loaded(h, parent, 2));
        QTest::qWait(200);
        QCOMPARE(watcher->GetDirectory(), parent + QStringLiteral("/d001"));
        ExpectChosen(h, parent + QStringLiteral("/d001"));
        h.Get<QAction>("mi_file_watch")->trigger(); // off again, for the next test
    }

    // The path field: Enter chooses what it names (relative to the chosen directory too);
    // anything else is told and changes nothing.
    void pathFieldChooses_data() {
        QTest::addColumn<QString>("typed"); // "@" stands for the start directory
        QTest::addColumn<QString>("chosen");
        QTest::newRow("absolute") << QStringLiteral("@/a/b") << QStringLiteral("@/a/b");
        QTest::newRow("trailing slash") << QStringLiteral("@/a/b/") << QStringLiteral("@/a/b");
        QTest::newRow("dots") << QStringLiteral("@/a/b/../b") << QStringLiteral("@/a/b");
        QTest::newRow("relative") << QStringLiteral("a") << QStringLiteral("@/a");
        QTest::newRow("a file") << QStringLiteral("@/a/file.tga") << QString();
        QTest::newRow("missing") << QStringLiteral("@/nothing") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void pathFieldChooses() {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        CMainWindowHarness h;
        const QString start = h.Start().Path();
        QVERIFY(QDir(start).mkpath(QStringLiteral("a/b")));
        h.Start().Write(QStringLiteral("a/file.tga"), MakeTga(1, 1, 0xFF000000));
        ExpectChosen(h, start);

        typed.replace(QLatin1Char('@'), start);
        EnterPath(h, typed);
        if (chosen.isEmpty()) {
            QCOMPARE(h.Form().GetSelectedDirectory(), start);
            QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), start);
            QVERIFY2(h.Form().statusBar()->currentMessage().contains(
                         QStringLiteral("is not a directory")),
                     qPrintable(h.Form().statusBar()->currentMessage()));
        } else {
            chosen.replace(QLatin1Char('@'), start);
            ExpectChosen(h, chosen);
            QCOMPARE(TreeModel(h)->filePath(Tree(h)->currentIndex()), chosen);
            QCOMPARE(QDir::currentPath(), chosen);
        }
        QVERIFY(h.Messages().Messages().empty());
    }

    // The field follows every choice, shows the choice again when left without Enter, and
    // completes directories only.
    void pathFieldShowsTheChoiceAndCompletes() {
        CMainWindowHarness h;
        const QString start = h.Start().Path();
        QVERIFY(QDir(start).mkpath(QStringLiteral("compA")));
        QVERIFY(QDir(start).mkpath(QStringLiteral("compB")));
        h.Start().Write(QStringLiteral("compfile.tga"), MakeTga(1, 1, 0xFF000000));
        auto* field = h.Get<QLineEdit>("e_directory");

        h.ChooseDirectory(start + QStringLiteral("/compA"));
        QCOMPARE(field->text(), start + QStringLiteral("/compA"));
        Drop(h.Form(), start + QStringLiteral("/compB"));
        ExpectChosen(h, start + QStringLiteral("/compB"));

        field->setText(QStringLiteral("half typed"));
        emit field->editingFinished(); // the field lost the focus
        QCOMPARE(field->text(), start + QStringLiteral("/compB"));

        QCompleter* completer = field->completer();
        QVERIFY(completer != nullptr);
        field->clear();
        QTest::keyClicks(field, start + QStringLiteral("/comp"));
        QCOMPARE(completer->completionPrefix(), start + QStringLiteral("/comp"));
        QVERIFY(QTest::qWaitFor([&] { return completer->completionCount() >= 2; }, 10000));
        QStringList offered;
        for (int row = 0; completer->setCurrentRow(row); ++row) {
            offered << completer->currentCompletion();
        }
        offered.sort();
        QCOMPARE(offered,
                 (QStringList{start + QStringLiteral("/compA"), start + QStringLiteral("/compB")}));
    }

    // A build that would more than double a library by 200 objects or more asks first;
    // No changes nothing. A new library is not asked.
    void additionsGuard_data() {
        QTest::addColumn<int>("existing"); // sprites built before, 0 for a new library
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("objects"); // after the build
        QTest::newRow("many, No") << 3 << 250 << true << int(EMessageAnswer::No) << 3;
        QTest::newRow("many, Yes") << 3 << 250 << true << int(EMessageAnswer::Yes) << 253;
        QTest::newRow("fewer than 200") << 3 << 150 << false << 0 << 153;
        QTest::newRow("not doubling") << 220 << 210 << false << 0 << 430;
        QTest::newRow("new library") << 0 << 250 << false << 0 << 250;
    }

    void additionsGuard() {
        QFETCH(int, existing);
        QFETCH(int, added);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(int, objects);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        WriteSprites(h, QStringLiteral("parent/child"), 1, existing);
        if (existing > 0) {
            h.ChooseDirectory(h.Start().File(QStringLiteral("parent/child")));
            h.ClickGenerate();
            QVERIFY(h.Messages().Messages().empty());
        }
        WriteSprites(h, QStringLiteral("parent"), existing + 1, added);
        const QString log = h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText();

        if (asked) {
            h.Messages().QueueAnswer(static_cast<EMessageAnswer>(answer));
        }
        h.ChooseDirectory(h.Start().File(QStringLiteral("parent")));
        h.ClickGenerate();
        if (asked) {
            QCOMPARE(h.Messages().Messages().size(), size_t(1));
            const Forms::SMessage& question = h.Messages().Messages()[0];
            QCOMPARE(question.buttons, Forms::EMessageButtons::YesNo);
            QVERIFY2(question.text.contains(QStringLiteral("would add %1 objects to a library "
                                                           "of %2.")
                                                .arg(added)
                                                .arg(existing)),
                     qPrintable(question.text));
            QVERIFY(question.text.endsWith(QStringLiteral("Build anyway?")));
        } else {
            QVERIFY(h.Messages().Messages().empty());
        }
        QCOMPARE(static_cast<int>(h.Form().GetLibrary()->GetObjects().size()), objects);
        if (answer == int(EMessageAnswer::No)) {
            QCOMPARE(h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText(), log);
            QCOMPARE(h.Form().statusBar()->currentMessage(),
                     QStringLiteral("Generate Textures was cancelled: nothing changed."));
        }
    }

    // The watch's build asks the same question; No leaves the library as it was.
    void additionsGuardAppliesToTheWatch() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        WriteSprites(h, QStringLiteral("watched"), 1, 3);
        h.ChooseDirectory(h.Start().File(QStringLiteral("watched")));
        h.ClickGenerate();
        h.Get<QAction>("mi_file_watch")->trigger();
        auto* watcher = h.Get<CSourceWatcher>("SourceWatcher");

        h.Messages().QueueAnswer(EMessageAnswer::No);
        WriteSprites(h, QStringLiteral("watched"), 4, 250);
        QVERIFY(QTest::qWaitFor([&] { return watcher->SettleTimer().isActive(); }, 10000));
        watcher->SettleTimer().stop();
        QVERIFY(
            QMetaObject::invokeMethod(&watcher->SettleTimer(), "timeout", Qt::DirectConnection));
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QVERIFY(h.Messages().Texts()[0].contains(
            QStringLiteral("would add 250 objects to a library of 3.")));
        QCOMPARE(h.Form().GetLibrary()->GetObjects().size(), size_t(3));
        h.Get<QAction>("mi_file_watch")->trigger(); // off again, for the next test
    }

    // A declined build shows nothing of itself: the log and the findings of the last build
    // stay; the status line says nothing changed.
    void declinedBuildKeepsLogAndFindings() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        h.Start().Write(QStringLiteral("src/1.tga"), MakeTga(4, 4, 0xFF102030));
        h.Start().Write(QStringLiteral("src/5.tga"), MakeTga(300, 2, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        auto* view = h.Get<CFindingsView>("lv_findings");
        const QString log = h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText();
        const QStringList findings = FindingRows(view);
        QVERIFY(!log.isEmpty());
        QVERIFY(!findings.isEmpty());

        QVERIFY(QFile::remove(h.Start().File(QStringLiteral("src/1.tga"))));
        QVERIFY(QFile::remove(h.Start().File(QStringLiteral("src/5.tga"))));
        h.Messages().QueueAnswer(EMessageAnswer::No);
        h.ClickGenerate();
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QCOMPARE(h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText(), log);
        QCOMPARE(FindingRows(view), findings);
        QCOMPARE(h.Form().statusBar()->currentMessage(),
                 QStringLiteral("Generate Textures was cancelled: nothing changed."));
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 1);
    }

    // Open and New start clean: no log, no findings, no status line of the library before.
    void openAndNewStartClean_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("New Library") << false;
        QTest::newRow("Open Library") << true;
    }

    void openAndNewStartClean() {
        QFETCH(bool, open);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("first")));
        h.Start().Write(QStringLiteral("src/5.tga"), MakeTga(300, 2, 0xFF102030));
        h.Start().Write(QStringLiteral("src/1.tga"), MakeTga(4, 4, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        h.SaveAll();
        h.Form().statusBar()->showMessage(QStringLiteral("something of the first library"));
        auto* view = h.Get<CFindingsView>("lv_findings");
        QVERIFY(view->model()->rowCount() > 0);
        QVERIFY(!h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText().isEmpty());

        if (open) {
            h.OpenLibrary(h.Start().File(QStringLiteral("first.igcl")));
        } else {
            QVERIFY(h.NewLibrary(QStringLiteral("second")));
        }
        QCOMPARE(h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText(), QString());
        QCOMPARE(view->model()->rowCount(), 0);
        QCOMPARE(view->GetFindings().size(), size_t(0));
        QCOMPARE(h.Form().statusBar()->currentMessage(), QString());
        QCOMPARE(h.Get<QAbstractButton>("btn_findings_errors")->text(), QStringLiteral("Errors 0"));
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormDirectory)
#include "tst_MainFormDirectory.moc"
