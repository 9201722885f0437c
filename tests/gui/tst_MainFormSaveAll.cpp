// Save All when another program writes the same library: a build that holds it, or a save
// that changed the file since this window read or wrote it; a library with bytes that belong
// to no record, read but never replaced; Save Library As leaving no change behind.
#include "support/CMainWindowHarness.h"

#include "basic/CFileLock.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "graphics/CCanvas.h"

#include <QDir>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;

namespace {

/// Saves the library at path again as another program would, with a password of its own;
/// the file's new bytes.
QByteArray SaveElsewhere(const QString& path) {
    EditorBrin::CGfxBuilder other;
    const QByteArray name = path.toLocal8Bit();
    if (other.Load(name.constData(), "").status != EditorBrin::ELoadStatus::Opened) {
        return {};
    }
    other.SetPassword("theirs");
    EditorBrin::CNullProgress progress;
    return other.Save(progress) ? GuiTest::ReadFile(path) : QByteArray();
}

/// Writes a library of one sprite (handle 5) and textures 32-bit textures at path.
bool WriteLibrary(const QString& path, int textures) {
    EditorBrin::CGfxBuilder library;
    const QByteArray name = path.toLocal8Bit();
    if (library.Load(name.constData(), "").status != EditorBrin::ELoadStatus::NewFile ||
        !library.Set32Bit()) {
        return false;
    }
    auto sprite = GfxBrin::CreateGfxObject(GfxBrin::GFX_SPRITE);
    sprite->SetHandle(5);
    library.AddObject(std::move(sprite));
    std::vector<std::unique_ptr<Graphics::CCanvas>> canvases;
    for (int i = 0; i < textures; ++i) {
        auto canvas = std::make_unique<Graphics::CCanvas>();
        if (!canvas->Create(256, 256, 32)) {
            return false;
        }
        std::memset(canvas->Lock(), i & 0xFF, 256 * 256 * 4);
        canvases.push_back(std::move(canvas));
    }
    library.SetTextures(std::move(canvases));
    EditorBrin::CNullProgress progress;
    return library.Save(progress);
}

/// The temporary files of a save of path that are there now.
bool HasTemporaryFile(const QString& path) {
    const QFileInfo info(path);
    return !QDir(info.absolutePath())
                .entryList({info.fileName() + QStringLiteral(".*.tmp")}, QDir::Files)
                .isEmpty();
}

} // namespace

class TestMainFormSaveAll : public QObject {
    Q_OBJECT

private slots:
    void aFileChangedOnDiskIsReplacedOnlyWhenTheUserSaysSo() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        const QString path = h.Start().File(QStringLiteral("ui.igcl"));
        const QByteArray theirs = SaveElsewhere(path);
        QVERIFY(!theirs.isEmpty());

        h.Messages().QueueAnswer(EMessageAnswer::No);
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        const Forms::SMessage question = h.Messages().Messages()[0];
        QVERIFY(question.text.contains(QStringLiteral("changed on disk")));
        QVERIFY(question.text.contains(path));
        QCOMPARE(question.buttons, Forms::EMessageButtons::YesNo);
        QCOMPARE(GuiTest::ReadFile(path), theirs);

        h.Messages().Reset();
        h.Messages().QueueAnswer(EMessageAnswer::Yes);
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QVERIFY(GuiTest::ReadFile(path) != theirs);
        EditorBrin::CGfxBuilder reread;
        QCOMPARE(reread.Load(path.toLocal8Bit().constData(), "").status,
                 EditorBrin::ELoadStatus::Opened);

