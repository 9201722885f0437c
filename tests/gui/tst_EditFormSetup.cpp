/*
 * Drives the edit form through its widgets and checks what it shows, what it holds in its working
 * copies and what reaches the edited object. The usual path is that the fixture puts textures and
 * an object into a library, SetupForObject loads the object into the form, clicks change origins,
 * frames and flags there, and Save writes them back while Cancel drops them. The library owns the
 * objects, so the raw pointers used in the checks are good just as long as it lives. Some tests
 * set up one form repeatedly to see which state carries over.
 */
#include "AnimPreviewUnit.h"
#include "EditUnit.h"
#include "support/EditorFixture.h"
#include "support/FormAccess.h"

#include "editor/AProgressSink.h"
#include "editor/LibraryConstants.h"
#include "gfx/CLargeImage.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace EditorFixture;
using EditorBrin::ELibraryKind;
using GfxBrin::SFrame;

namespace {

// Masks off the alpha byte, since QImage::pixel reports opaque pixels with alpha 0xFF and the
// expected colours are written as plain 0xRRGGBB. The position must have a bitmap: the entry of a
// missing image is a null pointer.
QRgb PixelOf(const TEditForm& form, int position, int x, int y) {
    return form.GetImageBitmaps().at(static_cast<size_t>(position))->pixel(x, y) & 0xFFFFFF;
}

// QPushButton::click does nothing on a disabled button, so a click that should have an effect
// needs a check on its result.
void Click(const TEditForm& form, const char* button) {
    Child<QPushButton>(form, button)->click();
}

} // namespace

class TestEditFormSetup : public QObject {
    Q_OBJECT

private slots:
    void windowLayout();
    void bitmapFrom16BitTexels();
    void bitmapFrom32BitTexels();
    void bitmapOfUnplacedOrClippedImage();
    void spriteFlagsSaveAsAttackBitOnly();
    void animationWithMissingImage();
    // Qt Test pairs this slot with the test of the same name by its _data suffix, so the two must
    // be renamed together.
    void cancelLeavesTheObjectAsItWas_data();
    void cancelLeavesTheObjectAsItWas();
    void secondEditingHasItsOwnFramesButTheSavedSetup();
    void largeImageLibraryOpensEmptyAndWritesNothing();
    void animationWithoutImagesIsSafe();
    void savingAnEmptiedFrameListKeepsOneEntry();
    void editsSurviveSavingAndReopening();
};

