// The main window's texture view and object panels, on libraries whose content the tests
// put in place.
#include "support/CMainWindowHarness.h"

#include "editor/CGfxBuilder.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "gfx/CLargeImage.h"
#include "gfx/CSprite.h"
#include "graphics/CCanvas.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>

using GfxBrin::CImage;
using GuiTest::CMainWindowHarness;

using GuiTest::Items;

namespace {

// Textures made here are 256 by 256, so texel coordinates run from 0 to 255 and the image
// rectangles in the tests are laid out to fit inside that square. The caller owns the canvas until
// it is moved into a library.
std::unique_ptr<Graphics::CCanvas> MakeTexture(int bitsPerPixel) {
    auto texture = std::make_unique<Graphics::CCanvas>();
    texture->Create(256, 256, bitsPerPixel);
    return texture;
}

// Writes one raw texel in the canvas's own format; nothing is converted. The coordinates are not
// range-checked, so the caller keeps x and y within the canvas.
void SetTexel(Graphics::CCanvas& texture, int x, int y, uint32_t value) {
    const int bytes = texture.GetBitsPerPixel() / 8;
    // Rows are stepped by the pitch, not by width times bytes, because a canvas row may be padded.
    uint8_t* texel = texture.Lock() + y * texture.GetPitch() + x * bytes;
    for (int i = 0; i < bytes; ++i) {
        // The low byte goes first: 0xF84C in a 16-bit texture is stored as 4C then F8, and a
        // 32-bit value fills four bytes in the same way.
        texel[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    texture.Unlock();
}

// Describes a rectangle inside a texture. The texture number is stored unchecked, so tests can
// pass -1 or a number past the last texture on purpose.
std::unique_ptr<CImage> MakeImage(int texture, int x, int y, int width, int height) {
    auto image = std::make_unique<CImage>();
    image->SetTextureHandle(texture);
    image->SetOffset(x, y);
    image->SetWidth(width);
    image->SetHeight(height);
    // The origin is derived from x so that the panel's origin and offset labels cannot be mistaken
    // for each other: x = 10 gives origin -10, 7.
    image->SetOrigin(-x, 7);
    return image;
}

// The image may be null, which makes a sprite without a picture. The returned pointer is borrowed;
// the library owns the sprite.
GfxBrin::AGfxObject* AddSprite(EditorBrin::CGfxBuilder& library, int handle,
                               std::unique_ptr<CImage> image) {
    auto sprite = std::make_unique<GfxBrin::CInterfaceSprite>();
    sprite->SetHandle(handle);
    sprite->SetImage(std::move(image));
    // The address is taken before the move, because the moved-from unique_ptr is null afterwards.
    GfxBrin::AGfxObject* added = sprite.get();
    library.AddObject(std::move(sprite));
    return added;
}

// Images are matched to slots by position. Null entries are allowed and leave an animation image
// missing, and an empty vector gives an animation with no images at all. No frames are set here;
// tests that need them call SetFrames on the returned pointer.
GfxBrin::CAnimation* AddAnimation(EditorBrin::CGfxBuilder& library, int handle,
                                  std::vector<std::unique_ptr<CImage>> images) {
    auto animation = std::make_unique<GfxBrin::CInterfaceAnimation>();
    animation->SetHandle(handle);
    // The slots are made first, then filled by index in the loop below.
    animation->AddEmptyImages(static_cast<int32_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        animation->SetImageAt(static_cast<int32_t>(i), std::move(images[i]));
    }
    GfxBrin::CAnimation* added = animation.get();
    library.AddObject(std::move(animation));
    return added;
}

// Builds a large image from pieces in the given order, using the same slots-then-fill steps as
// AddAnimation. The order matters, since the first piece is the one a click in the view can find.
GfxBrin::AGfxObject* AddLargeImage(EditorBrin::CGfxBuilder& library, int handle,
                                   std::vector<std::unique_ptr<CImage>> pieces) {
    auto large = std::make_unique<GfxBrin::CLargeImage>();
    large->SetHandle(handle);
    large->AddEmptyPieces(static_cast<int32_t>(pieces.size()));
    for (size_t i = 0; i < pieces.size(); ++i) {
        large->SetPieceAt(static_cast<int32_t>(i), std::move(pieces[i]));
    }
    // Two columns match the one caller, which places its six pieces in pairs, left and right.
    large->SetColumns(2);
    GfxBrin::AGfxObject* added = large.get();
    library.AddObject(std::move(large));
    return added;
}

// Gives the library a fresh set of equal textures, numbered 0 to count - 1. The form is not told,
// so a test calls RefreshTextureList afterwards before it uses the texture list.
void SetTextures(EditorBrin::CGfxBuilder& library, int count, int bitsPerPixel) {
    std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
    for (int i = 0; i < count; ++i) {
        textures.push_back(MakeTexture(bitsPerPixel));
    }
    library.SetTextures(std::move(textures));
}

// Reads the eight labels of one object panel. The prefix picks the panel: "s" with "originx" looks
// up "l_s_originx". The result keeps the order of the field list, so expected lists must be
// written in that order, and an object without an image is compared with eight dashes.
QStringList PanelTexts(CMainWindowHarness& h, const char* prefix) {
    QStringList texts;
    for (const char* field : {"originx", "originy", "width", "height", "texturehandle", "offsetx",
                              "offsety", "gfxhandle"}) {
        const QByteArray name = QByteArray("l_") + prefix + "_" + field;
        texts << h.Get<QLabel>(name.constData())->text();
    }
    return texts;
}

} // namespace

// Each test builds its own harness and library, so nothing carries over between them. Objects and
// textures are put straight into the library, which the form does not notice; the Refresh calls
// then bring its lists up to date. After that the tests act through the widgets and compare
// labels, view pixels, selection and recorded messages.
class TestMainFormView : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with pixelLayouts by name and runs that test once for each row. The
    // column names must match the QFETCH names there.
    void pixelLayouts_data() {
        QTest::addColumn<bool>("largeImage");
        QTest::addColumn<bool>("use32Bit");
        QTest::addColumn<uint>("texel");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("grey"); // -1: the layout has no alpha
        // The top byte is alpha, 0x80 = 128, and the other three are the colour.
        QTest::newRow("32-bit") << false << true << 0x80FF0000u << 0xFF0000u << 128;
        // Four bits per channel, each widened by a factor of 16: F, 8, 4, C become alpha 240 and
        // colour 80 40 C0.
        QTest::newRow("A4R4G4B4") << false << false << 0xF84Cu << 0x8040C0u << 240;
        // A 16-bit large-image library has no alpha bits. Full channels are shifted up without
        // filling the low bits: 31 becomes F8 and 63 becomes FC, so white shows as F8FCF8.
        QTest::newRow("R5G6B5") << true << false << 0xFFFFu << 0xF8FCF8u << -1;
        QTest::newRow("32-bit large image") << true << true << 0x11223344u << 0x223344u << 0x11;
    }

    // Follows one texel value from the texture to the view, first as colour, then as alpha after a
    // right click, then as colour again.
    void pixelLayouts() {
        QFETCH(bool, largeImage);
        QFETCH(bool, use32Bit);
        QFETCH(uint, texel);
        QFETCH(uint, colour);
        QFETCH(int, grey);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("layout"), largeImage, use32Bit));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        QCOMPARE(library.Is32Bit(), use32Bit);
        std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
        textures.push_back(MakeTexture(use32Bit ? 32 : 16));
        // The texels are written before the vector is moved into the library. The second one sits
        // in the last corner, so an error in size or row stepping would show there.
        SetTexel(*textures[0], 5, 7, texel);
        SetTexel(*textures[0], 255, 255, texel);
        library.SetTextures(std::move(textures));
        h.Form().RefreshTextureList();
        QCOMPARE(Items(h.Get<QListWidget>("lb_textures")), QStringList{QStringLiteral("0")});
        QCOMPARE(h.Get<QLabel>("l_nbr_textures")->text(), QStringLiteral("1"));

        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        QCOMPARE(h.Form().GetSelectedTexture(), 0);
        // The view is opaque whatever the texel's alpha: 0x80FF0000 appears as 0xFFFF0000. The
        // black neighbour at (6, 7) shows that the value stays within its own texel.
        QCOMPARE(h.View().pixel(5, 7), 0xFF000000u | colour);
        QCOMPARE(h.View().pixel(255, 255), 0xFF000000u | colour);
        QCOMPARE(h.View().pixel(6, 7), qRgb(0, 0, 0));
        // What is on screen is the bitmap.
        QCOMPARE(h.Get<QWidget>("TextureImage")->grab().toImage().pixel(5, 7),
                 0xFF000000u | colour);

