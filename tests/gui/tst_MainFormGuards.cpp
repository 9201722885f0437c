// The main window guards a library against silent loss: a library of the other kind, a
// build that would empty it, an unreadable library saved elsewhere, a second build queued
// behind the first; and it shows nothing of a state that is gone.
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "CTextureView.h"
#include "editor/CGfxBuilder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>

#include <algorithm>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

/// Sprites 1 and 2, animation 3 of two frames.
QString WriteSources(CMainWindowHarness& h, const QString& directory) {
    const uint32_t colour = 0xFF20A040;
    h.Start().Write(directory + QStringLiteral("/1.tga"), MakeTga(8, 6, colour));
    h.Start().Write(directory + QStringLiteral("/2.tga"), MakeTga(6, 6, colour));
    h.Start().Write(directory + QStringLiteral("/3a2_0.tga"), MakeTga(16, 8, colour));
    h.Start().Write(directory + QStringLiteral("/3a2_1.tga"), MakeTga(16, 8, colour));
    return h.Start().File(directory);
}

/// A saved interface library "name.igcl" of those three objects.
QString MakeSavedLibrary(CMainWindowHarness& h, const QString& name) {
    h.NewLibrary(name);
    h.ChooseDirectory(WriteSources(h, QStringLiteral("src-") + name));
    h.ClickGenerate();
    h.SaveAll();
    return h.Start().File(name + QStringLiteral(".igcl"));
}

QStringList Handles(CMainWindowHarness& h) {
    std::vector<int32_t> handles;
    h.Form().GetLibrary()->GetHandles(handles);
    std::sort(handles.begin(), handles.end());
    QStringList texts;
    for (const int32_t handle : handles) {
        texts << QString::number(handle);
    }
    return texts;
}

} // namespace

class TestMainFormGuards : public QObject {
    Q_OBJECT

private slots:
    // A library is opened as the kind its extension names, whichever Open command chose
    // it; each kind's dialog starts at that kind's own last file.
    void libraryOpensAsItsOwnKind_data() {
        QTest::addColumn<bool>("fromLargeMenu");
        QTest::addColumn<bool>("largeFile");
        QTest::newRow("interface file, large-image menu") << true << false;
        QTest::newRow("large-image file, interface menu") << false << true;
        QTest::newRow("interface file, interface menu") << false << false;
    }