// No object is loaded here, so this is the state the form has straight after construction, such as
// the "?" in the origin label. Later tests find widgets by these object names and pages by these
// indexes.
void TestEditFormSetup::windowLayout() {
    TEditForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("EditForm"));
    QCOMPARE(form.size(), QSize(780, 528));
    auto* pages = Child<QTabWidget>(form, "PageControl");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QStringLiteral("Origin"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Frames"));
    QCOMPARE(pages->tabText(2), QStringLiteral("Interface Flags"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("ts_origin"));
    QCOMPARE(pages->widget(1)->objectName(), QStringLiteral("ts_frames"));
    QCOMPARE(pages->widget(2)->objectName(), QStringLiteral("ts_interface"));
    QCOMPARE(Child<QGroupBox>(form, "gb_gfximage")->title(), QStringLiteral("Gfx Image"));
    QCOMPARE(Child<QGroupBox>(form, "gb_animcontrols")->title(),
             QStringLiteral("Animation Controls"));
    QCOMPARE(Child<QPushButton>(form, "btn_save")->text(), QStringLiteral("Save / Close"));
    QCOMPARE(Child<QPushButton>(form, "btn_cancel")->text(), QStringLiteral("Cancel"));
    QCOMPARE(Child<QCheckBox>(form, "cb_attackanimation")->text(),
             QStringLiteral("Attack Animation (only plays when monster attacks)"));
    QCOMPARE(Child<QLabel>(form, "l_originx_gfx")->text(), QStringLiteral("?"));
    auto* drawGrid = Child<QAction>(form, "mi_options_drawgrid");
    QCOMPARE(drawGrid->text(), QStringLiteral("Draw Grid"));
    QVERIFY(drawGrid->isChecked());
}

void TestEditFormSetup::bitmapFrom16BitTexels() {
    auto library = MakeLibrary();
    Graphics::CCanvas& texture = *library->GetTexture(0);
    // Alpha 8, red 15, green 3, blue 12; and a transparent texel that keeps its colour.
    SetTexel(texture, 20, 30, 0x8F3C);
    SetTexel(texture, 21, 30, 0x0123);
    SetTexel(texture, 20, 31, 0xFFFF);
    // This is the left neighbour of the image's first texel. Reading one column too far left would
    // show it as 0x0000F0 at pixel 0, 0.
    SetTexel(texture, 19, 30, 0xF00F); // outside the image
    // After the object's number comes the image: texture, left, top, width, height, origin x,
    // origin y. This one covers texels 20 to 21 across and 30 to 31 down; texel 21, 31 is never
    // set and should come out black.
    GfxBrin::CSprite* sprite = AddSprite(*library, 1, MakeImage(0, 20, 30, 2, 2, 0, 0));

    TEditForm form;
    form.SetupForObject(library.get(), sprite, ELibraryKind::Interface);
    QCOMPARE(form.GetImageBitmaps().size(), size_t{1});
    const QImage& bitmap = *form.GetImageBitmaps()[0];
    QCOMPARE(bitmap.size(), QSize(2, 2));
    QCOMPARE(PixelOf(form, 0, 0, 0), QRgb(0xF030C0));
    QCOMPARE(PixelOf(form, 0, 1, 0), QRgb(0x102030));
    QCOMPARE(PixelOf(form, 0, 0, 1), QRgb(0xF0F0F0));
    QCOMPARE(PixelOf(form, 0, 1, 1), QRgb(0x000000));
    // Alpha is dropped and not blended, so the texel with alpha 0 above still shows its colour.
    QVERIFY(!bitmap.hasAlphaChannel());
}

void TestEditFormSetup::bitmapFrom32BitTexels() {
    EditorBrin::CGfxBuilder library;
    // The library is switched to 32 bits before it receives the 32-bit textures.
    QVERIFY(library.Set32Bit());
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    textures.push_back(MakeTexture(32));
    textures.push_back(MakeTexture(32));
    // The two texels lie in the bottom right corner of the second texture, so the test covers both
    // a texture index other than 0 and the last valid row and column. They are set while the
    // vector still owns the textures, before it is moved into the library.
    SetTexel(*textures[1], 255, 255, 0x80123456);
    SetTexel(*textures[1], 254, 255, 0x00FEDCBA);
    library.SetTextures(std::move(textures));
    GfxBrin::CSprite* sprite = AddSprite(library, 1, MakeImage(1, 254, 255, 2, 1, 0, 0));

    TEditForm form;
    form.SetupForObject(&library, sprite, ELibraryKind::Interface);
    // With 8 bits per channel the colour is taken over unchanged, and the alpha values 0x80 and
    // 0x00 make no difference.
    QCOMPARE(PixelOf(form, 0, 1, 0), QRgb(0x123456));
    QCOMPARE(PixelOf(form, 0, 0, 0), QRgb(0xFEDCBA));
}

void TestEditFormSetup::bitmapOfUnplacedOrClippedImage() {
    auto library = MakeLibrary();
    // Fills the whole texture with one colour that is not white, so that white in a bitmap can be
    // told apart as a pixel without a texel behind it.
    FillTexels(*library->GetTexture(0), 0, 0, 256, 256, 0xFF0F);
    std::vector<std::unique_ptr<GfxBrin::CImage>> images;
    images.push_back(MakeImage(-1, 0, 0, 5, 4, 0, 0));      // not placed
    images.push_back(MakeImage(7, 0, 0, 3, 3, 0, 0));       // no such texture
    images.push_back(MakeImage(0, 250, 254, 10, 4, 0, 0));  // runs past the texture
    images.push_back(MakeImage(0, 0, 0, 100000, -5, 0, 0)); // damaged size
    GfxBrin::CAnimation* animation = AddAnimation(*library, 1, std::move(images));

    TEditForm form;
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    const auto& bitmaps = form.GetImageBitmaps();
    QCOMPARE(bitmaps.size(), size_t{4});
    QCOMPARE(bitmaps[0]->size(), QSize(5, 4));
    QCOMPARE(PixelOf(form, 0, 4, 3), QRgb(0xFFFFFF));
    QCOMPARE(bitmaps[1]->size(), QSize(3, 3));
    QCOMPARE(PixelOf(form, 1, 1, 1), QRgb(0xFFFFFF));
    QCOMPARE(bitmaps[2]->size(), QSize(10, 4));
    // The image starts at texel 250, 254, so pixel 5, 1 is texel 255, 255, the last one in the
    // texture. One step right or down gives 256, which is outside, and those pixels stay white
    // while the bitmap keeps its full 10 x 4 size.
    QCOMPARE(PixelOf(form, 2, 5, 1), QRgb(0xF000F0));
    QCOMPARE(PixelOf(form, 2, 6, 1), QRgb(0xFFFFFF));
    QCOMPARE(PixelOf(form, 2, 5, 2), QRgb(0xFFFFFF));
    QVERIFY(bitmaps[3]->isNull()); // width capped at 256, height 0
}

void TestEditFormSetup::spriteFlagsSaveAsAttackBitOnly() {
    auto library = MakeLibrary();
    GfxBrin::CSprite* sprite = AddSprite(*library, 1, MakeImage(0, 0, 0, 4, 4, 3, 4));
    // Flags 3 has the attack bit, 1, plus one further bit. The check box shows bit 1, and saving
    // writes just that bit, so 3 becomes 1 even though nothing was changed in the form.
    sprite->SetFlags(3);

    TEditForm form;
    form.SetupForObject(library.get(), sprite, ELibraryKind::Interface);
    auto* pages = Child<QTabWidget>(form, "PageControl");
    // For a sprite in an interface library the form opens on the flags page and hides the frames
    // page, as a sprite has no frame list to edit.
    QCOMPARE(pages->currentIndex(), 2);
    QVERIFY(pages->isTabVisible(0));
    QVERIFY(!pages->isTabVisible(1));
    QVERIFY(pages->isTabVisible(2));
    QVERIFY(!Child<QGroupBox>(form, "gb_animcontrols")->isEnabled());
    QVERIFY(Child<QCheckBox>(form, "cb_attackanimation")->isChecked());
    QCOMPARE(Child<QLabel>(form, "l_originx_gfx")->text(), QStringLiteral("3"));
    QCOMPARE(Child<QLabel>(form, "l_originy_gfx")->text(), QStringLiteral("4"));
    QCOMPARE(Child<QGroupBox>(form, "gb_gfximage")->title(), QStringLiteral("Gfx Image     4 x 4"));

    Click(form, "btn_save");
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(sprite->GetFlags(), 1u);

    // The same form is set up again after it was closed by Save, and it must take its state from
    // the object's new flags.
    form.SetupForObject(library.get(), sprite, ELibraryKind::Interface);
    Child<QCheckBox>(form, "cb_attackanimation")->setChecked(false);
    Click(form, "btn_save");
    QCOMPARE(sprite->GetFlags(), 0u);
}

void TestEditFormSetup::animationWithMissingImage() {
    auto library = MakeLibrary();
    std::vector<std::unique_ptr<GfxBrin::CImage>> images;
    images.push_back(MakeImage(0, 0, 0, 4, 4, 5, 6));
    // A null entry keeps its position, so the image behind it stays number 2 and the frames can go
    // on referring to it by that number.
    images.push_back(nullptr);
    images.push_back(MakeImage(0, 8, 0, 4, 4, 7, 8));
    GfxBrin::CAnimation* animation = AddAnimation(*library, 1, std::move(images));
    const std::vector<SFrame> frames{{0, 50, 0xFFFFFFFF, 0}, {2, 70, 0xFFFFFFFF, 0}};
    animation->SetFrames(frames);

    TEditForm form;
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    // The form's origin lists run parallel to the images, with 0 standing in for the missing one,
    // while the bitmap list has a null pointer there.
    QCOMPARE(form.GetOriginsX(), (std::vector<int32_t>{5, 0, 7}));
    QCOMPARE(form.GetOriginsY(), (std::vector<int32_t>{6, 0, 8}));
    QVERIFY(form.GetImageBitmaps()[1] == nullptr);
    QVERIFY(Child<QTabWidget>(form, "PageControl")->isTabVisible(1));
    QVERIFY(Child<QGroupBox>(form, "gb_animcontrols")->isEnabled());
    QCOMPARE(form.GetFrames(), frames);

    // Move every origin by one: position 1 changes too, but has nothing to save into.
    Click(form, "btn_originright");
    auto* imageList = Child<QListWidget>(form, "lb_animctrls_frame");
    QCOMPARE(imageList->count(), 3);
    imageList->setCurrentRow(1);
    QCOMPARE(form.GetCurrentImage(), 1);
    QCOMPARE(Child<QLabel>(form, "l_originx_gfx")->text(), QStringLiteral("0"));
    // Repeats the last move, one to the right, on the images other than the selected one. Image 0
    // was already moved from 5 to 6 and now goes to 7, image 2 goes from 7 to 8, and the selected
    // position 1, which has no image, stays 0.
    Click(form, "btn_origin_gfx_sameall");
    QCOMPARE(form.GetOriginsX(), (std::vector<int32_t>{7, 0, 8}));
    Click(form, "btn_frames_removeall");

    Click(form, "btn_save");
    // The save has to step over the null entry and still write the origins behind it to the right
    // image. The y values were not touched by a move to the right.
    QCOMPARE(animation->GetImageAt(0)->GetOriginX(), 7);
    QCOMPARE(animation->GetImageAt(0)->GetOriginY(), 6);
    QVERIFY(animation->GetImageAt(1) == nullptr);
    QCOMPARE(animation->GetImageAt(2)->GetOriginX(), 8);
    QCOMPARE(animation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
}

void TestEditFormSetup::cancelLeavesTheObjectAsItWas_data() {
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("Cancel") << false;
    QTest::newRow("title bar") << true;
}

void TestEditFormSetup::cancelLeavesTheObjectAsItWas() {
    QFETCH(bool, byTitleBar);
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 3);
    // The flags lack the attack bit, and the frame below has its own time and colours, so a save
    // by mistake would show up in both.
    animation->SetFlags(0x10);
    const std::vector<SFrame> frames{{1, 40, 0x80FFFFFF, 0x00123456}};
    animation->SetFrames(frames);

    TEditForm form;
    // Shown first, so that the check for a hidden form below proves that it was closed. The result
    // alone would not: a QDialog starts with result 0, which equals Rejected.
    form.show();
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    Click(form, "btn_originup");
    Click(form, "btn_resetorigin");
    Click(form, "btn_frames_stopframe");
    Click(form, "btn_frames_removeall");
    Child<QCheckBox>(form, "cb_attackanimation")->setChecked(true);
    if (byTitleBar) {
        form.close();
    } else {
        Click(form, "btn_cancel");
    }
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QCOMPARE(animation->GetFrames(), frames);
    QCOMPARE(animation->GetFlags(), 0x10u);
    // The fixture gives image i the origin i, 2 * i, so differing values show that no image was
    // moved or reset.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(animation->GetImageAt(i)->GetOriginX(), i);
        QCOMPARE(animation->GetImageAt(i)->GetOriginY(), 2 * i);
    }
}

