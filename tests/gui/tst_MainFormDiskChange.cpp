// The open library replaced on disk by another program: a reload by itself that keeps the
// selection, the bar with "Reload" and "Keep mine" while there are unsaved changes, Save's
// question, and the editor's own saves that never count as a change.
#include "CDiskChangeBar.h"
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QUndoStack>

using GuiTest::CMainWindowHarness;

namespace {

/// How long the watch may take to tell; it usually needs a fraction of a second.
constexpr int kTellMs = 5000;

/// An interface library "disk.igcl" of a sprite 10 and an animation 20 of three images,
/// saved, with the automatic reload set as given.
void MakeSavedLibrary(CMainWindowHarness& h, bool reloadByItself = true) {
    h.Get<QAction>("mi_file_reloadchanged")->setChecked(reloadByItself);
    QVERIFY(h.NewLibrary(QStringLiteral("disk")));
    EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(EditorFixture::MakeTexture(16));
    textures.push_back(EditorFixture::MakeTexture(16));
    library.SetTextures(std::move(textures));
    EditorFixture::AddSprite(library, 10, EditorFixture::MakeImage(0, 0, 0, 8, 8, 1, 1));
    EditorFixture::AddAnimationOf(library, 20, 3);
    h.Form().RefreshTextureList();
    h.Form().RefreshObjectLists();
    h.SaveAll();
    QVERIFY(h.Messages().Messages().empty());
}

QString LibraryPath(CMainWindowHarness& h) {
    return h.Start().File(QStringLiteral("disk.igcl"));
}

/// What another program does: reads the library at path and writes it back with a sprite 30
/// added, saved through the core (a new file renamed over the old) or written in place.
void ChangeOnDisk(const QString& path, bool inPlace, const char* password = "") {
    EditorBrin::CGfxBuilder other;
    const QString target = inPlace ? path + QStringLiteral(".other") : path;
    if (inPlace) {
        QFile::remove(target);
        QVERIFY(QFile::copy(path, target));
    }
    QCOMPARE(int(other.Load(target.toUtf8().constData(), password).status),
             int(EditorBrin::ELoadStatus::Opened));
    EditorFixture::AddSprite(other, 30, EditorFixture::MakeImage(1, 0, 0, 4, 4, 0, 0));
    EditorBrin::CNullProgress progress;
    QVERIFY(other.Save(progress));
    if (inPlace) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(GuiTest::ReadFile(target));
        file.close();
    }
}

CDiskChangeBar* Bar(CMainWindowHarness& h) {
    return h.Get<CDiskChangeBar>("bar_changed_on_disk");
}

bool HasSprite30(CMainWindowHarness& h) {
    return h.Form().GetLibrary()->FindObject(30) != nullptr;
}

} // namespace

