// The findings list below the build log: every finding of the last build, those the log does
// not print included, and a double click that chooses the finding's object.
#include "CFindingsView.h"
#include "support/CMainWindowHarness.h"

#include "gfx/AGfxObject.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>

using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

/// An uncompressed 24-bit TGA stored bottom-up (no alpha, not flipped) of one colour 0xRRGGBB.
QByteArray MakeTga24(int width, int height, uint32_t rgb) {
    QByteArray bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = static_cast<char>(width & 0xFF);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xFF);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 24;
    for (int i = 0; i < width * height; ++i) {
        bytes.append(static_cast<char>(rgb & 0xFF));
        bytes.append(static_cast<char>(rgb >> 8 & 0xFF));
        bytes.append(static_cast<char>(rgb >> 16 & 0xFF));
    }
    return bytes;
}

/// Each row of the view as "severity code handle source-file-name".
QStringList Rows(CFindingsView* view) {
    QStringList rows;
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const auto text = [&](int column) { return model->index(row, column).data().toString(); };
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(text(CFindingsView::ColumnSeverity), text(CFindingsView::ColumnCode),
                         text(CFindingsView::ColumnHandle),
                         text(CFindingsView::ColumnSource).section(QLatin1Char('/'), -1));
    }
    return rows;
}

/// The row of the finding with code about the file named name, or -1.
int RowOf(CFindingsView* view, const QString& code, const QString& name) {
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, CFindingsView::ColumnCode).data().toString() == code &&
            model->index(row, CFindingsView::ColumnSource)
                .data(Qt::ToolTipRole)
                .toString()
                .endsWith(name)) {
            return row;
        }
    }
    return -1;
}

/// Scrolls to row and double-clicks it as a person does: press, release, double click, release.
void DoubleClickRow(CFindingsView* view, int row) {
    QVERIFY(row >= 0);
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

class TestMainFormFindings : public QObject {
    Q_OBJECT

private slots:
    void listsFindingsTheLogDoesNotPrint_data() {
        QTest::addColumn<bool>("use32Bit");
        QTest::addColumn<QStringList>("rows");
        // A 24-bit source has no alpha: invisible in 16-bit A4R4G4B4 textures only. The
        // 32-bit source is stored top-down; the oversized one is logged and listed. Errors
        // come first, the rest in the build's order.
        QTest::newRow("16-bit") << false
                                << QStringList{QStringLiteral("error image-too-big 5 5.tga"),
                                               QStringLiteral("warning image-invisible 7 7.tga"),
                                               QStringLiteral("warning image-flipped 1 1.tga"),
                                               QStringLiteral("warning image-flipped 5 5.tga")};
        QTest::newRow("32-bit") << true
                                << QStringList{QStringLiteral("error image-too-big 5 5.tga"),
                                               QStringLiteral("warning image-flipped 1 1.tga"),
                                               QStringLiteral("warning image-flipped 5 5.tga")};
    }
    void listsFindingsTheLogDoesNotPrint() {
        QFETCH(bool, use32Bit);
        QFETCH(QStringList, rows);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui"), false, use32Bit));
        h.Start().Write(QStringLiteral("src/a/7.tga"), MakeTga24(6, 4, 0x3080C0));
        h.Start().Write(QStringLiteral("src/b/1.tga"), MakeTga(4, 4, 0xFF102030));
        h.Start().Write(QStringLiteral("src/c/5.tga"), MakeTga(300, 2, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();

        auto* view = h.Get<CFindingsView>("lv_findings");
        QStringList shown = Rows(view);
        // The handle notes of the gaps below 7 are listed too; they are not the point here.
        shown.removeIf([](const QString& row) { return row.startsWith(QLatin1String("note")); });
        QCOMPARE(shown, rows);
        // The log keeps its own lines: the unprinted findings are not among them.
        const QString log = h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText();
        QVERIFY(!log.contains(QLatin1String("invisible")));
        QVERIFY(!log.contains(QLatin1String("top-down")));
        QVERIFY(log.contains(QLatin1String("5.tga")));

        // The next build's findings replace them.
        QFile::remove(h.Start().File(QStringLiteral("src/c/5.tga")));
        h.ClickGenerate();
        QCOMPARE(RowOf(view, QStringLiteral("image-too-big"), QStringLiteral("5.tga")), -1);
    }

    void doubleClickChoosesTheObject() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        h.Start().Write(QStringLiteral("src/2.tga"), MakeTga24(6, 4, 0x3080C0));
        h.Start().Write(QStringLiteral("src/anim/3a2_0.tga"), MakeTga(5, 5, 0xFF102030));
        h.Start().Write(QStringLiteral("src/anim/3a2_1.tga"), MakeTga24(7, 5, 0x102030));
        h.Start().Write(QStringLiteral("src/big/5.tga"), MakeTga(300, 2, 0xFF102030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        auto* view = h.Get<CFindingsView>("lv_findings");
        auto* pages = h.Get<QTabWidget>("PageControl");
        auto* sprites = h.Get<QListWidget>("lb_sprites");
        auto* frames = h.Get<QListWidget>("lb_a_frames");

        // A sprite's source: the sprite is chosen in its list and shown in its panel.
        pages->setCurrentWidget(h.Get<QWidget>("ts_animations"));
        DoubleClickRow(view,
                       RowOf(view, QStringLiteral("image-invisible"), QStringLiteral("/2.tga")));
        QCOMPARE(pages->currentWidget(), h.Get<QWidget>("ts_sprites"));
        QVERIFY(sprites->currentItem() != nullptr);
        QCOMPARE(sprites->currentItem()->text(), QStringLiteral("2"));
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), 2);
        QCOMPARE(h.Get<QLabel>("l_s_width")->text(), QStringLiteral("6"));

        // An animation entry's source: the animation and that entry. The file is named from
        // the built directory; the whole path is the tool tip.
        const int entry =
            RowOf(view, QStringLiteral("image-invisible"), QStringLiteral("3a2_1.tga"));
        const QModelIndex source = view->model()->index(entry, CFindingsView::ColumnSource);
        QCOMPARE(source.data().toString(), QStringLiteral("anim/3a2_1.tga"));
        QCOMPARE(source.data(Qt::ToolTipRole).toString(),
                 h.Start().File(QStringLiteral("src/anim/3a2_1.tga")));
        DoubleClickRow(view, entry);
        QCOMPARE(pages->currentWidget(), h.Get<QWidget>("ts_animations"));
        QVERIFY(h.Form().GetSelectedAnimation() != nullptr);
        QCOMPARE(h.Form().GetSelectedAnimation()->GetHandle(), 3);
        QCOMPARE(frames->currentRow(), 1);
        QCOMPARE(h.Get<QLabel>("l_a_width")->text(), QStringLiteral("7"));

        // A file that made no object: its path in the status line, the selection kept.
        const QString big = h.Start().File(QStringLiteral("src/big/5.tga"));
        DoubleClickRow(view, RowOf(view, QStringLiteral("image-too-big"), QStringLiteral("5.tga")));
        QVERIFY2(h.Form().statusBar()->currentMessage().contains(big),
                 qPrintable(h.Form().statusBar()->currentMessage()));
        QCOMPARE(h.Form().GetSelectedAnimation()->GetHandle(), 3);
        QVERIFY(h.Messages().Messages().empty());
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormFindings)
#include "tst_MainFormFindings.moc"