void TestEditFormSetup::secondEditingHasItsOwnFramesButTheSavedSetup() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* first = AddAnimationOf(*library, 1, 2);
    first->SetFrames({{1, 10, 0xFFFFFFFF, 0}, {0, 20, 0xFFFFFFFF, 0}});
    GfxBrin::CAnimation* second = AddAnimationOf(*library, 2, 2);
    second->SetFrames({{0, 99, 0xFFFFFFFF, 0}});

    TEditForm form;
    // The saved setup is empty until the first SetupForObject, which puts one default frame into
    // it.
    QVERIFY(form.GetSavedSetup().empty());
    form.SetupForObject(library.get(), first, ELibraryKind::Interface);
    QCOMPARE(form.GetSavedSetup(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
    Click(form, "btn_savesetup");
    // Save setup copies the frame list into the form itself, so cancelling the edit does not lose
    // it, and neither does loading another object.
    Click(form, "btn_cancel");

    form.SetupForObject(library.get(), second, ELibraryKind::Interface);
    QCOMPARE(form.GetFrames(), second->GetFrames());
    auto* list = Child<QListWidget>(form, "lb_framelist");
    QCOMPARE(list->count(), 1);
    // The text gives the entry's position in the list, then the first two fields of the frame:
    // entry 0, image 0, value 99.
    QCOMPARE(list->item(0)->text(), QStringLiteral("0-  [ 0 : 99 ]"));
    Click(form, "btn_pastesetup");
    // Pasting replaces the list and does not append: the one entry gives way to the two saved
    // ones, and no row is selected afterwards. The object itself gets them at the save below.
    QCOMPARE(form.GetFrames(), first->GetFrames());
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), -1);
    Click(form, "btn_save");
    QCOMPARE(second->GetFrames(), first->GetFrames());
}

