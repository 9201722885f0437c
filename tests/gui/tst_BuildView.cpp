// What the main window shows of a build: the log holds exactly the lines the build wrote,
// and the log and the progress bar take them in batches, not one repaint per line or file.
#include "support/CMainWindowHarness.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

using GuiTest::CMainWindowHarness;
using GuiTest::MakeTga;

namespace {

constexpr int kSources = 40;

/// Sprites with the even handles 2..80, so the log gets a "Missing handle" line for every
/// odd one, and two files too large for a texture.
QString WriteSources(CMainWindowHarness& h) {
    for (int i = 1; i <= kSources; ++i) {
        h.Start().Write(QStringLiteral("src/%1/%2.tga").arg(i % 4).arg(2 * i),
                        MakeTga(4 + i % 9, 3 + i % 7, 0xFF000000u | (0x10203u * i)));
    }
    h.Start().Write(QStringLiteral("src/big/301.tga"), MakeTga(300, 2, 0xFFFFFFFF));
    h.Start().Write(QStringLiteral("src/big/303.tga"), MakeTga(2, 300, 0xFFFFFFFF));
    return h.Start().File(QStringLiteral("src"));
}

/// The log of the same build run by the core alone, as the control shows it.
QString CoreLog(const QString& directory) {
    EditorBrin::CGfxBuilder library;
    library.Load("/nonexistent/core.igcl", "");
    EditorBrin::SBuildSettings settings;
    settings.directory = Basic::CCharString(directory.toLocal8Bit().toStdString());
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;
    EditorBrin::GenerateTextures(settings, library, log, progress);
    QStringList lines;
    for (const Basic::CCharString& line : log.GetLines()) {
        lines << QString::fromLocal8Bit(line.GetText());
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class TestBuildView : public QObject {
    Q_OBJECT

private slots:
    void logIsTheBuildsLinesShownInBatches() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("lib")));
        const QString sources = WriteSources(h);
        h.ChooseDirectory(sources);
        auto* log = h.Get<QPlainTextEdit>("lb_buildlog");
        auto* progress = h.Get<QProgressBar>("ProgressBar");
        QSignalSpy logChanges(log, &QPlainTextEdit::textChanged);
        QSignalSpy barMoves(progress, &QProgressBar::valueChanged);
        h.ClickGenerate();

        const QString text = log->toPlainText();
        QVERIFY(text.count(QStringLiteral("Missing handle: ")) >= kSources);
        QCOMPARE(text, CoreLog(sources));
        // The file written from the window holds the same lines.
        QTest::mouseClick(h.Get<QPushButton>("btn_write_buildlog"), Qt::LeftButton);
        QCOMPARE(QString::fromLocal8Bit(
                     GuiTest::ReadFile(h.Start().File(QStringLiteral("buildlog.txt"))))
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                 text + QLatin1Char('\n'));

        // Some ten updates for the whole build, not one per line or per file.
        QVERIFY2(logChanges.count() < 15, qPrintable(QString::number(logChanges.count())));
        QVERIFY2(barMoves.count() < kSources, qPrintable(QString::number(barMoves.count())));
        QCOMPARE(progress->value(), 0);
    }
};

ZENTAB_GUI_TEST_MAIN(TestBuildView)
#include "tst_BuildView.moc"