        // A right click switches the whole picture to alpha. The click is at (0, 0), yet the texel
        // at (5, 7) changes.
        h.ClickView(Qt::RightButton, 0, 0);
        if (grey < 0) {
            // Without alpha the user gets a plain message, with no caption or icon, and the view
            // turns black.
            QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("No Alpha for image")});
            QCOMPARE(h.Messages().Messages()[0].caption, QString());
            QCOMPARE(h.Messages().Messages()[0].icon, Forms::EMessageIcon::None);
            QCOMPARE(h.View().pixel(5, 7), qRgb(0, 0, 0));
        } else {
            QVERIFY(h.Messages().Messages().empty());
            // Alpha is shown as a grey level, so 0xF in four bits appears as 240 in all three
            // channels. The untouched neighbour has alpha 0 and is black.
            QCOMPARE(h.View().pixel(5, 7), qRgb(grey, grey, grey));
            QCOMPARE(h.View().pixel(6, 7), qRgb(0, 0, 0));
        }
        // The colour view comes back with the next drawing.
        h.ClickItem(h.Get<QListWidget>("lb_textures"), 0);
        QCOMPARE(h.View().pixel(5, 7), 0xFF000000u | colour);
    }

    void outlineIsDrawnOnce() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("outline")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 2, 16);
        AddSprite(library, 9, MakeImage(1, 10, 20, 30, 40));
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();

        // Choosing the sprite also switches the view to the sprite's own texture, number 1, and
        // draws the outline there.
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        QCOMPARE(h.Form().GetSelectedTexture(), 1);
        QVERIFY(GuiTest::OutlinedExactly(h.View(), 10, 20, 30, 40));
        QCOMPARE(h.View().pixel(10, 20), GuiTest::kOutline);
        QCOMPARE(PanelTexts(h, "s"),
                 (QStringList{QStringLiteral("-10"), QStringLiteral("7"), QStringLiteral("30"),
                              QStringLiteral("40"), QStringLiteral("1"), QStringLiteral("10"),
                              QStringLiteral("20"), QStringLiteral("9")}));
        // The texture list lost its selection; choosing the texture shows it bare.
        QVERIFY(h.Get<QListWidget>("lb_textures")->selectedItems().isEmpty());
        // Texture 1 is already on screen, but choosing it from the list must still redraw it, or
        // the outline would remain.
        h.Get<QListWidget>("lb_textures")->setCurrentRow(1);
        QCOMPARE(GuiTest::OutlinePixels(h.View()), 0);

        // Clicking the sprite that is still chosen shows it again.
        h.ClickItem(h.Get<QListWidget>("lb_sprites"), 0);
        QVERIFY(GuiTest::OutlinedExactly(h.View(), 10, 20, 30, 40));
        QVERIFY(h.Messages().Messages().empty());
    }

    // The handles 50, 40, 30 are added in falling order, so library order differs from the sorted
    // order of the lists, and a search in the wrong order would find a different sprite.
    void leftClickSelectsTheFirstObjectInLibraryOrder() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("click")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 2, 16);
        AddSprite(library, 50, MakeImage(1, 0, 0, 20, 20)); // another texture
        GfxBrin::AGfxObject* first = AddSprite(library, 40, MakeImage(0, 10, 10, 20, 20));
        AddSprite(library, 30, MakeImage(0, 0, 0, 40, 40)); // overlaps, comes later
        // An animation without any image comes before the one to be found, so the search has to
        // pass over it.
        GfxBrin::CAnimation* animation = AddAnimation(library, 20, {});
        animation->AddEmptyImages(0);
        std::vector<std::unique_ptr<CImage>> images;
        images.push_back(MakeImage(0, 100, 100, 10, 10));
        GfxBrin::CAnimation* walking = AddAnimation(library, 21, std::move(images));
        walking->SetFrames({GfxBrin::kDefaultFrame});
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);

        // The point lies in three sprites. Handle 50 is on texture 1, which is not shown, and of
        // the other two handle 40 was added before 30.
        h.ClickView(Qt::LeftButton, 15, 15);
        QCOMPARE(h.Form().GetSelectedSprite(), first);
        QCOMPARE(h.Get<QTabWidget>("PageControl")->currentIndex(), 0);
        QCOMPARE(h.Get<QLabel>("l_s_gfxhandle")->text(), QStringLiteral("40"));
        QVERIFY(GuiTest::OutlinedExactly(h.View(), 10, 10, 20, 20));

        // Right and bottom edges are outside the image.
        h.ClickView(Qt::LeftButton, 30, 30);
        QCOMPARE(h.Get<QLabel>("l_s_gfxhandle")->text(), QStringLiteral("30"));

        // The last pixel inside the image: 100 + 10 - 1 = 109. The page index also moves, from
        // sprites at 0 to animations at 1.
        h.ClickView(Qt::LeftButton, 109, 109);
        QCOMPARE(h.Form().GetSelectedAnimation(), walking);
        QCOMPARE(h.Get<QTabWidget>("PageControl")->currentIndex(), 1);
        QCOMPARE(h.Get<QLabel>("l_a_gfxhandle")->text(), QStringLiteral("21"));
        // The click chooses the object in its list, which fills its frame list.
        const QListWidgetItem* chosen = h.Get<QListWidget>("lb_animations")->currentItem();
        QVERIFY(chosen != nullptr);
        QCOMPARE(chosen->text(), QStringLiteral("21"));
        QCOMPARE(h.Get<QListWidget>("lb_a_frames")->count(), 1);

        // A click on nothing changes nothing.
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        h.ClickView(Qt::LeftButton, 200, 200);
        QCOMPARE(h.Form().GetSelectedAnimation(), walking);
        QCOMPARE(h.Get<QTabWidget>("PageControl")->currentIndex(), 1);
        QVERIFY(h.Messages().Messages().empty());
    }

    void largeImageIsFoundByItsFirstPiece() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("large"), true));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 3, 16);
        std::vector<std::unique_ptr<CImage>> pieces;
        for (int i = 0; i < 6; ++i) {
            // Two pieces per texture, side by side: piece 0 is on texture 0 at x = 0, piece 1 on
            // texture 0 at x = 128, and piece 5 on texture 2 at x = 128.
            pieces.push_back(MakeImage(i / 2, (i % 2) * 128, 0, 128, 100));
        }
        GfxBrin::AGfxObject* large = AddLargeImage(library, 77, std::move(pieces));
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();
        QCOMPARE(h.Get<QLabel>("l_nbr_large")->text(), QStringLiteral("1"));

        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        // Piece 1 covers x 128 to 255 and y 0 to 99, so the point is inside the large image but
        // outside its first piece, and nothing is selected.
        h.ClickView(Qt::LeftButton, 200, 50); // the second piece
        QVERIFY(h.Form().GetSelectedLargeImage() == nullptr);
        h.ClickView(Qt::LeftButton, 50, 50);
        QCOMPARE(h.Form().GetSelectedLargeImage(), large);
        QCOMPARE(h.Get<QTabWidget>("PageControl")->currentIndex(), 2);

        h.Get<QListWidget>("lb_large")->setCurrentRow(0);
        auto* pieceList = h.Get<QListWidget>("lb_li_pieces");
        QCOMPARE(Items(pieceList),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                              QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
        // Choosing a piece brings up its texture and outline. Row 3, for example, shows texture 1
        // with the outline starting at x = 128.
        for (int i = 0; i < 6; ++i) {
            pieceList->setCurrentRow(i);
            QCOMPARE(h.Form().GetSelectedTexture(), i / 2);
            QCOMPARE(h.Get<QLabel>("l_li_offsetx")->text(), QString::number((i % 2) * 128));
            QVERIFY(GuiTest::OutlinedExactly(h.View(), (i % 2) * 128, 0, 128, 100));
        }
        // A large-image library offers no way into the editor.
        QVERIFY(!h.Get<QPushButton>("btn_s_edit")->isEnabled());
        QVERIFY(!h.Get<QPushButton>("btn_a_edit")->isEnabled());
        QVERIFY(!h.Get<QAction>("animpopup_edit")->isEnabled());
        QVERIFY(h.Messages().Messages().empty());
    }

    void objectListsAreSortedByUnsignedHandle() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("lists")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        AddSprite(library, 100, nullptr);
        // As an unsigned 32-bit number -2 is 4294967294, so it sorts last; a signed sort would put
        // it first. The handles 12 and 100 tell a numeric sort from a text sort, which would put
        // "100" before "12".
        AddSprite(library, -2, nullptr);
        AddSprite(library, 3, nullptr);
        AddSprite(library, 12, nullptr);
        AddAnimation(library, 5, {});
        AddSprite(library, 4, nullptr);
        h.Form().RefreshObjectLists();
        QCOMPARE(Items(h.Get<QListWidget>("lb_sprites")),
                 (QStringList{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("12"),
                              QStringLiteral("100"), QStringLiteral("4294967294")}));
        QCOMPARE(Items(h.Get<QListWidget>("lb_animations")), QStringList{QStringLiteral("5")});
        QCOMPARE(h.Get<QLabel>("l_nbr_sprites")->text(), QStringLiteral("5"));
        QCOMPARE(h.Get<QLabel>("l_nbr_animations")->text(), QStringLiteral("1"));
        QCOMPARE(h.Get<QLabel>("l_nbr_large")->text(), QStringLiteral("0"));

        // The sprite of handle 4294967294 is found by its handle; it has no image.
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(4);
        // The list text is unsigned while GetHandle is signed, so the lookup must bring 4294967294
        // back to -2.
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), -2);
        // Without an image even the handle label shows a dash, although the sprite has a handle.
        QCOMPARE(PanelTexts(h, "s"), QStringList(8, QStringLiteral("-")));
    }

    void spriteOutsideTheTexturesIsReported() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("unplaced")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 1, 16);
        // A marker for the later check that the picture stays: red F becomes 15 * 16 = 240. It has
        // to be in place before the texture is drawn below.
        SetTexel(*library.GetTexture(0), 0, 0, 0x0F00);
        // The two bad texture numbers lie on either side of the valid range, which is just 0: -1
        // is below it and 1 equals the texture count.
        AddSprite(library, 1, MakeImage(-1, 0, 0, 8, 8));
        AddSprite(library, 2, MakeImage(1, 0, 0, 8, 8));
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);

        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        QCOMPARE(h.Get<QLabel>("l_s_texturehandle")->text(), QStringLiteral("4294967295"));
        // The message text is the bare texture number, in the same unsigned form as the label.
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("4294967295")});
        QCOMPARE(h.Messages().Messages()[0].caption, QStringLiteral("!"));
        QCOMPARE(h.Messages().Messages()[0].icon, Forms::EMessageIcon::Error);
        QCOMPARE(h.Form().GetSelectedTexture(), 0);
        QCOMPARE(h.View().pixel(0, 0), qRgb(240, 0, 0)); // the view keeps its picture

        h.Get<QListWidget>("lb_sprites")->setCurrentRow(1);
        // The earlier message is still recorded, so the newest one is compared.
        QCOMPARE(h.Messages().Texts().last(), QStringLiteral("1"));
    }

    // Three animations become rows 0 to 2 by handle: 8 has a missing image in the middle, 9 points
    // at a texture that does not exist, and 10 has no images.
    void animationPanel() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("anim")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 2, 16);
        std::vector<std::unique_ptr<CImage>> images;
        images.push_back(MakeImage(0, 0, 0, 16, 16));
        images.push_back(nullptr);
        images.push_back(MakeImage(1, 32, 48, 16, 8));
        AddAnimation(library, 8, std::move(images));
        std::vector<std::unique_ptr<CImage>> beyond;
        beyond.push_back(MakeImage(5, 0, 0, 4, 4));
        AddAnimation(library, 9, std::move(beyond));
        AddAnimation(library, 10, {});
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();
        auto* animations = h.Get<QListWidget>("lb_animations");
        auto* frames = h.Get<QListWidget>("lb_a_frames");

        // Choosing an animation shows its first image at once, here on texture 0, before any row
        // of the frame list is chosen.
        animations->setCurrentRow(0);
        QCOMPARE(Items(frames),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(h.Form().GetSelectedTexture(), 0);
        frames->setCurrentRow(2);
        QCOMPARE(h.Form().GetSelectedTexture(), 1);
        QCOMPARE(h.Get<QLabel>("l_a_offsety")->text(), QStringLiteral("48"));
        QVERIFY(GuiTest::OutlinedExactly(h.View(), 32, 48, 16, 8));
        // A missing image clears the panel to dashes without a message, unlike an image with a bad
        // texture number.
        frames->setCurrentRow(1);
        QCOMPARE(PanelTexts(h, "a"), QStringList(8, QStringLiteral("-")));
        QVERIFY(h.Messages().Messages().empty());

        // An image in a texture the library does not have.
        animations->setCurrentRow(1);
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("Couldn't get texture")});
        QCOMPARE(h.Get<QLabel>("l_a_texturehandle")->text(), QStringLiteral("5"));
        // Cleared so that the next comparison sees just the message caused by the right click.
        h.Messages().Reset();
        h.ClickView(Qt::RightButton, 0, 0);
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("Couldn't get texture")});

        // With no images the list must be emptied and the panel cleared, or the values of
        // animation 9 would remain.
        animations->setCurrentRow(2);
        QCOMPARE(frames->count(), 0);
        QCOMPARE(PanelTexts(h, "a"), QStringList(8, QStringLiteral("-")));
    }

    void editorOpensOnTheChosenObject() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("edit")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        SetTextures(library, 1, 16);
        AddSprite(library, 1, MakeImage(0, 0, 0, 8, 8));
        AddAnimation(library, 2, {});
        h.Form().RefreshTextureList();
        h.Form().RefreshObjectLists();
        int shown = 0;
        // The editor is modal, so something has to close it from inside its own event loop or the
        // test would hang. The catcher runs this callback on the dialog, which counts it and
        // cancels it.
        GuiTest::CModalCatcher catcher("TEditForm", [&](QWidget* editor) {
            ++shown;
            static_cast<QDialog*>(editor)->reject();
        });

        // Nothing chosen: nothing opens.
        QTest::mouseClick(h.Get<QPushButton>("btn_s_edit"), Qt::LeftButton);
        QTest::mouseClick(h.Get<QPushButton>("btn_a_edit"), Qt::LeftButton);
        QCOMPARE(shown, 0);

        // With the last argument true, one call both chooses the sprite and opens the editor. The
        // button and the popup action are the other two ways in, and each adds one to the count.
        h.ClickItem(h.Get<QListWidget>("lb_sprites"), 0, true);
        QCOMPARE(shown, 1);
        QCOMPARE(h.Form().GetSelectedSprite()->GetHandle(), 1);
        QTest::mouseClick(h.Get<QPushButton>("btn_s_edit"), Qt::LeftButton);
        QCOMPARE(shown, 2);

        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        h.Get<QAction>("animpopup_edit")->trigger();
        QCOMPARE(shown, 3);
        QVERIFY(!h.Form().IsLibraryChanged()); // cancelled editings change nothing
    }

    void savedEditingCountsAsAChange() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("edited")));
        // With x = 0 the origin starts at 0, 7, which gives the old value for the label checks.
        // The texture number does not matter here, as no picture is compared.
        AddSprite(*h.Form().GetLibrary(), 1, MakeImage(-1, 0, 0, 8, 8));
        h.Form().RefreshObjectLists();
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        QCOMPARE(h.Get<QLabel>("l_s_originx")->text(), QStringLiteral("0"));
        GfxBrin::AGfxObject* sprite = h.Form().GetSelectedSprite();
        GuiTest::CModalCatcher catcher("TEditForm", [sprite](QWidget* editor) {
            // The change is made while the dialog is open and before accept, so it is in place
            // when the form carries on after the editor closes.
            sprite->GetImage()->SetOrigin(5, 6);     // as the editor writes a moved origin
            static_cast<QDialog*>(editor)->accept(); // "Save / Close"
        });
        QTest::mouseClick(h.Get<QPushButton>("btn_s_edit"), Qt::LeftButton);
        QCOMPARE(catcher.Caught(), 1);
        // Accepting the dialog marks the library as changed, whereas the cancelled dialogs in
        // editorOpensOnTheChosenObject do not.
        QVERIFY(h.Form().IsLibraryChanged());
        // The panel shows the old origin until the sprite is chosen again.
        QCOMPARE(h.Get<QLabel>("l_s_originx")->text(), QStringLiteral("0"));
        // The row is already current, so a click is used to make the panel read the sprite again.
        h.ClickItem(h.Get<QListWidget>("lb_sprites"), 0);
        QCOMPARE(h.Get<QLabel>("l_s_originx")->text(), QStringLiteral("5"));
    }

    void largeImageLibraryOpensNoEditor() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("big"), true));
        AddSprite(*h.Form().GetLibrary(), 1, MakeImage(-1, 0, 0, 8, 8));
        AddAnimation(*h.Form().GetLibrary(), 2, {});
        h.Form().RefreshObjectLists();
        // No editor is expected. The catcher is there to count one if it appears, and to close it
        // so that the test fails instead of hanging.
        GuiTest::CModalCatcher catcher(
            "TEditForm", [](QWidget* editor) { static_cast<QDialog*>(editor)->reject(); });
        h.ClickItem(h.Get<QListWidget>("lb_sprites"), 0, true);
        h.ClickItem(h.Get<QListWidget>("lb_animations"), 0, true);
        h.Get<QAction>("animpopup_edit")->trigger();
        QCOMPARE(catcher.Caught(), 0);
        // The same clicks still choose both objects; in a large-image library just the opening is
        // held back.
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QVERIFY(h.Form().GetSelectedAnimation() != nullptr);
    }

    void pasteFramebuffer() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("paste")));
        EditorBrin::CGfxBuilder& library = *h.Form().GetLibrary();
        GfxBrin::CAnimation* first = AddAnimation(library, 1, {});
        GfxBrin::CAnimation* second = AddAnimation(library, 2, {});
        // Both animations start with the same single frame, so a paste into the wrong one would be
        // noticed.
        const std::vector<GfxBrin::SFrame> own{{3, 50, 0xFFFFFFFF, 0xFF000000}};
        first->SetFrames(own);
        second->SetFrames(own);
        h.Form().RefreshObjectLists();

        // Nothing chosen since the library was opened: nothing happens.
        h.Get<QAction>("animpopup_pasteframes")->trigger();
        QCOMPARE(first->GetFrames(), own);
        QVERIFY(!h.Form().IsLibraryChanged());

        auto* animations = h.Get<QListWidget>("lb_animations");
        animations->setCurrentRow(1);
        // A right click over the list opens the popup and leaves the selection alone.
        const QPoint firstItem = animations->visualItemRect(animations->item(0)).center();
        // Item views receive their mouse events through the viewport, so the click goes there and
        // uses viewport coordinates.
        QTest::mouseClick(animations->viewport(), Qt::RightButton, Qt::NoModifier, firstItem);
        QCOMPARE(animations->currentRow(), 1);
        auto* popup = h.Get<QMenu>("AnimPopupMenu");
        // The popup may appear only after further event handling, so the check is repeated until
        // it is visible or time runs out.
        QTRY_VERIFY(popup->isVisible());
        popup->hide();

        h.Get<QAction>("animpopup_pasteframes")->trigger();
        // Pasting replaces the frames and does not append: the old frame is gone and one default
        // frame is left, in the chosen animation alone.
        QCOMPARE(second->GetFrames(), std::vector<GfxBrin::SFrame>{GfxBrin::kDefaultFrame});
        QCOMPARE(first->GetFrames(), own);
        QVERIFY(h.Form().IsLibraryChanged());
    }
};

// The moc output is included below because the Q_OBJECT class is declared in a .cpp file, and its
// generated definitions need to see the class.
ZENTAB_GUI_TEST_MAIN(TestMainFormView)
#include "tst_MainFormView.moc"