void TestEditFormSetup::largeImageLibraryOpensEmptyAndWritesNothing() {
    auto library = MakeLibrary();
    auto large = std::make_unique<GfxBrin::CLargeImage>();
    large->AddEmptyPieces(1);
    large->SetPieceAt(0, MakeImage(0, 0, 0, 4, 4, 1, 1));
    large->SetFlags(5);
    // The raw pointer is taken before the move, since large is empty once the library owns the
    // object.
    GfxBrin::CLargeImage* largeImage = large.get();
    library->AddObject(std::move(large));
    GfxBrin::CSprite* sprite = AddSprite(*library, 2, MakeImage(0, 0, 0, 4, 4, 2, 3));
    sprite->SetFlags(1);

    CMessageRecorder messages;
    TEditForm form;
    form.show();
    // The casts give both pointers the common type that the braced list needs. The sprite is there
    // to show that the library kind decides: it too opens empty when the kind is LargeImage.
    for (GfxBrin::AGfxObject* object : {static_cast<GfxBrin::AGfxObject*>(largeImage),
                                        static_cast<GfxBrin::AGfxObject*>(sprite)}) {
        form.SetupForObject(library.get(), object, ELibraryKind::LargeImage);
        QVERIFY(form.GetImageBitmaps().empty());
        QVERIFY(form.GetOriginsX().empty());
        auto* pages = Child<QTabWidget>(form, "PageControl");
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(!pages->isTabVisible(1));
        QCOMPARE(Child<QLabel>(form, "l_originx_gfx")->text(), QStringLiteral("-"));
        // Nothing to edit, and nothing breaks when the controls are used anyway.
        QVERIFY(!Child<QPushButton>(form, "btn_originup")->isEnabled());
        for (const char* name : {"btn_originup", "btn_origindown", "btn_originleft",
                                 "btn_originright", "btn_resetorigin", "btn_origin_gfx_sameall"}) {
            QMetaObject::invokeMethod(Child<QPushButton>(form, name), "click");
        }
        Child<QCheckBox>(form, "cb_change_origin")->setChecked(true);
        // The mouse click with the check box ticked is another way to ask for an origin change,
        // beside the buttons.
        QTest::mouseClick(Child<QWidget>(form, "i_gfx"), Qt::LeftButton, {}, QPoint(30, 40));
        Click(form, "btn_save");
    }
    QVERIFY(messages.messages.empty());
    // A flags save would leave at most the attack bit, so the untouched 5 shows that nothing was
    // written to the large image.
    QCOMPARE(largeImage->GetFlags(), 5u);
    QCOMPARE(largeImage->GetPieceAt(0)->GetOriginX(), 1);
    QCOMPARE(sprite->GetFlags(), 1u);
    QCOMPARE(sprite->GetImage()->GetOriginX(), 2);
}

