// The directory tree under a real X server (xcb): its rows come from the file system
// model's background loading, which the offscreen platform may paint and lay out otherwise.
// A click in a directory of 500 entries keeps the choice and the view while the entries
// arrive; keys still scroll to the row they move to.
#include "support/CMainWindowHarness.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTreeView>

using GuiTest::CMainWindowHarness;

class TestDirectoryTreeOnX : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    void clickedChoiceStaysWhileEntriesArrive() {
        CMainWindowHarness h;
        QVERIFY(QTest::qWaitForWindowExposed(&h.Form()));
        QDir start(h.Start().Path());
        for (int i = 0; i < 500; ++i) {
            QVERIFY(start.mkpath(QStringLiteral("big/d%1").arg(i, 3, 10, QLatin1Char('0'))));
        }
        const QString big = h.Start().File(QStringLiteral("big"));
        auto* field = h.Get<QLineEdit>("e_directory");
        field->clear();
        QTest::keyClicks(field, big + QStringLiteral("/d250"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(h.Form().GetSelectedDirectory(), big + QStringLiteral("/d250"));

        auto* tree = h.Get<QTreeView>("DirectoryListBox");
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        const QModelIndex clicked = tree->indexAbove(tree->currentIndex());
        QVERIFY(clicked.isValid());
        const QString path = model->filePath(clicked);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualRect(clicked).center());
        QCOMPARE(h.Form().GetSelectedDirectory(), path);
        const int scrolled = tree->verticalScrollBar()->value();

        QVERIFY(QTest::qWaitFor([&] { return model->rowCount(model->index(big)) == 500; }, 10000));
        // Longer than the model's delayed sorting and the view's own delayed auto-scroll.
        QTest::qWait(2000);
        QCOMPARE(h.Form().GetSelectedDirectory(), path);
        QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), path);
        QCOMPARE(field->text(), path);
        QCOMPARE(model->filePath(tree->currentIndex()), path);
        QCOMPARE(tree->verticalScrollBar()->value(), scrolled);

        // Keys move the choice and bring its row into view.
        tree->setFocus();
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(tree, Qt::Key_Down);
        }
        const QString moved = model->filePath(tree->currentIndex());
        QCOMPARE(h.Form().GetSelectedDirectory(), moved);
        QVERIFY(tree->viewport()->rect().intersects(tree->visualRect(tree->currentIndex())));
    }
};

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    GuiTest::CPrivateSettings settings;
    TestDirectoryTreeOnX test;
    return QTest::qExec(&test, argc, argv);
}

#include "xcb_DirectoryTree.moc"
