// "Export Edits..." and "Import Edits...": the library's hand edits as a text file.
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>

using GuiTest::CMainWindowHarness;

namespace {

/// An interface library of a sprite 10 and an animation 20 of three images, with its texture.
void FillLibrary(CMainWindowHarness& h) {
    // The tests below rely on the state this leaves: sprite 10 with flags 0, the first animation
    // image at origin (0, 0), and a library that doesn't yet count as changed.
    GuiTest::FillSpriteAndAnimation(h, 0, 0, 3);
}

// Runs the menu action with a chooser that answers path at once in place of a file dialog. The
// lambda holds its own copy of path because the form keeps the chooser after this call returns. It
// stays set until the next call replaces it.
void ExportEdits(CMainWindowHarness& h, const QString& path) {
    h.Form().SetEditsSaveChooser([path](QWidget*, const QString&, const QString&) { return path; });
    h.Get<QAction>("mi_file_exportedits")->trigger();
}

// Works as ExportEdits does, but through the form's general file chooser, which is set apart from
// the one for saving edits.
void ImportEdits(CMainWindowHarness& h, const QString& path) {
    h.Form().SetFileChooser([path](QWidget*, const QString&, const QString&) { return path; });
    h.Get<QAction>("mi_file_importedits")->trigger();
}

} // namespace

