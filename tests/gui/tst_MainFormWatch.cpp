// "Watch Source Directory": a settled change below the chosen directory runs Generate
// Textures, which keeps the selection and leaves saving to Save All. The settle timer is
// driven directly; only the file system's own report of a change is waited for.
#include "CSourceWatcher.h"
#include "support/CMainWindowHarness.h"

#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>

using GuiTest::CMainWindowHarness;
using GuiTest::Items;
using GuiTest::MakeTga;

namespace {

int WidthOf(TMainForm& form, int32_t handle) {
    GfxBrin::AGfxObject* object = form.GetLibrary()->FindObject(handle);
    return object != nullptr && object->GetImage() != nullptr ? object->GetImage()->GetWidth() : -1;
}

/// Rewrites the file in place: same inode, new bytes.
bool Overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

/// A harness with a library built from src (sprite 1 of 4 x 4, sprite 2 in src/sub, animation
/// 3 of two entries) and saved, with the watch on.
class CWatchedLibrary {
public:
    CWatchedLibrary() {
        h.NewLibrary(QStringLiteral("ui"));
        Write(QStringLiteral("1.tga"), 4);
        Write(QStringLiteral("sub/2.tga"), 4);
        Write(QStringLiteral("anim/3a2_0.tga"), 4);
        Write(QStringLiteral("anim/3a2_1.tga"), 4);
        h.ChooseDirectory(Source());
        h.ClickGenerate();
        h.SaveAll();
        h.Get<QAction>("mi_file_watch")->trigger();
    }

    QString Source() { return h.Start().File(QStringLiteral("src")); }
    QString File(const QString& name) { return Source() + QLatin1Char('/') + name; }
    void Write(const QString& name, int width) {
        h.Start().Write(QStringLiteral("src/") + name, MakeTga(width, 4, 0xFF204080));
    }
    CSourceWatcher& Watcher() { return *h.Get<CSourceWatcher>("SourceWatcher"); }

    CMainWindowHarness h;
};

/// Waits for the file system to report a change, then lets the settle time end at once.
bool Settle(CSourceWatcher& watcher) {
    if (!QTest::qWaitFor([&] { return watcher.SettleTimer().isActive(); })) {
        return false;
    }
    watcher.SettleTimer().stop();
    return QMetaObject::invokeMethod(&watcher.SettleTimer(), "timeout", Qt::DirectConnection);
}

enum class EChange { Added, ChangedInPlace, ReplacedByRename, NewDirectory, ChangedBelow };

} // namespace

Q_DECLARE_METATYPE(EChange)

class TestMainFormWatch : public QObject {
    Q_OBJECT

private slots:
    void offByDefaultAndRemembered() {
        {
            CMainWindowHarness h;
            auto* action = h.Get<QAction>("mi_file_watch");
            QVERIFY(action->isCheckable());
            QVERIFY(!action->isChecked());
            QVERIFY(!h.Get<CSourceWatcher>("SourceWatcher")->IsWatching());
            action->trigger();
            QVERIFY(h.Get<CSourceWatcher>("SourceWatcher")->IsWatching());
            QCOMPARE(h.Get<CSourceWatcher>("SourceWatcher")->GetDirectory(),
                     h.Form().GetSelectedDirectory());
            QCOMPARE(QSettings().value(QStringLiteral("watchSourceDirectory")).toBool(), true);
        }
        // The next window watches from the start; a change without a library builds nothing.
        TMainForm next;
        QVERIFY(next.findChild<QAction*>(QStringLiteral("mi_file_watch"))->isChecked());
        auto* watcher = next.findChild<CSourceWatcher*>(QStringLiteral("SourceWatcher"));
        QVERIFY(watcher->IsWatching());
        QVERIFY(
            QMetaObject::invokeMethod(&watcher->SettleTimer(), "timeout", Qt::DirectConnection));
        QCOMPARE(next.GetLibrary(), nullptr);
        next.findChild<QAction*>(QStringLiteral("mi_file_watch"))->trigger();
        QVERIFY(!watcher->IsWatching());
        QCOMPARE(QSettings().value(QStringLiteral("watchSourceDirectory")).toBool(), false);
    }

