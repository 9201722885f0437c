// The frame list of the object editor as an artist works it: Delete goes on with the next
// entry, the picture follows the selected entry, a number key for an image the animation
// lacks is told, and Paste Framebuffer refuses a list that shows images an animation lacks.
#include "EditUnit.h"
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

using EditorBrin::ELibraryKind;
using GfxBrin::SFrame;

namespace {

constexpr SFrame kStop{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};

constexpr SFrame Plain(int32_t image, int32_t delay) {
    return {image, delay, 0xFFFFFFFF, 0};
}

/// The editor on an interface animation of imageCount images (image i has its origin at
/// (i, 2 i)) with frames, on the "Frames" page.
struct SEditor {
    EditorFixture::CMessageRecorder messages;
    std::unique_ptr<EditorBrin::CGfxBuilder> library = EditorFixture::MakeLibrary();
    GfxBrin::CAnimation* animation = nullptr;
    TEditForm form;

    SEditor(int imageCount, const std::vector<SFrame>& frames) {
        animation = EditorFixture::AddAnimationOf(*library, 1, imageCount);
        animation->SetFrames(frames);
        form.show();
        form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
        Child<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    }

    QListWidget* List() const { return Child<QListWidget>(form, "lb_framelist"); }
    void Select(int row) const {
        QListWidget* list = List();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    void Delete() const { Child<QPushButton>(form, "btn_frames_removeframe")->click(); }
    /// The image the picture shows, by its origin label.
    QString ShownOrigin() const {
        return Child<QLabel>(form, "l_originx_gfx")->text() + QLatin1Char(',') +
               Child<QLabel>(form, "l_originy_gfx")->text();
    }
    QString Status() const { return Child<QLabel>(form, "l_editor_status")->text(); }
    void Key(Qt::Key key) {
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget* focused = Child<QSlider>(form, "tb_frames_alpha");
        focused->setFocus();
        QTest::keyClick(focused, key);
    }
};

} // namespace

class TestEditFormFrameList : public QObject {
    Q_OBJECT

private slots:
    // After Delete the next entry is selected (the last one when the last was deleted), and
    // its values are in the controls, so Delete can go on.
    void deleteSelectsTheNextEntry_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("image"); // in the selector afterwards
        QTest::newRow("first") << 0 << 0 << 1;
        QTest::newRow("middle") << 1 << 1 << 2;
        QTest::newRow("last") << 2 << 1 << 1;
    }

    void deleteSelectsTheNextEntry() {
        QFETCH(int, row);
        QFETCH(int, selected);
        QFETCH(int, image);
        SEditor editor(3, {Plain(0, 10), Plain(1, 20), Plain(2, 30)});
        editor.Select(row);
        editor.Delete();
        QCOMPARE(editor.List()->currentRow(), selected);
        QVERIFY(editor.List()->item(selected)->isSelected());
        QCOMPARE(Child<QSpinBox>(editor.form, "ud_frames_frame")->value(), image);
        QVERIFY(editor.messages.messages.empty());
        // Delete again: no "select a frame" question, one entry left.
        editor.Delete();
        QVERIFY(editor.messages.messages.empty());
        QCOMPARE(editor.form.GetFrames().size(), size_t(1));
    }

    void deletingTheOnlyEntrySelectsNothing() {
        SEditor editor(2, {Plain(1, 10)});
        editor.Select(0);
        editor.Delete();
        QCOMPARE(editor.List()->count(), 0);
        QCOMPARE(editor.List()->currentRow(), -1);
        QVERIFY(editor.messages.messages.empty());
    }

