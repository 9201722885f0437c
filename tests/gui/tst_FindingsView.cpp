// The findings list: errors first, then warnings, then notes, each in the build's order;
// columns sort on a header click; toggle buttons per severity with their counts; a filter.
#include "CFindingsView.h"
#include "support/GuiTestSupport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using EditorBrin::EFindingCode;
using EditorBrin::EFindingSeverity;
using EditorBrin::SBuildFinding;

namespace {

// The one path string feeds two fields: "7.tga" gives the text "7.tga text" and the path
// "/src/7.tga". No severity is passed in, so the grouping the tests expect rests on the code
// alone.
SBuildFinding Finding(EFindingCode code, uint32_t handle, const char* path) {
    SBuildFinding finding(code, Basic::CCharString(path) + " text");
    finding.handle = handle;
    finding.path = Basic::CCharString("/src/") + path;
    return finding;
}

/// In the build's order: a note, a warning, an error, a warning, an error, a note.
std::vector<SBuildFinding> MixedFindings() {
    // The handles run 4, 30, 7, 12, 100, 2, so neither a sort by handle nor the grouping by
    // severity can pass for the build's order. Each severity has two entries to show how ties are
    // kept, and 7 beside 100 tells a numeric sort from a textual one.
    return {Finding(EFindingCode::HandleMissing, 4, "gap"),
            Finding(EFindingCode::ImageFlipped, 30, "30.tga"),
            Finding(EFindingCode::ImageTooBig, 7, "7.tga"),
            Finding(EFindingCode::ImageInvisible, 12, "12.tga"),
            Finding(EFindingCode::ImageUnreadable, 100, "100.tga"),
            Finding(EFindingCode::HandleMissing, 2, "gap2")};
}

/// A findings view with its buttons and filter, as the main window has them.
struct SFindingsPanel {
    // The widgets are children of the window, which deletes them. The controls are attached before
    // the findings are set, so the first counts already reach the buttons.
    SFindingsPanel() {
        auto* layout = new QVBoxLayout(&window);
        for (QToolButton*& button : buttons) {
            button = new QToolButton(&window);
            layout->addWidget(button);
        }
        filter = new QLineEdit(&window);
        view = new CFindingsView(&window);
        layout->addWidget(filter);
        layout->addWidget(view);
        // The argument order fixes the index used throughout the tests: 0 is errors, 1 is warnings
        // and 2 is notes.
        view->AttachControls(buttons[0], buttons[1], buttons[2], filter);
        // The second argument is the directory that the source column leaves out: "/src/7.tga" is
        // expected to read "7.tga".
        view->SetFindings(MixedFindings(), QStringLiteral("/src"));
        window.resize(700, 300);
        // The tests click at positions taken from the header and the rows, so the window gets a
        // size and is shown before any of them are computed.
        window.show();
    }

    /// The shown rows by the source file column.
    QStringList Sources() const {
        QStringList rows;
        // This is the model the view displays, so the rows come back sorted and filtered as on
        // screen, not in the build's order.
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows << model->index(row, CFindingsView::ColumnSource).data().toString();
        }
        return rows;
    }

    // Owns the widgets that the pointers below refer to; they are valid as long as this window
    // lives.
    QWidget window;
    QToolButton* buttons[3] = {};
    QLineEdit* filter = nullptr;
    CFindingsView* view = nullptr;
};