    void libraryOpensAsItsOwnKind() {
        QFETCH(bool, fromLargeMenu);
        QFETCH(bool, largeFile);
        CMainWindowHarness h;
        QString file;
        if (largeFile) {
            QVERIFY(h.NewLibrary(QStringLiteral("back"), true));
            h.Start().Write(QStringLiteral("big/10.tga"), MakeTga(300, 20, 0xFF808080));
            h.ChooseDirectory(h.Start().File(QStringLiteral("big")));
            h.ClickGenerate();
            h.SaveAll();
            file = h.Start().File(QStringLiteral("back.lgcl"));
        } else {
            file = MakeSavedLibrary(h, QStringLiteral("menu"));
        }
        QVERIFY(h.Messages().Messages().empty());
        const QStringList stored = Handles(h);

        h.OpenLibrary(file, fromLargeMenu);
        QCOMPARE(int(h.Form().GetLibraryKind()), largeFile ? 3 : 0);
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), file);
        QCOMPARE(Handles(h), stored);
        QCOMPARE(h.Get<QListWidget>(largeFile ? "lb_large" : "lb_sprites")->count(),
                 largeFile ? 1 : 2);
        QCOMPARE(h.Form().statusBar()->currentMessage().contains(QStringLiteral("was opened as")),
                 fromLargeMenu != largeFile);
        QVERIFY(h.Messages().Messages().empty());

        // The dialog of the file's kind starts at it; the other kind's has no file of its own.
        h.OpenLibrary(QString(), largeFile);
        QCOMPARE(h.OpenStartPath(), file);
        h.OpenLibrary(QString(), !largeFile);
        QCOMPARE(h.OpenStartPath(), QString());
    }

    // The real dialog of each kind starts at that kind's last file, with that kind's filter.
    void openDialogOfEachKindStartsAtItsOwnFile() {
        CMainWindowHarness h;
        const QString file = MakeSavedLibrary(h, QStringLiteral("menu"));
        TMainForm form; // with its own file dialog
        const auto shown = [&](const char* command) {
            QStringList seen;
            EditorFixture::OnNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog != nullptr);
                seen = dialog->selectedFiles();
                seen.prepend(dialog->nameFilters().join(QLatin1Char(';')));
                dialog->reject();
            });
            form.findChild<QAction*>(QString::fromLatin1(command))->trigger();
            return seen;
        };
        const QStringList large = shown("mi_file_open_large");
        QCOMPARE(large.value(0), QStringLiteral("Large Image files (*.lgcl)"));
        QVERIFY(!large.contains(file));
        const QStringList interface = shown("mi_file_open_interface");
        QCOMPARE(interface, (QStringList{QStringLiteral("Interface files (*.igcl)"), file}));
        QVERIFY(form.GetLibrary() == nullptr);
    }

    // A build that finds no source, or none for most objects, asks first; No changes
    // nothing, Yes builds.
    void buildThatEmptiesTheLibraryAsks_data() {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("handlesAfter");
        const QStringList all{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("empty directory, no")
            << QStringList() << true << int(EMessageAnswer::No) << all;
        QTest::newRow("empty directory, yes") << QStringList() << true << int(EMessageAnswer::Yes)
                                              << QStringList{QStringLiteral("3")};
        QTest::newRow("one of three, no")
            << QStringList{QStringLiteral("2.tga")} << true << int(EMessageAnswer::No) << all;
        QTest::newRow("one of three, yes")
            << QStringList{QStringLiteral("2.tga")} << true << int(EMessageAnswer::Yes)
            << QStringList{QStringLiteral("2"), QStringLiteral("3")};
        QTest::newRow("two of three")
            << QStringList{QStringLiteral("2.tga"), QStringLiteral("3a2_1.tga")} << false
            << int(EMessageAnswer::Cancel) << QStringList{QStringLiteral("2"), QStringLiteral("3")};
    }

    void buildThatEmptiesTheLibraryAsks() {
        QFETCH(QStringList, sources);
        QFETCH(bool, asked);
        QFETCH(int, answer);
        QFETCH(QStringList, handlesAfter);
        CMainWindowHarness h;
        const QString file = MakeSavedLibrary(h, QStringLiteral("kept"));
        const QByteArray stored = GuiTest::ReadFile(file);
        QCOMPARE(h.Get<QListWidget>("lb_textures")->count(), 1);
        QVERIFY(h.Messages().Messages().empty());

        QDir(h.Start().Path()).mkdir(QStringLiteral("next"));
        for (const QString& source : sources) {
            h.Start().Write(QStringLiteral("next/") + source, MakeTga(4, 4, 0xFF000000));
        }
        h.ChooseDirectory(h.Start().File(QStringLiteral("next")));
        h.Messages().QueueAnswer(EMessageAnswer(answer));
        h.ClickGenerate();

        QCOMPARE(h.Messages().Messages().size(), size_t(asked ? 1 : 0));
        const bool built = !asked || answer == int(EMessageAnswer::Yes);
        if (asked) {
            const Forms::SMessage& question = h.Messages().Messages()[0];
            QCOMPARE(question.buttons, Forms::EMessageButtons::YesNo);
            QVERIFY(question.text.contains(h.Start().File(QStringLiteral("next"))));
        }
        QCOMPARE(Handles(h), handlesAfter);
        QCOMPARE(h.Form().IsLibraryChanged(), built);
        QCOMPARE(h.Get<QListWidget>("lb_textures")->count(), built && sources.isEmpty() ? 0 : 1);
        QCOMPARE(GuiTest::ReadFile(file), stored);
    }

    // After a wrong password, Save All refuses and names the way out; Save Library As
    // writes a new file and leaves the unread one alone.
    void saveLibraryAsAfterAWrongPassword() {
        CMainWindowHarness h;
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("right"));
        const QString file = MakeSavedLibrary(h, QStringLiteral("guarded"));
        const QByteArray stored = GuiTest::ReadFile(file);
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("wrong"));
        h.OpenLibrary(file);
        h.Messages().Reset();

        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        QVERIFY(h.Messages().Texts()[0].contains(QStringLiteral("\"Save Library As...\"")));

        // The same file, or a name of the other kind, is refused.
        h.Messages().Reset();
        QCOMPARE(h.SaveLibraryAs(file), file);
        h.SaveLibraryAs(h.Start().File(QStringLiteral("copy.lgcl")));
        QCOMPARE(h.Messages().Messages().size(), size_t(2));
        QCOMPARE(GuiTest::ReadFile(file), stored);
        QVERIFY(!QFile::exists(h.Start().File(QStringLiteral("copy.lgcl"))));

        // A new name without extension gets the kind's.
        h.Messages().Reset();
        h.SaveLibraryAs(h.Start().File(QStringLiteral("copy")));
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QLatin1Char('|'))));
        const QString copy = h.Start().File(QStringLiteral("copy.igcl"));
        QVERIFY(QFile::exists(copy));
        QCOMPARE(h.Get<QLabel>("l_active_gfxlib")->text(), copy);
        QCOMPARE(GuiTest::ReadFile(file), stored);
        QVERIFY(h.Form().statusBar()->currentMessage().contains(copy));
        // It is now the library's file: Save All writes there without a word.
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        // And it reads back as a library.
        h.Get<QLineEdit>("e_password")
            ->setText(QString::fromLocal8Bit(h.Form().GetLibrary()->GetPassword()));
        h.OpenLibrary(copy);
        QVERIFY(h.Messages().Messages().empty());
    }

    // While a build runs, Generate Textures cannot be started again: the button and the
    // menu item are disabled, and a click that waited behind the build is dropped.
    void generateTexturesIsDisabledWhileABuildRuns() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("busy")));
        QDir(h.Start().Path()).mkdir(QStringLiteral("none"));
        h.ChooseDirectory(h.Start().File(QStringLiteral("none")));
        auto* button = h.Get<QPushButton>("btn_generate_textures");
        auto* action = h.Get<QAction>("mi_file_generate");
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F5));
        bool buttonDuringBuild = true;
        bool actionDuringBuild = true;
        h.Messages().OnMessage([&](const Forms::SMessage&) {
            buttonDuringBuild = button->isEnabled();
            actionDuringBuild = action->isEnabled();
            // A second click, as it waits in the queue while the build holds the window.
            const QPointF centre = QRectF(button->rect()).center();
            const QPointF global = button->mapToGlobal(centre);
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                                global, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                                global, Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        });
        h.Messages().QueueAnswer(EMessageAnswer::Yes);
        h.Messages().QueueAnswer(EMessageAnswer::Yes);
        action->trigger();
        QCoreApplication::processEvents();
        h.Messages().OnMessage({});

        QVERIFY(!buttonDuringBuild);
        QVERIFY(!actionDuringBuild);
        QCOMPARE(h.Messages().Messages().size(), size_t(1)); // one build, one question
        QVERIFY(button->isEnabled());
        QVERIFY(action->isEnabled());
    }

    // Opening another library or building clears the panels and the view of what was
    // shown before.
    void panelsShowNothingOfThePreviousState_data() {
        QTest::addColumn<bool>("byBuild");
        QTest::newRow("open") << false;
        QTest::newRow("build") << true;
    }

    void panelsShowNothingOfThePreviousState() {
        QFETCH(bool, byBuild);
        CMainWindowHarness h;
        MakeSavedLibrary(h, QStringLiteral("shown"));
        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        QCOMPARE(h.Get<QListWidget>("lb_a_frames")->count(), 2);
        QVERIFY(h.Get<QLabel>("l_a_width")->text() != QStringLiteral("-"));
        QVERIFY(h.Get<QLabel>("l_s_gfxhandle")->text() != QStringLiteral("-"));
        QVERIFY(h.View().pixel(128, 128) != qRgb(255, 255, 255) ||
                GuiTest::OutlinePixels(h.View()) > 0);

        if (byBuild) {
            h.ClickGenerate();
        } else {
            QVERIFY(h.NewLibrary(QStringLiteral("other"), true));
        }
        for (const char* label : {"l_s_gfxhandle", "l_s_width", "l_a_gfxhandle", "l_a_width",
                                  "l_li_gfxhandle", "l_li_offsetx"}) {
            QCOMPARE(h.Get<QLabel>(label)->text(), QStringLiteral("-"));
        }
        QCOMPARE(h.Get<QListWidget>("lb_a_frames")->count(), 0);
        QCOMPARE(h.Get<QListWidget>("lb_li_pieces")->count(), 0);
        QCOMPARE(h.Form().GetSelectedTexture(), -1);
        QCOMPARE(h.View().pixel(128, 128), qRgb(255, 255, 255));
        QCOMPARE(GuiTest::OutlinePixels(h.View()), 0);
    }

    // A click on an image in the texture chooses its object in the object's list.
    void textureClickChoosesTheObjectInItsList() {
        CMainWindowHarness h;
        MakeSavedLibrary(h, QStringLiteral("click"));
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(1);
        const int x = h.Get<QLabel>("l_s_offsetx")->text().toInt();
        const int y = h.Get<QLabel>("l_s_offsety")->text().toInt();
        const QString handle = h.Get<QLabel>("l_s_gfxhandle")->text();
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        h.ClickView(Qt::LeftButton, x + 1, y + 1);
        QListWidgetItem* chosen = h.Get<QListWidget>("lb_sprites")->currentItem();
        QVERIFY(chosen != nullptr && chosen->isSelected());
        QCOMPARE(chosen->text(), handle);
        QCOMPARE(h.Get<QLabel>("l_s_gfxhandle")->text(), handle);
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormGuards)
#include "tst_MainFormGuards.moc"