    // The picture shows the selected entry's image; a special entry leaves it as it was.
    void pictureShowsTheSelectedEntrysImage() {
        SEditor editor(3, {Plain(2, 10), Plain(1, 10), kStop});
        editor.Select(0);
        QCOMPARE(editor.ShownOrigin(), QStringLiteral("2,4"));
        QCOMPARE(Child<QListWidget>(editor.form, "lb_animctrls_frame")->currentRow(), 2);
        editor.Select(1);
        QCOMPARE(editor.ShownOrigin(), QStringLiteral("1,2"));
        editor.Select(2);
        QCOMPARE(editor.ShownOrigin(), QStringLiteral("1,2"));
    }

    // A number key for an image the animation does not have adds nothing and says so.
    void keyForAMissingImageIsTold_data() {
        QTest::addColumn<int>("images");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("status"); // empty: the entry is added
        QTest::newRow("beyond the last")
            << 3 << int(Qt::Key_7)
            << QStringLiteral("Image 7 does not exist: this animation has 3 images, 0 to 2.");
        QTest::newRow("no images") << 0 << int(Qt::Key_0)
                                   << QStringLiteral("Image 0 does not exist: this animation "
                                                     "has no images.");
        QTest::newRow("the last") << 3 << int(Qt::Key_2) << QString();
    }

    void keyForAMissingImageIsTold() {
        QFETCH(int, images);
        QFETCH(int, key);
        QFETCH(QString, status);
        SEditor editor(images, {Plain(0, 10)});
        editor.Key(static_cast<Qt::Key>(key));
        QCOMPARE(editor.Status(), status);
        QCOMPARE(editor.form.GetFrames().size(), size_t(status.isEmpty() ? 2 : 1));
        QVERIFY(editor.messages.messages.empty());
        if (!status.isEmpty()) {
            // Another object starts without the line.
            editor.form.SetupForObject(editor.library.get(), editor.animation,
                                       ELibraryKind::Interface);
            QCOMPARE(editor.Status(), QString());
        }
    }

    // Paste Framebuffer refuses a saved list that shows images the animation lacks, naming
    // the entries; the animation keeps its list and the library is not marked changed.
    void pasteRefusesImagesTheAnimationLacks() {
        GuiTest::CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("paste")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        GfxBrin::CAnimation* small = EditorFixture::AddAnimationOf(library, 1, 2);
        GfxBrin::CAnimation* large = EditorFixture::AddAnimationOf(library, 2, 6);
        const std::vector<SFrame> own{Plain(1, 50)};
        small->SetFrames(own);
        const std::vector<SFrame> setup{Plain(0, 10), Plain(4, 10), kStop, Plain(5, 10)};
        large->SetFrames(setup);
        h.Editor().SetupForObject(&library, large, ELibraryKind::Interface);
        Child<QPushButton>(h.Editor(), "btn_savesetup")->click();
        h.Form().RefreshObjectLists();

        auto* animations = h.Get<QListWidget>("lb_animations");
        animations->setCurrentRow(0); // handle 1, two images
        h.Messages().Reset();         // the panel's word on the library without textures
        h.Get<QAction>("animpopup_pasteframes")->trigger();
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("Paste Framebuffer: the saved frame list shows images "
                                            "animation 1 does not have: entry 1 (image 4), entry "
                                            "3 (image 5). It has 2 images. Nothing was pasted.")});
        QCOMPARE(small->GetFrames(), own);
        QVERIFY(!h.Form().IsLibraryChanged());

        // An animation with those images takes it.
        GfxBrin::CAnimation* enough = EditorFixture::AddAnimationOf(library, 3, 6);
        h.Form().RefreshObjectLists();
        animations->setCurrentRow(2);
        h.Messages().Reset();
        QVERIFY(!h.Form().IsLibraryChanged());
        h.Get<QAction>("animpopup_pasteframes")->trigger();
        QVERIFY(h.Messages().Messages().empty());
        QCOMPARE(enough->GetFrames(), setup);
        QVERIFY(h.Form().IsLibraryChanged());
    }
};

ZENTAB_GUI_TEST_MAIN(TestEditFormFrameList)
#include "tst_EditFormFrameList.moc"