    void settledChangeRebuilds_data() {
        QTest::addColumn<EChange>("change");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<int>("width1");
        QTest::addColumn<int>("width2");
        const QStringList kept{QStringLiteral("1"), QStringLiteral("2")};
        QTest::newRow("source added")
            << EChange::Added
            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("7")} << 4 << 4;
        QTest::newRow("source rewritten in place") << EChange::ChangedInPlace << kept << 9 << 4;
        QTest::newRow("temporary file renamed over it")
            << EChange::ReplacedByRename << kept << 9 << 4;
        QTest::newRow("new sub-directory")
            << EChange::NewDirectory
            << QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("8")} << 4 << 4;
        QTest::newRow("source in a sub-directory rewritten")
            << EChange::ChangedBelow << kept << 4 << 9;
    }
    void settledChangeRebuilds() {
        QFETCH(EChange, change);
        QFETCH(QStringList, sprites);
        QFETCH(int, width1);
        QFETCH(int, width2);
        CWatchedLibrary w;
        TMainForm& form = w.h.Form();
        QVERIFY(!form.IsLibraryChanged());
        const QString library = QString::fromLocal8Bit(form.GetLibrary()->GetFileName().GetText());
        const QByteArray saved = GuiTest::ReadFile(library);

        switch (change) {
        case EChange::Added:
            w.Write(QStringLiteral("7.tga"), 4);
            break;
        case EChange::ChangedInPlace:
            QVERIFY(Overwrite(w.File(QStringLiteral("1.tga")), MakeTga(9, 4, 0xFF204080)));
            break;
        case EChange::ReplacedByRename:
            w.Write(QStringLiteral("1.tga.part"), 9);
            std::filesystem::rename(w.File(QStringLiteral("1.tga.part")).toStdString(),
                                    w.File(QStringLiteral("1.tga")).toStdString());
            break;
        case EChange::NewDirectory:
            w.Write(QStringLiteral("new/deeper/8.tga"), 4);
            break;
        case EChange::ChangedBelow:
            QVERIFY(Overwrite(w.File(QStringLiteral("sub/2.tga")), MakeTga(9, 4, 0xFF204080)));
            break;
        }
        QVERIFY(Settle(w.Watcher()));

        QCOMPARE(Items(w.h.Get<QListWidget>("lb_sprites")), sprites);
        QCOMPARE(WidthOf(form, 1), width1);
        QCOMPARE(WidthOf(form, 2), width2);
        QCOMPARE(Items(w.h.Get<QListWidget>("lb_animations")), QStringList{QStringLiteral("3")});
        // Built, not saved: the library is marked and the file is as Save All left it.
        QVERIFY(form.IsLibraryChanged());
        QCOMPARE(GuiTest::ReadFile(library), saved);
        QVERIFY(w.h.Messages().Messages().empty());

        // What came is watched too: a second change there is built again.
        if (change == EChange::NewDirectory) {
            QVERIFY(
                Overwrite(w.File(QStringLiteral("new/deeper/8.tga")), MakeTga(9, 4, 0xFF204080)));
            QVERIFY(Settle(w.Watcher()));
            QCOMPARE(WidthOf(form, 8), 9);
        }
    }

    // A source that is a symbolic link to a file outside the tree is followed: a rewrite of
    // its target, and a save of the target through a temporary file and a rename, rebuild.
    void linkedSourceFollowed() {
        CWatchedLibrary w;
        TMainForm& form = w.h.Form();
        w.h.Start().Write(QStringLiteral("outside/7.tga"), MakeTga(4, 4, 0xFF204080));
        std::error_code failed;
        std::filesystem::create_symlink(
            w.h.Start().File(QStringLiteral("outside/7.tga")).toStdString(),
            w.File(QStringLiteral("7.tga")).toStdString(), failed);
        if (failed) {
            QSKIP("no symbolic links here");
        }
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(WidthOf(form, 7), 4);

        QVERIFY(Overwrite(w.h.Start().File(QStringLiteral("outside/7.tga")),
                          MakeTga(9, 4, 0xFF204080)));
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(WidthOf(form, 7), 9);

        w.h.Start().Write(QStringLiteral("outside/7.tga.part"), MakeTga(5, 4, 0xFF204080));
        std::filesystem::rename(
            w.h.Start().File(QStringLiteral("outside/7.tga.part")).toStdString(),
            w.h.Start().File(QStringLiteral("outside/7.tga")).toStdString());
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(WidthOf(form, 7), 5);
    }

    // Other files in the directory (the library, a build log, an editor's backup) are no
    // change of the sources.
    void otherFilesAreNoChange() {
        CWatchedLibrary w;
        // The watch hears of them (it tells before it decides) and lets them be.
        QSignalSpy heard(&w.Watcher(), &CSourceWatcher::ChangeHeard);
        w.h.Start().Write(QStringLiteral("src/notes.txt"), "draft");
        w.h.Start().Write(QStringLiteral("src/sub/1.tga~"), "backup");
        const auto heardOf = [&](const QString& name) {
            return std::any_of(heard.begin(), heard.end(), [&](const QList<QVariant>& signal) {
                return signal.at(0).toString() == w.File(name);
            });
        };
        QVERIFY(QTest::qWaitFor([&] {
            return heardOf(QStringLiteral("notes.txt")) && heardOf(QStringLiteral("sub/1.tga~"));
        }));
        QVERIFY(!w.Watcher().SettleTimer().isActive());
        w.Write(QStringLiteral("4.tga"), 4);
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(Items(w.h.Get<QListWidget>("lb_sprites")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")}));
    }

    void selectionSurvivesTheRebuild() {
        CWatchedLibrary w;
        TMainForm& form = w.h.Form();
        CMainWindowHarness::ClickItem(w.h.Get<QListWidget>("lb_sprites"), 1);
        CMainWindowHarness::ClickItem(w.h.Get<QListWidget>("lb_animations"), 0);
        CMainWindowHarness::ClickItem(w.h.Get<QListWidget>("lb_a_frames"), 1);
        auto* pages = w.h.Get<QTabWidget>("PageControl");
        QCOMPARE(pages->currentWidget(), w.h.Get<QWidget>("ts_animations"));

        w.Write(QStringLiteral("anim/3a2_1.tga"), 9);
        QVERIFY(Settle(w.Watcher()));
        QVERIFY(form.GetSelectedSprite() != nullptr);
        QCOMPARE(form.GetSelectedSprite()->GetHandle(), 2);
        QVERIFY(form.GetSelectedAnimation() != nullptr);
        QCOMPARE(form.GetSelectedAnimation()->GetHandle(), 3);
        QCOMPARE(w.h.Get<QListWidget>("lb_animations")->currentItem()->text(), QStringLiteral("3"));
        QCOMPARE(w.h.Get<QListWidget>("lb_a_frames")->currentRow(), 1);
        QCOMPARE(w.h.Get<QLabel>("l_a_width")->text(), QStringLiteral("9"));
        QCOMPARE(pages->currentWidget(), w.h.Get<QWidget>("ts_animations"));
        QCOMPARE(form.GetSelectedTexture(),
                 form.GetSelectedAnimation()->GetImageAt(1)->GetTextureHandle());

        // An object whose source went is no longer chosen; the others stay.
        QVERIFY(QFile::remove(w.File(QStringLiteral("sub/2.tga"))));
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(form.GetSelectedSprite(), nullptr);
        QCOMPARE(Items(w.h.Get<QListWidget>("lb_sprites")), QStringList{QStringLiteral("1")});
        QVERIFY(form.GetSelectedAnimation() != nullptr);
        QCOMPARE(form.GetSelectedAnimation()->GetHandle(), 3);
    }

    // The object editor works on an object that a build may replace: no build while it is
    // open; the change is built once it is closed.
    void noBuildWhileTheEditorIsOpen() {
        CWatchedLibrary w;
        auto* sprites = w.h.Get<QListWidget>("lb_sprites");
        CMainWindowHarness::ClickItem(sprites, 0);
        w.Write(QStringLiteral("5.tga"), 4);
        bool deferred = false;
        GuiTest::CModalCatcher catcher("TEditForm", [&](QWidget* editor) {
            deferred = Settle(w.Watcher()) && sprites->count() == 2 &&
                       w.Watcher().SettleTimer().isActive();
            static_cast<QDialog*>(editor)->reject();
        });
        QTest::mouseClick(w.h.Get<QPushButton>("btn_s_edit"), Qt::LeftButton);
        QCOMPARE(catcher.Caught(), 1);
        QVERIFY(deferred);
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(Items(sprites),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
    }

    // The question before a build that would lose most objects is asked for a watched build
    // as for a click; "No" leaves the library as it was.
    void removalQuestionApplies() {
        CWatchedLibrary w;
        QVERIFY(QDir(w.File(QStringLiteral("anim"))).removeRecursively());
        QVERIFY(QDir(w.File(QStringLiteral("sub"))).removeRecursively());
        w.h.Messages().QueueAnswer(Forms::EMessageAnswer::No);
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(w.h.Messages().Messages().size(), size_t(1));
        QVERIFY(w.h.Messages().Texts()[0].contains(QLatin1String("most objects")));
        QCOMPARE(Items(w.h.Get<QListWidget>("lb_sprites")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QVERIFY(!w.h.Form().IsLibraryChanged());
    }

    // A click on Generate Textures builds the change the watch waits for: it is not built
    // twice. A source that comes while a build runs (here: while it asks) is built next.
    void clickTakesTheChangeAndLaterOnesFollow() {
        CWatchedLibrary w;
        auto* sprites = w.h.Get<QListWidget>("lb_sprites");
        w.Write(QStringLiteral("5.tga"), 4);
        QVERIFY(QTest::qWaitFor([&] { return w.Watcher().SettleTimer().isActive(); }));
        w.h.ClickGenerate();
        QCOMPARE(Items(sprites),
                 (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
        QVERIFY(!w.Watcher().SettleTimer().isActive());

        QVERIFY(QDir(w.File(QStringLiteral("anim"))).removeRecursively());
        QVERIFY(QFile::remove(w.File(QStringLiteral("sub/2.tga"))));
        QVERIFY(QFile::remove(w.File(QStringLiteral("5.tga"))));
        w.h.Messages().OnMessage(
            [&](const Forms::SMessage&) { w.Write(QStringLiteral("6.tga"), 4); });
        w.h.Messages().QueueAnswer(Forms::EMessageAnswer::Yes);
        w.h.ClickGenerate();
        QCOMPARE(w.h.Messages().Messages().size(), size_t(1));
        QCOMPARE(Items(sprites), QStringList{QStringLiteral("1")});
        QVERIFY(w.Watcher().SettleTimer().isActive());
        QVERIFY(Settle(w.Watcher()));
        QCOMPARE(Items(sprites), (QStringList{QStringLiteral("1"), QStringLiteral("6")}));
    }

    // The watched directory goes away and comes back: the watch says so, waits, and builds
    // what came back.
    void directoryGoneAndBack() {
        CWatchedLibrary w;
        QVERIFY(QDir(w.Source()).removeRecursively());
        QVERIFY(QTest::qWaitFor([&] { return !w.Watcher().IsPresent(); }));
        // The window hears of it through a queued signal, which may come a moment later.
        QVERIFY(QTest::qWaitFor([&] {
            return w.h.Form().statusBar()->currentMessage().contains(QLatin1String("is gone"));
        }));
        QVERIFY(!w.Watcher().SettleTimer().isActive());
        // The directory list moved off the vanished row by itself: no choice of the user's.
        QCOMPARE(w.h.Form().GetSelectedDirectory(), w.Source());

        // Only 9 comes back: the question about the lost objects, answered Yes.
        w.Write(QStringLiteral("deep/9.tga"), 4);
        w.h.Messages().QueueAnswer(Forms::EMessageAnswer::Yes);
        QVERIFY(Settle(w.Watcher()));
        QVERIFY(w.Watcher().IsPresent());
        QCOMPARE(w.h.Messages().Messages().size(), size_t(1));
        QCOMPARE(Items(w.h.Get<QListWidget>("lb_sprites")), QStringList{QStringLiteral("9")});
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormWatch)
#include "tst_MainFormWatch.moc"
