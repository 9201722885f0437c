/*
 * Builds an interface library from three small TGA files in a temporary folder, edits the
 * resulting animation through the edit form, and checks that the edits outlast a second build and
 * then a save and reopening. The stages run in order on the state the one before left: the form
 * writes into the object the library owns, the rebuild works on that same library, and the
 * reopened library knows just what was saved.
 */
#include "EditUnit.h"
#include "support/FormAccess.h"
#include "support/GuiTestSupport.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "gfx/CAnimation.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using GfxBrin::SFrame;

class TestEditFormRebuild : public QObject {
    Q_OBJECT

private slots:
    void editsSurviveARebuildAndReopening();
};

void TestEditFormRebuild::editsSurviveARebuildAndReopening() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    for (const char* name : {"7a3_0.tga", "7a3_1.tga", "7a3_2.tga"}) {
        // The QFile goes out of scope at the end of each pass, which closes it, so the pixels are
        // on disk before the build reads the folder.
        QFile file(directory.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(GuiTest::MakeTga(6, 5, 0xFFC08040));
    }
    const QByteArray path = directory.filePath(QStringLiteral("ui.igcl")).toLocal8Bit();
    EditorBrin::SBuildSettings settings;
    settings.directory = directory.path().toLocal8Bit().constData();
    settings.libraryKind = EditorBrin::ELibraryKind::Interface;
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;

    const SFrame stop{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};
    // The test sets just the image number of an added frame, so 100 and the colours are what the
    // form fills in by itself.
    const std::vector<SFrame> edited{{2, 100, 0xFFFFFFFF, 0}, {1, 100, 0xFFFFFFFF, 0}, stop};
    {
        // This block ends the library before the file is opened again, so the last checks cannot
        // be met by anything still in memory.
        EditorBrin::CGfxBuilder library;
        library.Load(path.constData(), "");
        EditorBrin::GenerateTextures(settings, library, log, progress);
        auto* animation = dynamic_cast<GfxBrin::CAnimation*>(library.FindObject(7));
        QVERIFY(animation != nullptr);
        QCOMPARE(animation->GetImageCount(), 3);

        // Edit as a user would: origin of image 2, frame list 2, 1, stop.
        TEditForm form;
        form.show();
        form.SetupForObject(&library, animation, EditorBrin::ELibraryKind::Interface);
        Child<QListWidget>(form, "lb_animctrls_frame")->setCurrentRow(2);
        Child<QPushButton>(form, "btn_originright")->click();
        Child<QPushButton>(form, "btn_origindown")->click();
        Child<QPushButton>(form, "btn_frames_removeall")->click();
        // Remove all can leave an entry behind; it has to go too, or the list would not start with
        // image 2.
        Child<QListWidget>(form, "lb_framelist")->setCurrentRow(0);
        Child<QPushButton>(form, "btn_frames_removeframe")->click();
        for (const int image : {2, 1}) {
            Child<QSpinBox>(form, "ud_frames_frame")->setValue(image);
            Child<QPushButton>(form, "btn_frames_addframe")->click();
        }
        Child<QPushButton>(form, "btn_frames_stopframe")->click();
        Child<QPushButton>(form, "btn_save")->click();
        QCOMPARE(animation->GetFrames(), edited);

        // A rebuild from the same sources keeps the edits.
        EditorBrin::GenerateTextures(settings, library, log, progress);
        // Looked up again because the rebuild may have replaced the object the old pointer refers
        // to.
        animation = dynamic_cast<GfxBrin::CAnimation*>(library.FindObject(7));
        QVERIFY(animation != nullptr);
        QCOMPARE(animation->GetImageAt(2)->GetOriginX(), 1);
        QCOMPARE(animation->GetImageAt(2)->GetOriginY(), 1);
        QCOMPARE(animation->GetFrames(), edited);
        Basic::CCharString reason;
        QVERIFY2(library.Save(progress, &reason), reason.GetText());
    }
    EditorBrin::CGfxBuilder reopened;
    QVERIFY(reopened.Load(path.constData(), "").status == EditorBrin::ELoadStatus::Opened);
    auto* animation = dynamic_cast<GfxBrin::CAnimation*>(reopened.FindObject(7));
    QVERIFY(animation != nullptr);
    QCOMPARE(animation->GetImageAt(2)->GetOriginX(), 1);
    QCOMPARE(animation->GetImageAt(2)->GetOriginY(), 1);
    // Image 0 was not selected during the origin clicks, so it must still be at 0.
    QCOMPARE(animation->GetImageAt(0)->GetOriginX(), 0);
    QCOMPARE(animation->GetFrames(), edited);
}

QTEST_MAIN(TestEditFormRebuild)
#include "tst_EditFormRebuild.moc"