// Clicks the middle of a column's header, away from the edges where a drag would resize it. A
// section that starts at 100 and is 80 wide is clicked at x = 140. The event goes to the viewport
// because that is the widget in which a header handles its mouse input.
void ClickHeader(CFindingsView* view, int column) {
    QHeaderView* header = view->header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

// Every test builds its own panel, so sort order, toggles and filter start afresh and the tests
// can run in any order.
class TestFindingsView : public QObject {
    Q_OBJECT

private slots:
    void errorsFirstThenWarningsThenNotes() {
        SFindingsPanel panel;
        // Within a severity the build's order decides, not the handle: warning 30 came before
        // warning 12 and stays there.
        QCOMPARE(panel.Sources(), (QStringList{QStringLiteral("7.tga"), QStringLiteral("100.tga"),
                                               QStringLiteral("30.tga"), QStringLiteral("12.tga"),
                                               QStringLiteral("gap"), QStringLiteral("gap2")}));
        QCOMPARE(panel.buttons[0]->text(), QStringLiteral("Errors 2"));
        QCOMPARE(panel.buttons[1]->text(), QStringLiteral("Warnings 2"));
        QCOMPARE(panel.buttons[2]->text(), QStringLiteral("Notes 2"));
        for (QToolButton* button : panel.buttons) {
            QVERIFY(button->isCheckable());
            QVERIFY(button->isChecked());
        }
    }

    // A click on a header sorts by that column, a second click the other way; the handle
    // sorts as a number; equal keys keep the build's order either way.
    void headerClickSorts_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QStringList>("sources");
        // As numbers the handles give 2, 4, 7, 12, 30, 100. Sorted as text, 100 and 12 would come
        // before 2.
        QTest::newRow("handle") << int(CFindingsView::ColumnHandle) << 1
                                << QStringList{QStringLiteral("gap2"),   QStringLiteral("gap"),
                                               QStringLiteral("7.tga"),  QStringLiteral("12.tga"),
                                               QStringLiteral("30.tga"), QStringLiteral("100.tga")};
        QTest::newRow("handle, descending")
            << int(CFindingsView::ColumnHandle) << 2
            << QStringList{QStringLiteral("100.tga"), QStringLiteral("30.tga"),
                           QStringLiteral("12.tga"),  QStringLiteral("7.tga"),
                           QStringLiteral("gap"),     QStringLiteral("gap2")};
        // One click is enough for descending, because the view starts out sorted by severity
        // ascending. The result is not the starting list read backwards: gap still precedes gap2,
        // and 7.tga still precedes 100.tga.
        QTest::newRow("severity, descending")
            << int(CFindingsView::ColumnSeverity) << 1
            << QStringList{QStringLiteral("gap"),    QStringLiteral("gap2"),
                           QStringLiteral("30.tga"), QStringLiteral("12.tga"),
                           QStringLiteral("7.tga"),  QStringLiteral("100.tga")};
        // The expected order is the alphabetical one of the code names, from HandleMissing through
        // ImageFlipped, ImageInvisible and ImageTooBig to ImageUnreadable. The two HandleMissing
        // rows tie and keep the build's order.
        QTest::newRow("code") << int(CFindingsView::ColumnCode) << 1
                              << QStringList{QStringLiteral("gap"),    QStringLiteral("gap2"),
                                             QStringLiteral("30.tga"), QStringLiteral("12.tga"),
                                             QStringLiteral("7.tga"),  QStringLiteral("100.tga")};
    }

    void headerClickSorts() {
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QStringList, sources);
        SFindingsPanel panel;
        for (int i = 0; i < clicks; ++i) {
            ClickHeader(panel.view, column);
        }
        QCOMPARE(panel.Sources(), sources);
    }

    // The toggles hide and show a severity; the counts stay those of the whole build.
    void togglesAndFilter_data() {
        QTest::addColumn<QList<bool>>("shown"); // errors, warnings, notes
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("no errors")
            << QList<bool>{false, true, true} << QString()
            << QStringList{QStringLiteral("30.tga"), QStringLiteral("12.tga"),
                           QStringLiteral("gap"), QStringLiteral("gap2")};
        QTest::newRow("errors only")
            << QList<bool>{true, false, false} << QString()
            << QStringList{QStringLiteral("7.tga"), QStringLiteral("100.tga")};
        QTest::newRow("none") << QList<bool>{false, false, false} << QString() << QStringList{};
        // The filter ignores case and matches inside the name: "0.TGA" finds 100.tga and 30.tga
        // but not 7.tga or 12.tga. The error still comes before the warning.
        QTest::newRow("filter by file")
            << QList<bool>{true, true, true} << QStringLiteral("0.TGA")
            << QStringList{QStringLiteral("100.tga"), QStringLiteral("30.tga")};
        // No path or text in the list contains "image-too", so this match has to come from the
        // code.
        QTest::newRow("filter by code")
            << QList<bool>{true, true, true} << QStringLiteral("image-too")
            << QStringList{QStringLiteral("7.tga")};
        // The column shows just "gap", so the match has to come from the whole path. It is a
        // partial match, which is why gap2 is found too.
        QTest::newRow("filter by full path")
            << QList<bool>{true, true, true} << QStringLiteral("/src/gap")
            << QStringList{QStringLiteral("gap"), QStringLiteral("gap2")};
        // A row must pass both tests: "gap" matches two notes, and notes are switched off, so
        // nothing is left.
        QTest::newRow("filter and toggle")
            << QList<bool>{true, true, false} << QStringLiteral("gap") << QStringList{};
    }

    void togglesAndFilter() {
        QFETCH(QList<bool>, shown);
        QFETCH(QString, filter);
        QFETCH(QStringList, sources);
        SFindingsPanel panel;
        for (int severity = 0; severity < 3; ++severity) {
            // The buttons start checked and a click flips them, so just the severities to be
            // hidden are clicked.
            if (!shown[severity]) {
                QTest::mouseClick(panel.buttons[severity], Qt::LeftButton);
                QVERIFY(!panel.buttons[severity]->isChecked());
            }
        }
        QTest::keyClicks(panel.filter, filter);
        QCOMPARE(panel.Sources(), sources);
        // Holds in the rows that hide the errors as well, since the count does not depend on what
        // is shown.
        QCOMPARE(panel.buttons[0]->text(), QStringLiteral("Errors 2"));

        // Everything comes back.
        panel.filter->clear();
        for (QToolButton* button : panel.buttons) {
            // Setting the state works for buttons in either state; a click would switch off those
            // still checked.
            button->setChecked(true);
        }
        QCOMPARE(panel.Sources().size(), 6);
    }

    // A double click on a sorted, filtered row reports that row's finding.
    void doubleClickReportsTheShownFinding() {
        SFindingsPanel panel;
        QTest::keyClicks(panel.filter, QStringLiteral("12.tga"));
        // The remaining row is row 0 of the view but the fourth finding of the build. Taking the
        // view's row as an index into the findings would report handle 4 instead of 12.
        QCOMPARE(panel.Sources(), QStringList{QStringLiteral("12.tga")});
        std::vector<uint32_t> chosen;
        // A finding without a handle would be recorded as 0, which cannot be mistaken for the
        // expected 12.
        QObject::connect(
            panel.view, &CFindingsView::FindingChosen,
            [&](const SBuildFinding& finding) { chosen.push_back(finding.handle.value_or(0)); });
        const QModelIndex index = panel.view->model()->index(0, 0);
        // The rectangle is in viewport coordinates, so the mouse events below are sent to the
        // viewport and not to the view itself.
        const QPoint centre = panel.view->visualRect(index).center();
        // As a person does: press, release, double click, release.
        QTest::mouseClick(panel.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(panel.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(panel.view->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        // Comparing the whole list also shows that the single click reported nothing and the
        // double click reported once.
        QCOMPARE(chosen, std::vector<uint32_t>{12u});
    }

    // New findings bring new counts.
    void countsFollowTheFindings() {
        SFindingsPanel panel;
        panel.view->SetFindings({Finding(EFindingCode::ImageTooBig, 1, "1.tga")}, QString());
        QCOMPARE(panel.buttons[0]->text(), QStringLiteral("Errors 1"));
        QCOMPARE(panel.buttons[1]->text(), QStringLiteral("Warnings 0"));
        QCOMPARE(panel.view->CountOf(EFindingSeverity::Note), 0);
        // An empty list must bring the counts down to zero rather than leave the previous ones
        // standing.
        panel.view->SetFindings({}, QString());
        QCOMPARE(panel.buttons[0]->text(), QStringLiteral("Errors 0"));
    }
};

ZENTAB_GUI_TEST_MAIN(TestFindingsView)
#include "tst_FindingsView.moc"