// Qt Test runs each private slot as a test of its own. Each one builds its own harness and
// library, so none depends on what another left behind.
class TestMainFormEdits : public QObject {
    Q_OBJECT

private slots:
    // One origin moved in the editor is one changed line of the exported file.
    void movingOneOriginChangesOneLineOfTheExport() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("edits")));
        FillLibrary(h);
        const QString before = h.Start().File(QStringLiteral("before.json"));
        ExportEdits(h, before);

        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        // The catcher has to exist before the click on "btn_a_edit": the editor is modal, so that
        // click returns only once the editor has closed, and the callback does its work in
        // between.
        GuiTest::CModalCatcher catcher("TEditForm", [](QWidget* editor) {
            // One click moves the origin one to the right, from (0, 0) to (1, 0), which gives the
            // "[1, 0]" line expected below.
            QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_originright"),
                              Qt::LeftButton);
            QTest::mouseClick(GuiTest::Find<QPushButton>(editor, "btn_save"), Qt::LeftButton);
        });
        QTest::mouseClick(h.Get<QPushButton>("btn_a_edit"), Qt::LeftButton);
        QCOMPARE(catcher.Caught(), 1);

        const QString after = h.Start().File(QStringLiteral("after.json"));
        ExportEdits(h, after);
        QVERIFY(h.Messages().Messages().empty());
        const QList<QByteArray> a = GuiTest::ReadFile(before).split('\n');
        const QList<QByteArray> b = GuiTest::ReadFile(after).split('\n');
        // Equal line counts keep b[i] in range in the loop; QCOMPARE leaves the test when they
        // differ.
        QCOMPARE(a.size(), b.size());
        QList<QByteArray> changed;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                changed.append(b[i]);
            }
        }
        // The first image of the animation, at origin (0, 0) before.
        QCOMPARE(changed, QList<QByteArray>{QByteArray("        [1, 0],")});

        // The library itself is never taken for the edits file.
        h.SaveAll();
        const QString library = h.Start().File(QStringLiteral("edits.igcl"));
        // Read after SaveAll, so the comparison at the end sees only what the refused export might
        // have written.
        const QByteArray saved = GuiTest::ReadFile(library);
        ExportEdits(h, library);
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QCOMPARE(GuiTest::ReadFile(library), saved);
    }

    // Import sets the values and marks the library changed; skipped edits are named, and a
    // malformed file changes nothing.
    void importSetsValuesNamesSkippedEditsAndRefusesMalformedFiles() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("imports")));
        FillLibrary(h);
        QVERIFY(!h.Form().IsLibraryChanged());

        const QString malformed = h.Start().File(QStringLiteral("malformed.json"));
        // The comma between the two objects is missing. The parser meets the second "{" after two
        // spaces on the second line, hence the position 2:3 in the message.
        h.Start().Write(QStringLiteral("malformed.json"),
                        QByteArray("{\"objects\": [{\"handle\": 10, \"kind\": \"sprite\", "
                                   "\"flags\": 1}\n  {\"handle\": 20}]}\n"));
        ImportEdits(h, malformed);
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY2(h.Messages().Messages()[0].text.contains(QStringLiteral("malformed.json:2:3:")),
                 qPrintable(h.Messages().Messages()[0].text));
        // The first object is well formed and asks for flags 1; a value of 0 shows that nothing
        // ahead of the error was applied.
        QCOMPARE(h.Form().GetLibrary()->FindObject(10)->GetFlags(), 0u);
        QVERIFY(!h.Form().IsLibraryChanged());

        // Drops the malformed file's error, so the count of one below belongs to the next import
        // alone.
        h.Messages().Reset();
        const QString edits = h.Start().File(QStringLiteral("edits.json"));
        // Handle 10 exists and takes its values, while 99 is not in the library and is skipped;
        // one bad entry doesn't stop the others.
        h.Start().Write(QStringLiteral("edits.json"),
                        QByteArray("{\"objects\": [{\"handle\": 10, \"kind\": \"sprite\", "
                                   "\"flags\": 1, \"origins\": [[7, 8]]}, {\"handle\": 99, "
                                   "\"kind\": \"sprite\"}]}\n"));
        ImportEdits(h, edits);
        const GfxBrin::AGfxObject* sprite = h.Form().GetLibrary()->FindObject(10);
        QCOMPARE(sprite->GetFlags(), 1u);
        QCOMPARE(sprite->GetImageAt(0)->GetOriginX(), 7);
        QVERIFY(h.Form().IsLibraryChanged());
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QVERIFY2(h.Messages().Messages()[0].text.contains(QStringLiteral("handle 99")),
                 qPrintable(h.Messages().Messages()[0].text));
    }

    // A file the JSON parser throws on (a number beyond a double) is refused in a message;
    // the editor keeps running with its unsaved change.
    void importOfANumberBeyondADoubleShowsAnErrorAndKeepsTheChange() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("overflow")));
        FillLibrary(h);
        const QString good = h.Start().File(QStringLiteral("good.json"));
        h.Start().Write(QStringLiteral("good.json"),
                        QByteArray("{\"objects\": [{\"handle\": 10, \"kind\": \"sprite\", "
                                   "\"flags\": 1}]}\n"));
        // Creates the unsaved change that the failing import must leave alone. With no edit
        // skipped, the import shows no message.
        ImportEdits(h, good);
        QVERIFY(h.Form().IsLibraryChanged());
        QVERIFY(h.Messages().Messages().empty());

        const QString bad = h.Start().File(QStringLiteral("overflow.json"));
        // The largest double is about 1.8e308, so 1e309 overflows. The number starts at column 35
        // of the only line, as the message reports.
        h.Start().Write(
            QStringLiteral("overflow.json"),
            QByteArray(R"({"version":1,"objects":[{"handle":1e309,"kind":"sprite"}]})"));
        ImportEdits(h, bad);
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY2(h.Messages().Messages()[0].text.contains(
                     QStringLiteral("overflow.json:1:35: the number 1e309 lies outside the range "
                                    "of a double")),
                 qPrintable(h.Messages().Messages()[0].text));
        QVERIFY(h.Form().isVisible());
        QVERIFY(h.Form().IsLibraryChanged());
        // The 1 comes from good.json and must outlast the refused import.
        QCOMPARE(h.Form().GetLibrary()->FindObject(10)->GetFlags(), 1u);
    }
};

// The test class is declared in a .cpp file, so moc's output for it has to be included here, after
// the class.
ZENTAB_GUI_TEST_MAIN(TestMainFormEdits)
#include "tst_MainFormEdits.moc"
