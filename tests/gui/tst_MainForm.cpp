// The main window: start-up, layout, configuration and the library commands.
#include "support/CMainWindowHarness.h"

#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;

namespace {

// Configuration text and passwords are compared as bytes in the local encoding; going the other
// way, the tests use fromLocal8Bit.
QByteArray Bytes(const QString& text) {
    return text.toLocal8Bit();
}

/// Every pixel of the view that is not on its one-pixel border is white and the border black.
bool IsEmptySquare(const QImage& view) {
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            // The border is the first and last row and column: in a view 256 wide these are x = 0
            // and x = 255.
            const bool border = x == 0 || y == 0 || x == view.width() - 1 || y == view.height() - 1;
            // qRgb gives a fully opaque colour, so a pixel with the right colour but some
            // transparency counts as different.
            if (view.pixel(x, y) != (border ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) {
                return false;
            }
        }
    }
    // A view without pixels also ends up here and counts as an empty square.
    return true;
}

// Includes the border pixels, so a view that still has a frame of another colour fails. A view
// without pixels passes.
bool IsAll(const QImage& view, QRgb colour) {
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != colour) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Every test builds its own harness, which holds the window, a start directory and the messages
// the window would have shown. Widgets are looked up by object name. Messages add up until Reset,
// so a test with several phases either resets between them or expects the running total.
class TestMainForm : public QObject {
    Q_OBJECT

private slots:
    void startUpLayout() {
        CMainWindowHarness h;
        TMainForm& form = h.Form();
        QCOMPARE(form.windowTitle(), QStringLiteral("Texture and ZivIdizo Editor"));
        // The status line is added below the window's own area.
        QCOMPARE(form.size() - QSize(0, form.statusBar()->sizeHint().height()), QSize(823, 812));

        // A null text marks a label whose content depends on the run; the selected directory is
        // compared with the harness's start directory after the loop.
        const struct {
            const char* name;
            const char* text;
        } labels[] = {{"l_selected_dir", nullptr},
                      {"l_active_gfxlib", "?"},
                      {"l_progressinfo", "Done"},
                      {"l_nbr_textures", "0"},
                      {"l_nbr_animations", "0"},
                      {"l_nbr_sprites", "0"},
                      {"l_nbr_large", "0"},
                      {"l_alphainfo", "Right-click on texture for alpha-channel"},
                      {"l_s_originx", "0"},
                      {"l_a_texturehandle", "0"},
                      {"l_li_gfxhandle", "0"}};
        for (const auto& label : labels) {
            if (label.text != nullptr) {
                QCOMPARE(h.Get<QLabel>(label.name)->text(), QString::fromLatin1(label.text));
            }
        }
        QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), h.Start().Path());
        QVERIFY(h.Get<QLabel>("l_progressinfo")->font().bold());
        auto* stage = h.Get<QLabel>("l_progressinfo");
        // Both halves are cut to whole pixels separately: a window 823 wide and a label 101 wide
        // give 411 - 50 = 361. The check has to halve in the same way, or it could be off by one.
        QCOMPARE(stage->x(), form.width() / 2 - stage->width() / 2);

        const struct {
            const char* name;
            const char* text;
        } buttons[] = {{"btn_setPassword", "Set"},
                       {"btn_generate_textures", "Generate Textures"},
                       {"btn_write_buildlog", "Write file"},
                       {"btn_s_edit", "Edit"},
                       {"btn_a_edit", "Edit"}};
        for (const auto& button : buttons) {
            QCOMPARE(h.Get<QPushButton>(button.name)->text(), QString::fromLatin1(button.text));
        }
        const struct {
            const char* name;
            const char* title;
        } groups[] = {{"gb_texture", "Texture"},
                      {"gb_texturelist", "Texture List"},
                      {"gb_nbr_textures", "# of Textures"},
                      {"gb_zividizo", "ZivIdizo"},
                      {"gb_nbr_animations", "# of Animations"},
                      {"gb_nbr_sprites", "# of Sprites"},
                      {"gb_nbr_large", "# of Large Imgs"}};
        for (const auto& group : groups) {
            QCOMPARE(h.Get<QGroupBox>(group.name)->title(), QString::fromLatin1(group.title));
        }

        auto* password = h.Get<QLineEdit>("e_password");
        // The limit of 31 counts characters here; passwordFitsTheLibrary checks the limit in
        // bytes.
        QCOMPARE(password->maxLength(), 31);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        auto* log = h.Get<QPlainTextEdit>("lb_buildlog");
        QVERIFY(log->isReadOnly());
        // A text document has one block even when it is empty, so this and the empty text below
        // describe the same state. The written log file shows it as one empty line.
        QCOMPARE(log->document()->blockCount(), 1);
        QCOMPARE(log->toPlainText(), QString());
        auto* progress = h.Get<QProgressBar>("ProgressBar");
        QCOMPARE(progress->minimum(), 0);
        QCOMPARE(progress->maximum(), 100);
        QCOMPARE(progress->width(), form.width());

        auto* pages = h.Get<QTabWidget>("PageControl");
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Sprites"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Animations"));
        QCOMPARE(pages->tabText(2), QStringLiteral("Large Images"));
        QCOMPARE(pages->currentIndex(), 0);

        // The comparison is exact, so the runs of blanks inside the captions count too.
        const struct {
            const char* name;
            const char* text;
        } actions[] = {
            {"mi_file_new_interface", "Interface ( CInterfaceSprites/CInterfaceAnimations )"},
            {"mi_file_new_large", "Large Image ( CLargeImage )"},
            {"mi_file_open_interface", "Interface      ( *.igcl )"},
            {"mi_file_open_large", "Large Image ( *.lgcl )"},
            {"mi_file_saveall", "Save All"},
            {"animpopup_pasteframes", "Paste Framebuffer"},
            {"animpopup_edit", "Edit"}};
        // Captions as shown: the mnemonic marks are not part of them.
        const auto shown = [](QString text) { return text.remove(QLatin1Char('&')); };
        for (const auto& action : actions) {
            QCOMPARE(shown(h.Get<QAction>(action.name)->text()), QString::fromLatin1(action.text));
        }
        QCOMPARE(h.Get<QAction>("mi_file_saveall")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+S")));
        QCOMPARE(shown(h.Get<QMenu>("mi_file")->title()), QStringLiteral("File"));
        QCOMPARE(shown(h.Get<QMenu>("mi_file_new")->title()), QStringLiteral("New Library"));
        QCOMPARE(shown(h.Get<QMenu>("mi_file_open")->title()), QStringLiteral("Open Library"));
        QVERIFY(h.Get<QTreeView>("DirectoryListBox") != nullptr);
        QVERIFY(h.Get<QListWidget>("lb_textures") != nullptr);
    }

    void libraryControlsFollowTheOpenLibrary() {
        CMainWindowHarness h;
        // These need a library to work on and are expected to be disabled until there is one. Save
        // All follows the same rule but is an action, not a widget, so it is checked separately.
        const char* libraryControls[] = {"btn_generate_textures", "gb_texturelist",
                                         "gb_zividizo",           "gb_sprite",
                                         "gb_animation",          "gb_large_images"};
        // These must be usable with no library open. The password field is among them because the
        // password is entered before a library is opened.
        const char* otherControls[] = {"TextureImage",    "DirectoryListBox", "e_password",
                                       "btn_setPassword", "lb_buildlog",      "btn_write_buildlog",
                                       "PageControl"};
        for (const char* name : libraryControls) {
            QVERIFY2(!h.Get<QWidget>(name)->isEnabled(), name);
        }
        QVERIFY(!h.Get<QAction>("mi_file_saveall")->isEnabled());
        for (const char* name : otherControls) {
            QVERIFY2(h.Get<QWidget>(name)->isEnabled(), name);
        }
        // The result says that the name dialog came up, not that a library was made; the checks
        // that follow show the latter.
        QVERIFY(h.NewLibrary(QStringLiteral("lib")));
        for (const char* name : libraryControls) {
            QVERIFY2(h.Get<QWidget>(name)->isEnabled(), name);
        }
        QVERIFY(h.Get<QAction>("mi_file_saveall")->isEnabled());
        QVERIFY(h.Messages().Messages().empty());
    }

    void startUpTextureView() {
        CMainWindowHarness h;
        // With no texture chosen the view is a white square in a black frame. A left click leaves
        // it so, while a right click switches to the alpha view, which is black throughout.
        QVERIFY(IsEmptySquare(h.View()));
        h.ClickView(Qt::LeftButton, 100, 100);
        QVERIFY(IsEmptySquare(h.View()));
        h.ClickView(Qt::RightButton, 100, 100);
        QVERIFY(IsAll(h.View(), qRgb(0, 0, 0)));
        QVERIFY(h.Messages().Messages().empty());
    }

    void configuration_data() {
        // An "@" in the text stands for a temporary output directory that configuration() fills
        // in. An image kind of 1 is KTR; 0 is what TGA gives and also what remains when nothing is
        // set.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("outputIsMade"); // else the start directory
        QTest::addColumn<int>("imageKind");
        QTest::addColumn<bool>("analyse");
        // The empty text is passed on as a null pointer, so no configuration is given at all.
        QTest::newRow("no file") << QByteArray() << false << 0 << false;
        // Line breaks separate words just as blanks do. With no output path given, the start
        // directory is used.
        QTest::newRow("interface only")
            << QByteArray("interface:\nKTR\ntrue\n") << false << 1 << true;
        // Both the keywords and their values are recognised in any mix of capitals.
        QTest::newRow("capitals") << QByteArray("OUTPUTPATH: @ INTERFACE: kTr TrUe") << true << 1
                                  << true;
        // A directory that does not exist is not taken over; the output path stays the start
        // directory.
        QTest::newRow("missing directory")
            << QByteArray("outputpath: /no/such/zentab/dir interface: TGA false") << false << 0
            << false;
        // The value ends at the blank, so the path is "@/My", which does not exist, and the start
        // directory is used. The stray word "Out" does not stop the reading: the interface setting
        // after it still takes effect.
        QTest::newRow("path with a blank")
            << QByteArray("outputpath: @/My Out interface: KTR") << false << 1 << false;
        // The extra word neither becomes part of the path nor spoils it.
        QTest::newRow("word after the path") << QByteArray("outputpath: @ x") << true << 0 << false;
        // A keyword at the very end, with its values missing, leaves the defaults in place.
        QTest::newRow("interface last") << QByteArray("interface:") << false << 0 << false;
        // These values belong to another keyword, so the interface settings must keep their
        // defaults.
        QTest::newRow("dinosaurs") << QByteArray("dinosaurs: KTR true") << false << 0 << false;
        // Here "interface:" is itself consumed as a value of "dinosaurs:". If it were read as a
        // keyword, the image kind would be 1 and the analyse flag true.
        QTest::newRow("dinosaurs take keys as values")
            << QByteArray("dinosaurs: interface: KTR true") << false << 0 << false;
    }

    void configuration() {
        QFETCH(QByteArray, text);
        QFETCH(bool, outputIsMade);
        QFETCH(int, imageKind);
        QFETCH(bool, analyse);
        const QTemporaryDir output;
        // The canonical form resolves symbolic links, since a temporary directory may be reached
        // through one and the paths are compared as text.
        const QString outputPath = QDir(output.path()).canonicalPath();
        // QFETCH makes a local copy, so the test's data row is not changed.
        text.replace('@', Bytes(outputPath));
        CMainWindowHarness h(text.isEmpty() ? nullptr : text.constData());
        const QString expected = outputIsMade ? outputPath : h.Start().Path();
        QCOMPARE(QString::fromLocal8Bit(h.Form().GetOutputPath().GetText()), expected);
        QCOMPARE(int(h.Form().GetInterfaceImageKind()), imageKind);
        QCOMPARE(h.Form().GetInterfaceAnalyse(), analyse);

        // New libraries are created in the output path.
        QVERIFY(h.NewLibrary(QStringLiteral("cfg")));
        // The label shows the full path, which ties the parsed setting to what a new library
        // actually uses.
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), expected + QStringLiteral("/cfg.igcl"));
    }

    void configurationSetsTheDefaultPassword() {
        CMainWindowHarness h("defaultpassword: s3cret");
        QCOMPARE(QByteArray(h.Form().GetDefaultPackagePassword().GetText()), QByteArray("s3cret"));
        // An empty version 1 library, which has no password of its own, opens with it.
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.igcl"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const char words[] = {'\x40', '\xE2', 1, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                              0,      0,      0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The data contains zero bytes, so its length comes from sizeof and not from a string
        // length. The comparison also catches a short write.
        QCOMPARE(file.write(words, sizeof words), qint64{sizeof words});
        // Closing flushes the buffered bytes; the library is opened from disk right after.
        file.close();
        h.OpenLibrary(path);
        QCOMPARE(QByteArray(h.Form().GetLibrary()->GetPassword()), QByteArray("s3cret"));
    }

    void configurationThatCannotBeUsedIsShown() {
        // One byte more than the 31 that a password may have.
        const QByteArray tooLong(32, 'k');
        CMainWindowHarness h("defaultpassword: " + tooLong + " interface: KTR true");
        // The password that is too long is dropped as a whole, not cut to fit, and the built-in
        // default stays.
        QCOMPARE(QByteArray(h.Form().GetDefaultPackagePassword().GetText()),
                 QByteArray(EditorBrin::kDefaultPackagePassword));
        // The settings that come after the refused one are still read.
        QCOMPARE(static_cast<int>(h.Form().GetInterfaceImageKind()),
                 static_cast<int>(EditorBrin::EImageKind::Ktr));
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY(h.Messages().Messages()[0].text.contains(QStringLiteral("longer than 31")));
        // The message names the limit but must not show the password on screen.
        QVERIFY(!h.Messages().Messages()[0].text.contains(QString::fromLatin1(tooLong)));
    }

    void newLibraryIn32Bit() {
        const QTemporaryDir output;
        const QString out = QDir(output.path()).canonicalPath();
        // Kept in a named variable because constData points into it; the bytes have to be there
        // while the harness reads them.
        const QByteArray configuration = "outputpath: " + Bytes(out);
        CMainWindowHarness h(configuration.constData());
        // The second argument chooses the kind, false for an interface library, and the third asks
        // for 32 bit.
        QVERIFY(h.NewLibrary(QStringLiteral("menu"), false, true));
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), out + QStringLiteral("/menu.igcl"));
        QCOMPARE(h.Get<QListWidget>("lb_textures")->count(), 0);
        QCOMPARE(h.Get<QLabel>("l_nbr_textures")->text(), QStringLiteral("0"));
        QCOMPARE(h.Get<QLabel>("l_nbr_sprites")->text(), QStringLiteral("0"));
        QVERIFY(h.Form().GetLibrary()->Is32Bit());
        QCOMPARE(int(h.Form().GetLibraryKind()), 0);
        // A new library exists in memory alone until Save All writes it.
        QVERIFY(!QFile::exists(out + QStringLiteral("/menu.igcl")));

        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(QFile::exists(out + QStringLiteral("/menu.igcl")));
        QCOMPARE(h.Get<QLabel>("l_progressinfo")->text(), QStringLiteral("Done"));

        // OpenLibrary returns the filter that the file dialog offered, and an empty string if no
        // dialog appeared.
        QCOMPARE(h.OpenLibrary(out + QStringLiteral("/menu.igcl")),
                 QStringLiteral("Interface files (*.igcl)"));
        // The library has been read back from disk by now, so the 32-bit setting must have been
        // stored in the file.
        QVERIFY(h.Form().GetLibrary()->Is32Bit());
        QVERIFY(h.Messages().Messages().empty());
    }

    void newLibraryRefusesBadNames_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        // A separator would let the name lead out of the output directory, here to its parent.
        QTest::newRow("slash") << QStringLiteral("../evil");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }

    void newLibraryRefusesBadNames() {
        QFETCH(QString, name);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("first")));
        // Remembered so that the pointer comparison below can show that the same library object is
        // still open.
        EditorBrin::CGfxBuilder* first = h.Form().GetLibrary();
        // True although the name is refused, as the dialog did appear. The request is for the
        // large kind, so a kind taken over too early would show up as something other than 0.
        QVERIFY(h.NewLibrary(name, true));
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("Invalid name")});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QCOMPARE(h.Messages().Messages()[0].icon, Forms::EMessageIcon::Error);
        QCOMPARE(h.Form().GetLibrary(), first);
        QCOMPARE(int(h.Form().GetLibraryKind()), 0);
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(),
                 h.Start().File(QStringLiteral("first.igcl")));
    }

    void newLibraryRefusesAnExistingFile() {
        CMainWindowHarness h;
        // The file is placed before the command and its content read afterwards, so an overwrite
        // would be noticed.
        QVERIFY(h.Start().Write(QStringLiteral("taken.lgcl"), "keep"));
        QVERIFY(h.NewLibrary(QStringLiteral("taken"), true));
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("File already exist")});
        // No library was open before, and the refused name must not leave a half-made one behind.
        QVERIFY(h.Form().GetLibrary() == nullptr);
        QCOMPARE(GuiTest::ReadFile(h.Start().File(QStringLiteral("taken.lgcl"))),
                 QByteArray("keep"));
        // The same name with the other kind's extension is free.
        h.Messages().Reset();
        // This asks for taken.igcl, while the file on disk is taken.lgcl.
        QVERIFY(h.NewLibrary(QStringLiteral("taken"), false));
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(h.Form().GetLibrary() != nullptr);
    }

    void newLibraryCancelledKeepsEverything() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("kept")));
        EditorBrin::CGfxBuilder* kept = h.Form().GetLibrary();
        // Cancelled with the large kind chosen: that choice must not reach the open interface
        // library, whose kind stays 0.
        QVERIFY(h.NewLibraryCancelled(true));
        QCOMPARE(h.Form().GetLibrary(), kept);
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(),
                 h.Start().File(QStringLiteral("kept.igcl")));
        QCOMPARE(int(h.Form().GetLibraryKind()), 0);
        QVERIFY(h.Messages().Messages().empty());
    }

    void openLibraryFilterAndCancel() {
        CMainWindowHarness h;
        // The empty path stands for cancelling the dialog. The filter still comes back, which
        // proves that the dialog was shown.
        QCOMPARE(h.OpenLibrary(QString(), true), QStringLiteral("Large Image files (*.lgcl)"));
        QVERIFY(h.Form().GetLibrary() == nullptr);
        QVERIFY(h.NewLibrary(QStringLiteral("open")));
        EditorBrin::CGfxBuilder* open = h.Form().GetLibrary();
        QCOMPARE(h.OpenLibrary(QString(), true), QStringLiteral("Large Image files (*.lgcl)"));
        QCOMPARE(h.Form().GetLibrary(), open);
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(),
                 h.Start().File(QStringLiteral("open.igcl")));
        // The cancelled command was the one for large images, so the kind must not have changed
        // with it.
        QCOMPARE(int(h.Form().GetLibraryKind()), 0);
    }

    // A changed library is not given up without the question, whichever command gives it up.
    void unsavedChangesAreAskedFor_data() {
        QTest::addColumn<int>("command"); // 0 New Library, 1 Open Library, 2 closing the window
        QTest::addColumn<int>("answer");
        const char* commands[] = {"new", "open", "close"};
        // Three commands with three answers each make nine rows, named for instance "open cancel".
        for (int command = 0; command < 3; ++command) {
            QTest::addRow("%s yes", commands[command]) << command << int(EMessageAnswer::Yes);
            QTest::addRow("%s no", commands[command]) << command << int(EMessageAnswer::No);
            QTest::addRow("%s cancel", commands[command]) << command << int(EMessageAnswer::Cancel);
        }
    }

    void unsavedChangesAreAskedFor() {
        QFETCH(int, command);
        QFETCH(int, answer);
        CMainWindowHarness h;
        // "changed" is created, replaced by "other", which is saved so that Open has a real file,
        // and then created again. None of this raises a question, since a newly created library
        // does not count as changed; it also never puts changed.igcl on disk, which the file check
        // below relies on.
        QVERIFY(h.NewLibrary(QStringLiteral("changed")));
        const QString file = h.Start().File(QStringLiteral("changed.igcl"));
        const QString other = h.Start().File(QStringLiteral("other.igcl"));
        QVERIFY(h.NewLibrary(QStringLiteral("other")));
        h.SaveAll();
        QVERIFY(h.NewLibrary(QStringLiteral("changed")));
        QVERIFY(!h.Form().IsLibraryChanged());
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("pw"));
        // Setting the password is the change that makes the library count as unsaved.
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QVERIFY(h.Form().IsLibraryChanged());
        h.Get<QLineEdit>("e_password")->clear(); // the password "other" was saved with
        h.Messages().Reset();

        // The answer has to be waiting before the command starts, because the question is asked
        // and answered inside it.
        h.Messages().QueueAnswer(EMessageAnswer(answer));
        bool dialogShown = false;
        if (command == 0) {
            dialogShown = h.NewLibrary(QStringLiteral("next"));
        } else if (command == 1) {
            // The returned filter is empty if the question stopped the command before the file
            // dialog opened.
            dialogShown = !h.OpenLibrary(other).isEmpty();
        } else {
            h.Form().close();
        }
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        const Forms::SMessage& question = h.Messages().Messages()[0];
        QCOMPARE(question.text, QStringLiteral("Do you want to save library changed.igcl?"));
        QCOMPARE(question.caption, QStringLiteral("?"));
        QCOMPARE(question.icon, Forms::EMessageIcon::None);
        QCOMPARE(question.buttons, Forms::EMessageButtons::YesNoCancel);

        // Yes and No both let the command continue; they differ in whether the file is written
        // first.
        const bool goesOn = answer != int(EMessageAnswer::Cancel);
        // After No and Cancel there must be no file: the first gives the changes up, the second
        // leaves them in memory.
        QCOMPARE(QFile::exists(file), answer == int(EMessageAnswer::Yes));
        if (command == 2) {
            // A refused close leaves the window visible.
            QCOMPARE(h.Form().isVisible(), !goesOn);
        } else {
            QCOMPARE(dialogShown, goesOn);
            // After Cancel the label still names changed.igcl. Otherwise it has moved on to "next"
            // or to "other", so the two sides are equal in every row.
            QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text() == file, !goesOn);
        }
    }

    void savedLibraryIsNotAskedFor() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("saved")));
        // Makes the library count as changed, so that the save has something to clear.
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        QVERIFY(!h.Form().IsLibraryChanged());
        QVERIFY(h.NewLibrary(QStringLiteral("next")));
        // "next" was never saved, but nothing in it was changed either, so closing must not ask.
        h.Form().close();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(!h.Form().isVisible());
    }

    void failedSaveKeepsTheLibrary() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("blocked")));
        // A directory where the library file should go: the save cannot replace it.
        QVERIFY(QDir(h.Start().Path()).mkdir(QStringLiteral("blocked.igcl")));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("Error saving file")});
        // The stage label goes back to its idle text even when the save failed.
        QCOMPARE(h.Get<QLabel>("l_progressinfo")->text(), QStringLiteral("Done"));
        // The failed save must not clear the changed mark, or the next command would drop the work
        // without asking.
        QVERIFY(h.Form().IsLibraryChanged());

        // Yes to the question saves; when that fails, the library is not given up.
        h.Messages().Reset();
        h.Messages().QueueAnswer(EMessageAnswer::Yes);
        // False, as the name dialog never appears: the failed save stops the command before that
        // point.
        QVERIFY(!h.NewLibrary(QStringLiteral("next")));
        QCOMPARE(h.Messages().Texts(),
                 (QStringList{QStringLiteral("Do you want to save library blocked.igcl?"),
                              QStringLiteral("Error saving file")}));
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(),
                 h.Start().File(QStringLiteral("blocked.igcl")));
    }

    void wrongPasswordIsReportedAndNotSavedOver() {
        CMainWindowHarness h;
        // The field is filled before the button is clicked, since the click takes its text as the
        // library's password.
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("right"));
        QVERIFY(h.NewLibrary(QStringLiteral("guarded")));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        const QString file = h.Start().File(QStringLiteral("guarded.igcl"));
        // Kept to compare the file byte for byte after the refused save.
        const QByteArray stored = GuiTest::ReadFile(file);
        QVERIFY(!stored.isEmpty());
        QVERIFY(h.Messages().Messages().empty());

        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("wrong"));
        h.OpenLibrary(file);
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY(h.Messages().Texts()[0].contains(QStringLiteral("Wrong package password")));
        // The label names the file although its content could not be read, so the window holds an
        // empty library under a real path. That is what makes the following save worth refusing.
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), file);
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 0);

        h.SaveAll();
        // The total is two because the messages were not reset: the one from opening and the one
        // from saving.
        QCOMPARE(h.Messages().Messages().size(), size_t(2));
        QVERIFY(h.Messages().Texts()[1].contains(QStringLiteral("not saved")));
        QCOMPARE(GuiTest::ReadFile(file), stored);

        // With the right password it opens and can be saved again.
        h.Messages().Reset();
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("right"));
        // Opening again with the right password lifts the refusal; the save that follows goes
        // through without a message.
        h.OpenLibrary(file);
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
    }

    void damagedLibraryIsReportedAndNotSavedOver() {
        CMainWindowHarness h;
        // Magic, version 2 and five objects, then the file ends.
        const QByteArray damaged = QByteArray::fromHex("40e20100"
                                                       "02000000"
                                                       "05000000");
        QVERIFY(h.Start().Write(QStringLiteral("damaged.igcl"), damaged));
        const QString file = h.Start().File(QStringLiteral("damaged.igcl"));
        h.OpenLibrary(file);
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        // The message has to name the file, so the user can tell which library is damaged.
        QVERIFY(h.Messages().Texts()[0].contains(file));
        QVERIFY(h.Messages().Texts()[0].contains(QStringLiteral("could not be read")));
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t(2));
        // A save must not replace the damaged file with the empty library left after the failed
        // read.
        QCOMPARE(GuiTest::ReadFile(file), damaged);
    }

    void setPasswordWithoutLibraryDoesNothing() {
        CMainWindowHarness h;
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("x"));
        // With no library to receive it, the click must neither create one nor raise an error.
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QVERIFY(h.Form().GetLibrary() == nullptr);
        QVERIFY(h.Messages().Messages().empty());
    }

    void passwordFitsTheLibrary() {
        CMainWindowHarness h;
        auto* password = h.Get<QLineEdit>("e_password");
        // Typing 40 characters leaves 31, the limit of the field itself.
        QTest::keyClicks(password, QString(40, QLatin1Char('x')));
        QCOMPARE(password->text(), QString(31, QLatin1Char('x')));
        // Characters of several bytes count by their bytes.
        password->setText(QString(20, QChar(0x00E9)));
        // In UTF-8 this character takes two bytes, so 20 of them make 40. Fifteen fit with 30
        // bytes, and a sixteenth would need 32. In a single-byte encoding all 20 fit, so the two
        // checks are written to hold in both cases.
        QVERIFY(password->text().toLocal8Bit().size() <= 31);
        QVERIFY(password->text().startsWith(QString(15, QChar(0x00E9))));
        QVERIFY(h.NewLibrary(QStringLiteral("pw")));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        // What the field shows is what the library stores, with nothing cut off on the way.
        QCOMPARE(QByteArray(h.Form().GetLibrary()->GetPassword()), password->text().toLocal8Bit());
    }

    void writeBuildLog() {
        CMainWindowHarness h;
        const QString path = h.Start().File(QStringLiteral("buildlog.txt"));
        // The log starts with one empty line.
        QTest::mouseClick(h.Get<QPushButton>("btn_write_buildlog"), Qt::LeftButton);
        // The file gets Windows line ends; the one empty line becomes a single line break.
        QCOMPARE(GuiTest::ReadFile(path), QByteArray("\r\n"));

        // The window itself is the build log, so it is addressed through that interface, as a
        // build would do.
        EditorBrin::ABuildLog& log = h.Form();
        // Removes the initial empty line, which would otherwise stand before the first appended
        // one.
        log.Clear();
        log.AppendLine("Number of Images read: 2");
        log.AppendLine("");
        log.AppendLine("Missing handle: 1");
        QCOMPARE(h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText(),
                 QStringLiteral("Number of Images read: 2\n\nMissing handle: 1"));
        QTest::mouseClick(h.Get<QPushButton>("btn_write_buildlog"), Qt::LeftButton);
        // On screen the lines are separated by a plain newline, and the last has none after it. In
        // the file each line, the last and the empty one included, ends with "\\r\\n".
        QCOMPARE(GuiTest::ReadFile(path),
                 QByteArray("Number of Images read: 2\r\n\r\nMissing handle: 1\r\n"));
        QVERIFY(h.Messages().Messages().empty());
    }

    void directoryListFollowsTheChoice() {
        CMainWindowHarness h;
        // A library is open first, so the test can show that choosing a directory does not replace
        // it.
        QVERIFY(h.NewLibrary(QStringLiteral("lib")));
        EditorBrin::CGfxBuilder* library = h.Form().GetLibrary();
        QDir(h.Start().Path()).mkdir(QStringLiteral("sources"));
        const QString sources = h.Start().File(QStringLiteral("sources"));
        h.ChooseDirectory(sources);
        QCOMPARE(h.Get<QLabel>("l_selected_dir")->text(), sources);
        QCOMPARE(h.Form().GetSelectedDirectory(), sources);
        // The choice also moves the current directory of the whole process, so relative paths
        // resolve there from now on.
        QCOMPARE(QDir::currentPath(), sources);
        QCOMPARE(h.Form().GetLibrary(), library);
    }

    void stageLabelIsCentred() {
        CMainWindowHarness h;
        // The window is also the progress display, driven here by hand in place of a build.
        EditorBrin::AProgressSink& progress = h.Form();
        progress.ShowStage("Building Textures...");
        auto* label = h.Get<QLabel>("l_progressinfo");
        QCOMPARE(label->text(), QStringLiteral("Building Textures..."));
        // The new text is longer than the initial one, so the label has to be resized first and
        // then centred by its new width.
        QCOMPARE(label->x(), h.Form().width() / 2 - label->width() / 2);
        QVERIFY(label->width() >= label->sizeHint().width());
        progress.SetMaximum(4);
        progress.Step();
        progress.Step();
        // Two steps of a maximum of 4 leave the bar at 2: it counts steps, not per cent, despite
        // starting with a range of 0 to 100.
        QCOMPARE(h.Get<QProgressBar>("ProgressBar")->value(), 2);
        QCOMPARE(h.Get<QProgressBar>("ProgressBar")->maximum(), 4);
    }
};

// The moc include after this line is needed because the class with Q_OBJECT is declared in a
// source file and not in a header.
ZENTAB_GUI_TEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