class TestMainFormDiskChange : public QObject {
    Q_OBJECT

private slots:
    void reloadsByItselfAndKeepsTheSelection_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("renamed over") << false;
        QTest::newRow("written in place") << true;
    }

    void reloadsByItselfAndKeepsTheSelection() {
        QFETCH(bool, inPlace);
        CMainWindowHarness h;
        MakeSavedLibrary(h);
        h.Form().show();
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        h.Get<QListWidget>("lb_a_frames")->setCurrentRow(1);
        h.Get<QListWidget>("lb_textures")->setCurrentRow(1);
        QCOMPARE(h.Form().GetSelectedTexture(), 1);
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        const GfxBrin::AGfxObject* oldAnimation = h.Form().GetSelectedAnimation();
        QVERIFY(oldAnimation != nullptr);

        ChangeOnDisk(LibraryPath(h), inPlace);
        QTRY_VERIFY_WITH_TIMEOUT(HasSprite30(h), kTellMs);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY(h.Messages().Messages().empty());
        const QString status = h.Form().statusBar()->currentMessage();
        QVERIFY2(status.contains(QStringLiteral("disk.igcl was changed on disk and was reloaded")),
                 qPrintable(status));
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), 10);
        QVERIFY(h.Form().GetSelectedAnimation() != nullptr);
        QCOMPARE(h.Form().GetSelectedAnimation()->GetHandle(), 20);
        QCOMPARE(h.Get<QListWidget>("lb_a_frames")->currentRow(), 1);
        QCOMPARE(h.Form().GetSelectedTexture(), 1);
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 2);
        QVERIFY(!h.Form().IsLibraryChanged());
        QCOMPARE(h.Form().GetUndoStack()->count(), 0);
    }

    // With unsaved changes the bar asks; "Keep mine" keeps them, and Save's "No" writes
    // nothing and says so.
    void unsavedChangesShowTheBarAndKeepMine() {
        CMainWindowHarness h;
        MakeSavedLibrary(h);
        h.Form().show();
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("mine"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QVERIFY(h.Form().IsLibraryChanged());

        ChangeOnDisk(LibraryPath(h), false);
        const QByteArray theirs = GuiTest::ReadFile(LibraryPath(h));
        QTRY_VERIFY_WITH_TIMEOUT(Bar(h)->isVisible(), kTellMs);
        QCOMPARE(h.Get<QLabel>("l_changed_on_disk")->text(),
                 QStringLiteral("disk.igcl was changed on disk."));
        QVERIFY(h.Get<QPushButton>("btn_reload_library")->isVisible());
        QVERIFY(!HasSprite30(h));
        // The bar asks nothing modally.
        QVERIFY(h.Messages().Messages().empty());

        QTest::mouseClick(h.Get<QPushButton>("btn_keep_mine"), Qt::LeftButton);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY(!HasSprite30(h));
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), std::string("mine"));
        // The same version on disk is not told again.
        QTest::qWait(400);
        QVERIFY(!Bar(h)->isVisible());

        h.Messages().QueueAnswer(Forms::EMessageAnswer::No);
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QVERIFY(h.Messages().Messages()[0].text.contains(QStringLiteral("changed on disk")));
        const QString status = h.Form().statusBar()->currentMessage();
        QVERIFY2(status.startsWith(QStringLiteral("Nothing was saved")), qPrintable(status));
        QCOMPARE(GuiTest::ReadFile(LibraryPath(h)), theirs);
        QVERIFY(h.Form().IsLibraryChanged());

        // "Yes" replaces it, and the editor's own save is no change on disk.
        h.Messages().QueueAnswer(Forms::EMessageAnswer::Yes);
        h.SaveAll();
        QVERIFY(GuiTest::ReadFile(LibraryPath(h)) != theirs);
        QVERIFY(!h.Form().IsLibraryChanged());
        QTest::qWait(400);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY(!HasSprite30(h));
    }

    // "Reload" reads the file with the library's own password, whatever the field holds
    // now, and keeps the chosen objects.
    void reloadButtonUsesTheLibrarysPassword() {
        CMainWindowHarness h;
        MakeSavedLibrary(h);
        h.Form().show();
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("pw1"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        // An unsaved change: the bar, not a reload by itself.
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("pw2"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("typed later"));
        QVERIFY(h.Form().IsLibraryChanged());

        ChangeOnDisk(LibraryPath(h), false, "pw1");
        QTRY_VERIFY_WITH_TIMEOUT(Bar(h)->isVisible(), kTellMs);
        // Undone to the saved state, the password is the file's again.
        h.Form().GetUndoStack()->undo();
        QTest::mouseClick(h.Get<QPushButton>("btn_reload_library"), Qt::LeftButton);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QLatin1Char('\n'))));
        QVERIFY(HasSprite30(h));
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), std::string("pw1"));
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), 10);
        QVERIFY(!h.Form().IsLibraryChanged());
    }

    void ownSavesAreNoChange() {
        CMainWindowHarness h;
        MakeSavedLibrary(h);
        h.Form().show();
        for (const char* password : {"a", "b", "c"}) {
            h.Get<QLineEdit>("e_password")->setText(QString::fromLatin1(password));
            QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
            h.SaveAll();
        }
        // Save As moves the watch to the new file: saving there is no change either.
        const QString copy = h.Start().File(QStringLiteral("copy.igcl"));
        h.SaveLibraryAs(copy);
        h.Get<QLineEdit>("e_password")->setText(QStringLiteral("d"));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        QTest::qWait(600);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(h.Form().statusBar()->currentMessage().startsWith(QStringLiteral("Saved")));
        QCOMPARE(std::string(h.Form().GetLibrary()->GetPassword()), std::string("d"));
        // The old file is no longer watched; the new one is.
        ChangeOnDisk(LibraryPath(h), false, "c");
        QTest::qWait(600);
        QVERIFY(!HasSprite30(h));
        ChangeOnDisk(copy, false, "d");
        QTRY_VERIFY_WITH_TIMEOUT(HasSprite30(h), kTellMs);
    }

    // A build by the command-line tool, another process, is seen and reloaded, and the
    // sprite chosen before is chosen again.
    void aBuildByAnotherProgramIsReloaded() {
#ifndef ZENTAB_CLI_PATH
        QSKIP("the command-line tool was not built");
#else
        CMainWindowHarness h;
        h.Get<QAction>("mi_file_reloadchanged")->setChecked(true);
        QVERIFY(h.NewLibrary(QStringLiteral("cli")));
        h.Start().Write(QStringLiteral("src/1-button.tga"), GuiTest::MakeTga(8, 6, 0xFFF0C030));
        h.Start().Write(QStringLiteral("src/2-icon.tga"), GuiTest::MakeTga(16, 16, 0xFF30C0F0));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        h.SaveAll();
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QLatin1Char('\n'))));
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(1);
        const int32_t chosen = h.Form().GetSelectedSprite()->GetHandle();

        h.Start().Write(QStringLiteral("src/3-frame.tga"), GuiTest::MakeTga(12, 10, 0xFF808080));
        QProcess build;
        build.setProgram(QStringLiteral(ZENTAB_CLI_PATH));
        build.setArguments({QStringLiteral("build"), QStringLiteral("-q"),
                            h.Start().File(QStringLiteral("src")),
                            h.Start().File(QStringLiteral("cli.igcl"))});
        build.setWorkingDirectory(h.Start().Path());
        build.start();
        QVERIFY(build.waitForFinished(60000));
        QVERIFY2(build.exitCode() == 0, build.readAllStandardError().constData());

        QTRY_COMPARE_WITH_TIMEOUT(h.Get<QListWidget>("lb_sprites")->count(), 3, kTellMs);
        QVERIFY(!Bar(h)->isVisible());
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), chosen);
        QVERIFY(!h.Form().IsLibraryChanged());
#endif
    }

    void withTheSettingOffTheBarAsks() {
        CMainWindowHarness h;
        MakeSavedLibrary(h, false);
        h.Form().show();
        ChangeOnDisk(LibraryPath(h), false);
        QTRY_VERIFY_WITH_TIMEOUT(Bar(h)->isVisible(), kTellMs);
        QVERIFY(!HasSprite30(h));
        QTest::mouseClick(h.Get<QPushButton>("btn_reload_library"), Qt::LeftButton);
        QVERIFY(HasSprite30(h));
        h.Get<QAction>("mi_file_reloadchanged")->setChecked(true);
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormDiskChange)
#include "tst_MainFormDiskChange.moc"