        // Its own save is no change by someone else.
        h.Messages().Reset();
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
    }

    void aLibraryABuildHoldsIsNotSaved() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("held")));
        const QString path = h.Start().File(QStringLiteral("held.igcl"));
        Basic::CFileLock build;
        QCOMPARE(build.Acquire(path.toLocal8Bit().constData(), std::chrono::milliseconds(0)),
                 Basic::CFileLock::EResult::Locked);
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY(h.Messages().Messages()[0].text.contains(QStringLiteral("another program")));
        QVERIFY(!QFile::exists(path));

        build.Release();
        h.Messages().Reset();
        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(QFile::exists(path));
    }

    // A save holds the library's lock until the file is in place: a build that asks for it
    // meanwhile is refused.
    void theLockIsHeldWhileSaveAllWrites() {
        CMainWindowHarness h;
        const QString path = h.Start().File(QStringLiteral("big.igcl"));
        QVERIFY(WriteLibrary(path, 160)); // 40 MiB: the save takes a while
        h.OpenLibrary(path);
        QVERIFY(h.Messages().Messages().empty());
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);

        std::atomic<bool> done{false};
        std::atomic<int> probes{0};
        std::atomic<int> granted{0};
        const QByteArray name = path.toLocal8Bit();
        std::thread watcher([&] {
            while (!done) {
                if (HasTemporaryFile(path)) {
                    Basic::CFileLock probe;
                    ++probes;
                    if (probe.Acquire(name.constData(), std::chrono::milliseconds(0)) ==
                        Basic::CFileLock::EResult::Locked) {
                        ++granted;
                    }
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        h.SaveAll();
        done = true;
        watcher.join();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY2(probes > 0, "the save's temporary file was never seen");
        QVERIFY2(granted == 0, "another lock of the library was granted while it was saved");
    }

    // Read, with the unused bytes named; Save All refuses to replace the file, Save Library As
    // writes a new one.
    void aLibraryWithUnusedBytesIsReadButNotReplaced() {
        CMainWindowHarness h;
        const QString path = h.Start().File(QStringLiteral("odd.igcl"));
        QVERIFY(WriteLibrary(path, 1));
        QFile file(path);
        const qint64 end = file.size();
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("\1\2\3\4", 4), qint64{4});
        file.close();
        const QByteArray bytes = GuiTest::ReadFile(path);

        h.OpenLibrary(path);
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        const QString named =
            QStringLiteral("4 of its bytes after the tables belong to no record, the first at "
                           "offset %1")
                .arg(end);
        QVERIFY2(h.Messages().Messages()[0].text.contains(named),
                 qPrintable(h.Messages().Messages()[0].text));
        QVERIFY(h.Form().statusBar()->currentMessage().contains(named));
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 1);

        h.Messages().Reset();
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        h.SaveAll();
        QCOMPARE(h.Messages().Messages().size(), size_t{1});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("Error"));
        QVERIFY2(h.Messages().Messages()[0].text.contains(QStringLiteral("belong to no record")),
                 qPrintable(h.Messages().Messages()[0].text));
        QCOMPARE(GuiTest::ReadFile(path), bytes);
        QVERIFY(!HasTemporaryFile(path));

        h.Messages().Reset();
        const QString copy = h.Start().File(QStringLiteral("copy.igcl"));
        h.SaveLibraryAs(copy);
        QVERIFY(h.Messages().Messages().empty());
        QCOMPARE(GuiTest::ReadFile(path), bytes);
        EditorBrin::CGfxBuilder reread;
        QCOMPARE(reread.Load(copy.toLocal8Bit().constData(), "").status,
                 EditorBrin::ELoadStatus::Opened);
        QCOMPARE(reread.GetObjects().size(), size_t{1});
        h.SaveAll(); // the copy is the library's file now, and it holds every byte
        QVERIFY(h.Messages().Messages().empty());
    }

    // After Save Library As nothing is left unsaved: no '*', and opening another library
    // asks nothing.
    void saveLibraryAsLeavesNoChangeBehind() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("first")));
        const QString other = h.Start().File(QStringLiteral("other.igcl"));
        QVERIFY(WriteLibrary(other, 1));
        QTest::mouseClick(h.Get<QPushButton>("btn_setPassword"), Qt::LeftButton);
        QVERIFY(h.Form().windowTitle().startsWith(QStringLiteral("first.igcl*")));

        h.SaveLibraryAs(h.Start().File(QStringLiteral("second.igcl")));
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY2(h.Form().windowTitle().startsWith(QStringLiteral("second.igcl - ")),
                 qPrintable(h.Form().windowTitle()));
        h.OpenLibrary(other);
        QVERIFY2(h.Messages().Messages().empty(),
                 qPrintable(h.Messages().Texts().join(QStringLiteral(" | "))));
        QVERIFY(h.Form().windowTitle().startsWith(QStringLiteral("other.igcl - ")));
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormSaveAll)
#include "tst_MainFormSaveAll.moc"
