// File > "Compare with Saved" and "Compare with Library...": the open library's changes against
// a file, as lines and pictures in the compare window.
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "CompareUnit.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "graphics/CCanvas.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>

using GuiTest::CMainWindowHarness;

namespace {

/// An interface library of a sprite 10 (8 x 8 at 100, 100 of texture 0) and an animation 20
/// of two images.
void FillLibrary(CMainWindowHarness& h) {
    // The arguments 100, 100 put sprite 10 at that corner of texture 0, and 2 is the number of
    // images of animation 20. The texel the first test changes is counted from this corner.
    GuiTest::FillSpriteAndAnimation(h, 100, 100, 2);
}

// The texts come back in list order, so a comparison with an expected list also fixes the order in
// which the window reports the changes.
QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        rows.append(list->item(i)->text());
    }
    return rows;
}

TCompareForm* Compare(CMainWindowHarness& h, const char* action) {
    h.Get<QAction>(action)->trigger();
    // findChild gives null as long as the main form has no compare window. A window opened by an
    // earlier call would be found again even if this action refused, so the tests that expect a
    // refusal open none beforehand.
    return h.Form().findChild<TCompareForm*>();
}

} // namespace

// Each test builds its own harness, so files, recorded messages and the compare window start
// afresh and the null checks on Compare mean something.
class TestCompareForm : public QObject {
    Q_OBJECT

private slots:
    void compareWithSavedShowsTheUnsavedChanges() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("cmp")));
        FillLibrary(h);
        // The comparison reads the file, so the filled library has to be on disk first. Without
        // this the action refuses, as the test of an unsaved library shows.
        h.SaveAll();
        TCompareForm* form = Compare(h, "mi_file_compare_saved");
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(h.Messages().Messages().empty());
        auto* changes = GuiTest::Find<QListWidget>(form, "lb_changes");
        auto* pictures = GuiTest::Find<QListWidget>(form, "lb_pictures");
        // Straight after saving, the window still opens; it then has an empty list and a summary
        // that says so.
        QCOMPARE(changes->count(), 0);
        QVERIFY(GuiTest::Find<QLabel>(form, "l_summary")
                    ->text()
                    .endsWith(QStringLiteral("no changes.")));

        // Unsaved: one flag and one texel of sprite 10.
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        // Both edits stay in memory. The texel at (101, 101) is pixel (1, 1) of sprite 10, whose
        // image starts at (100, 100), so one texel gives two lines: one for the image and one for
        // the texture.
        library.FindObject(10)->SetFlags(1);
        EditorFixture::SetTexel(*library.GetTexture(0), 101, 101, 0xF00Fu);
        QCOMPARE(Compare(h, "mi_file_compare_saved"), form); // the same window, refreshed
        QCOMPARE(Rows(changes), (QStringList{QStringLiteral("10: flags 0x00000000 -> 0x00000001"),
                                             QStringLiteral("10 image 0: pixels changed"),
                                             QStringLiteral("texture 0: 1 texel differs")}));
        QCOMPARE(Rows(pictures), QStringList{QStringLiteral("Object 10")});
        // Old, new and difference side by side, 4 pixels apart; the changed pixel in magenta.
        QCOMPARE(form->Pictures().size(), size_t{1});
        // Each part is 8 wide with a gap of 4, so the width is 3 * 8 + 2 * 4 = 32 and the
        // difference part starts at x = 2 * 12 = 24. The changed pixel (1, 1) is therefore at (25,
        // 1), and (26, 2) stands for an unchanged one.
        const QImage& picture = form->Pictures().front();
        QCOMPARE(picture.size(), QSize(3 * 8 + 2 * 4, 8));
        QCOMPARE(picture.pixelColor(2 * 12 + 1, 1), QColor(255, 0, 255));
        QVERIFY(picture.pixelColor(2 * 12 + 2, 2) != QColor(255, 0, 255));
        QVERIFY(!GuiTest::Find<QLabel>(form, "img_picture")->pixmap().isNull());
    }

    void compareWithLibraryTakesTheChosenFile() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("cmp")));
        FillLibrary(h);
        h.SaveAll();
        // The other file lacks animation 20 and has sprite 10 at another origin.
        const QString other = h.Start().File(QStringLiteral("other.igcl"));
        // QFile::copy does not overwrite an existing file but returns false, so the check also
        // proves that the name was free.
        QVERIFY(QFile::copy(h.Start().File(QStringLiteral("cmp.igcl")), other));
        {
            // This second library lives only in the inner block. It is gone before the comparison,
            // which therefore has to take the changes from the saved file.
            EditorBrin::CGfxBuilder library;
            const QByteArray name = other.toUtf8();
            QCOMPARE(library.Load(name.constData(), "").status, EditorBrin::ELoadStatus::Opened);
            library.RemoveObject(20);
            library.FindObject(10)->GetImageAt(0)->SetOrigin(0, 0);
            EditorBrin::CNullProgress quiet;
            QVERIFY(library.Save(quiet));
        }
        // The path is handed out only if the dialog's filter offers *.igcl; otherwise the answer
        // is an empty string.
        h.Form().SetFileChooser([other](QWidget*, const QString& filter, const QString&) {
            return filter.contains(QStringLiteral("*.igcl")) ? other : QString();
        });
        TCompareForm* form = Compare(h, "mi_file_compare_library");
        QVERIFY(form);
        QVERIFY(h.Messages().Messages().empty());
        // The lines read from the chosen file to the open library: origin 0, 0 was set in the file
        // and 1, 1 is the open one, and animation 20 counts as added because the file lacks it.
        QCOMPARE(Rows(GuiTest::Find<QListWidget>(form, "lb_changes")),
                 (QStringList{QStringLiteral("10 image 0: origin 0, 0 -> 1, 1"),
                              QStringLiteral("20: added CInterfaceAnimation")}));
        QCOMPARE(GuiTest::Find<QListWidget>(form, "lb_pictures")->count(), 0);
    }

    void whatCannotBeComparedIsToldAndNoWindowOpens() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("unsaved")));
        FillLibrary(h);
        QVERIFY(!Compare(h, "mi_file_compare_saved"));
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QVERIFY(h.Messages().Texts().front().contains(QStringLiteral("has not been saved yet")));

        // The recorder is emptied before each further case, so that front() is the message of that
        // case and not of the one before.
        h.Messages().Reset();
        // The single byte is no library, yet the message is about the kind, so the refusal cannot
        // rest on readable contents. The next case has the matching extension and gets as far as
        // the contents.
        h.Start().Write(QStringLiteral("big.lgcl"), QByteArray("x"));
        h.Form().SetFileChooser([&h](QWidget*, const QString&, const QString&) {
            return h.Start().File(QStringLiteral("big.lgcl"));
        });
        QVERIFY(!Compare(h, "mi_file_compare_library"));
        QVERIFY(h.Messages().Texts().front().contains(QStringLiteral("of the other kind")));

        h.Messages().Reset();
        h.Start().Write(QStringLiteral("broken.igcl"), QByteArray("not a library"));
        h.Form().SetFileChooser([&h](QWidget*, const QString&, const QString&) {
            return h.Start().File(QStringLiteral("broken.igcl"));
        });
        QVERIFY(!Compare(h, "mi_file_compare_library"));
        QVERIFY(h.Messages().Texts().front().contains(QStringLiteral("not a readable library")));
    }

    void aLibraryOpenedWithTheWrongPasswordIsNotCompared() {
        CMainWindowHarness h;
        const QString path = h.Start().File(QStringLiteral("locked.igcl"));
        {
            std::unique_ptr<EditorBrin::CGfxBuilder> library = EditorFixture::MakeLibrary();
            EditorFixture::AddSprite(*library, 10, EditorFixture::MakeImage(0, 0, 0, 8, 8, 0, 0));
            // The password has to be set before SaveAs, so that the file is written with it. No
            // password is given when the file is opened below.
            library->SetPassword("secret");
            EditorBrin::CNullProgress quiet;
            QVERIFY(library->SaveAs(path.toUtf8().constData(), quiet));
        }
        h.OpenLibrary(path);
        QVERIFY(h.Messages()
                    .Texts()
                    .join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Wrong package password")));
        // Opening has already left messages. They are dropped here so that the count of one
        // belongs to the comparison.
        h.Messages().Reset();
        QVERIFY(!Compare(h, "mi_file_compare_saved"));
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QVERIFY(h.Messages().Texts().front().contains(QStringLiteral("nothing to compare")));
    }
};

ZENTAB_GUI_TEST_MAIN(TestCompareForm)
#include "tst_CompareForm.moc"