void TestEditFormSetup::animationWithoutImagesIsSafe() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimation(*library, 1, {});
    CMessageRecorder messages;
    TEditForm form;
    form.show();
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    QVERIFY(form.GetOriginsX().empty());
    QCOMPARE(Child<QLabel>(form, "l_originx_gfx")->text(), QStringLiteral("-"));
    Click(form, "btn_originleft");
    Click(form, "btn_origin_gfx_sameall");
    Child<QTabWidget>(form, "PageControl")->setCurrentIndex(1);
    QTest::keyClick(Child<QListWidget>(form, "lb_framelist"), Qt::Key_0);
    // Neither the origin buttons nor the key press may change the list, which still has the one
    // entry it was set up with.
    QCOMPARE(form.GetFrames().size(), size_t{1});

    // The preview plays the default entry on the empty picture.
    bool previewed = false;
    // The handler has to be in place before the click, because the preview is modal and the click
    // does not return until it closes. The reject at the end is what lets the test go on.
    // TimerTimer is called directly so that the preview takes a step without waiting for its
    // timer.
    OnNextModal([&](QWidget* modal) {
        previewed = modal == form.GetPreviewForm();
        form.GetPreviewForm()->TimerTimer();
        QCOMPARE(form.GetPreviewForm()->GetPicture().pixel(256, 256), qRgb(255, 255, 255));
        static_cast<QDialog*>(modal)->reject();
    });
    Click(form, "btn_animctrls_preview");
    // Proves that the handler ran and that the modal window was the preview form; without it the
    // checks inside could be skipped unnoticed.
    QVERIFY(previewed);
    Click(form, "btn_save");
    QCOMPARE(animation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
    QVERIFY(messages.messages.empty());
}

