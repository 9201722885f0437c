// Save All when another program writes the same library: a build that holds it, or a save
// that changed the file since this window read or wrote it.
#include "support/CMainWindowHarness.h"

#include "basic/CFileLock.h"
#include "editor/AProgressSink.h"
#include "editor/CGfxBuilder.h"

#include <chrono>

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
};

ZENTAB_GUI_TEST_MAIN(TestMainFormSaveAll)
#include "tst_MainFormSaveAll.moc"