void TestEditFormSetup::savingAnEmptiedFrameListKeepsOneEntry() {
    auto library = MakeLibrary();
    GfxBrin::CAnimation* animation = AddAnimationOf(*library, 1, 2);
    animation->SetFrames({{1, 30, 0xFFFFFFFF, 0}});
    TEditForm form;
    form.SetupForObject(library.get(), animation, ELibraryKind::Interface);
    auto* list = Child<QListWidget>(form, "lb_framelist");
    list->setCurrentRow(0);
    Click(form, "btn_frames_removeframe");
    // The form's working list may become empty, but the object's may not: saving puts the default
    // frame in its place.
    QVERIFY(form.GetFrames().empty());
    QCOMPARE(list->count(), 0);
    Click(form, "btn_save");
    QCOMPARE(animation->GetFrames(), std::vector<SFrame>{GfxBrin::kDefaultFrame});
}

void TestEditFormSetup::editsSurviveSavingAndReopening() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QByteArray path = directory.filePath(QStringLiteral("edited.igcl")).toLocal8Bit();
    {
        EditorBrin::CGfxBuilder library;
        // There is no file at this path yet, so loading reports a new one. The password given here
        // must match the one used for reopening below.
        QVERIFY(library.Load(path.constData(), "secret").status ==
                EditorBrin::ELoadStatus::NewFile);
        library.SetPassword("secret");
        std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
        textures.push_back(MakeTexture(16));
        library.SetTextures(std::move(textures));
        GfxBrin::CAnimation* animation = AddAnimationOf(library, 42, 3);

        TEditForm form;
        form.show();
        form.SetupForObject(&library, animation, ELibraryKind::Interface);
        Click(form, "btn_origindown");
        // Image 0 is the selected one and has already moved from y 0 to 1, so this moves just the
        // others, 2 to 3 and 4 to 5. All three end up at 2 * i + 1.
        Click(form, "btn_origin_gfx_sameall");
        Child<QCheckBox>(form, "cb_attackanimation")->setChecked(true);
        Click(form, "btn_frames_stopframe");
        Click(form, "btn_save");

        EditorBrin::CNullProgress progress;
        Basic::CCharString reason;
        QVERIFY2(library.Save(progress, &reason), reason.GetText());
    }
    // A second library reads the file afresh; the first one and the form were destroyed at the end
    // of the block.
    EditorBrin::CGfxBuilder reopened;
    QVERIFY(reopened.Load(path.constData(), "secret").status == EditorBrin::ELoadStatus::Opened);
    auto* animation = dynamic_cast<GfxBrin::CAnimation*>(reopened.FindObject(42));
    QVERIFY(animation != nullptr);
    QCOMPARE(animation->GetFlags(), 1u);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(animation->GetImageAt(i)->GetOriginX(), i);
        QCOMPARE(animation->GetImageAt(i)->GetOriginY(), 2 * i + 1);
    }
    const SFrame stop{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};
    // The stop frame was added behind the default frame that the animation already had, so both
    // are expected, in this order.
    QCOMPARE(animation->GetFrames(), (std::vector<SFrame>{GfxBrin::kDefaultFrame, stop}));
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestEditFormSetup)
#include "tst_EditFormSetup.moc"
