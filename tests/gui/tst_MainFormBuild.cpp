// The main window's Generate Textures on generated source directories, and what follows a
// build: the lists, the log, the view, Save All and reopening.
#include "support/CMainWindowHarness.h"

#include "editor/CGfxBuilder.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

using GuiTest::CMainWindowHarness;
using GuiTest::Items;
using GuiTest::MakeTga;

namespace {

// Empty lines are kept by split, so a blank line in the log is an element of its own and indexes
// match the control's lines. An empty log gives one empty string, not an empty list.
QStringList LogLines(CMainWindowHarness& h) {
    return h.Get<QPlainTextEdit>("lb_buildlog")->toPlainText().split(QLatin1Char('\n'));
}

/// An interface source directory: sprite 1, animation 3 of two frames in a sub-directory,
/// and no file for handle 2.
QString WriteInterfaceSources(CMainWindowHarness& h, uint32_t colour) {
    // The colour is read as 0xAARRGGBB: 0xFFF0C030 is opaque with red 240, green 192 and blue 48,
    // the values the pixel checks expect.
    h.Start().Write(QStringLiteral("src/1-button.tga"), MakeTga(8, 6, colour));
    // The leading 3 is the handle and the number after the underscore the frame. The 2 between
    // them is no handle: the build still reports handle 2 as missing.
    h.Start().Write(QStringLiteral("src/anim/3a2_0.tga"), MakeTga(16, 8, colour));
    h.Start().Write(QStringLiteral("src/anim/3a2_1.tga"), MakeTga(16, 8, colour));
    return h.Start().File(QStringLiteral("src"));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data, if there is one. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// later steps can rely on the earlier checks. Each test makes its own harness.
class TestMainFormBuild : public QObject {
    Q_OBJECT

private slots:
    void interfaceBuildSaveAndReopen() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        const QString sources = WriteInterfaceSources(h, 0xFFF0C030);
        h.ChooseDirectory(sources);
        h.ClickGenerate();

        const QStringList log = LogLines(h);
        // Guards the indexing below, since reading past the end of a QStringList is not allowed.
        QVERIFY(log.size() >= 3);
        // Files are counted, not objects: one sprite file and two frame files make 3, though the
        // lists below show one sprite and one animation.
        QCOMPARE(log[0], QStringLiteral("Number of Images read: 3"));
        QCOMPARE(log[1], QString());
        QCOMPARE(log[2], QStringLiteral("Missing handle: 2"));
        QCOMPARE(Items(h.Get<QListWidget>("lb_sprites")), QStringList{QStringLiteral("1")});
        QCOMPARE(Items(h.Get<QListWidget>("lb_animations")), QStringList{QStringLiteral("3")});
        QCOMPARE(h.Get<QLabel>("l_nbr_sprites")->text(), QStringLiteral("1"));
        QCOMPARE(h.Get<QLabel>("l_nbr_animations")->text(), QStringLiteral("1"));
        QCOMPARE(h.Get<QLabel>("l_nbr_large")->text(), QStringLiteral("0"));
        QCOMPARE(Items(h.Get<QListWidget>("lb_textures")), QStringList{QStringLiteral("0")});
        QCOMPARE(h.Get<QLabel>("l_nbr_textures")->text(), QStringLiteral("1"));
        QCOMPARE(h.Get<QLabel>("l_progressinfo")->text(), QStringLiteral("Done"));
        QCOMPARE(h.Get<QProgressBar>("ProgressBar")->value(), 0);
        QVERIFY(h.Form().IsLibraryChanged());
        QVERIFY(h.Messages().Messages().empty());

        // The sprite's image is in the view, outlined, with its panel.
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        QCOMPARE(h.Get<QLabel>("l_s_width")->text(), QStringLiteral("8"));
        QCOMPARE(h.Get<QLabel>("l_s_height")->text(), QStringLiteral("6"));
        // The position is read from the panel, so the test doesn't depend on where the builder
        // places the sprite.
        const int x = h.Get<QLabel>("l_s_offsetx")->text().toInt();
        const int y = h.Get<QLabel>("l_s_offsety")->text().toInt();
        // Three pixels in from the corner lies inside the 8 x 6 image and clear of the outline
        // drawn around it.
        QCOMPARE(h.View().pixel(x + 3, y + 3), qRgb(240, 192, 48));
        QVERIFY(GuiTest::OutlinedExactly(h.View(), x, y, 8, 6));

        // The log file holds the control's lines.
        QTest::mouseClick(h.Get<QPushButton>("btn_write_buildlog"), Qt::LeftButton);
        // The control separates lines with a line feed, while the file uses CR LF and ends the
        // last line with one too.
        const QByteArray expected =
            (log.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLocal8Bit();
        QCOMPARE(GuiTest::ReadFile(h.Start().File(QStringLiteral("buildlog.txt"))), expected);

        h.SaveAll();
        QVERIFY(h.Messages().Messages().empty());
        QVERIFY(!h.Form().IsLibraryChanged());
        const QString file = h.Start().File(QStringLiteral("ui.igcl"));
        QCOMPARE(h.OpenLibrary(file), QStringLiteral("Interface files (*.igcl)"));
        QVERIFY(h.Messages().Messages().empty());
        QCOMPARE(Items(h.Get<QListWidget>("lb_sprites")), QStringList{QStringLiteral("1")});
        QCOMPARE(Items(h.Get<QListWidget>("lb_animations")), QStringList{QStringLiteral("3")});
        QCOMPARE(h.Get<QLabel>("l_nbr_textures")->text(), QStringLiteral("1"));
        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        QCOMPARE(Items(h.Get<QListWidget>("lb_a_frames")),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        // x and y still come from before the save, so this also checks that the sprite kept its
        // place in the texture through saving and reopening.
        QCOMPARE(h.View().pixel(x + 3, y + 3), qRgb(240, 192, 48));
    }

    void buildClearsTheSelections() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("again")));
        h.ChooseDirectory(WriteInterfaceSources(h, 0xFF102030));
        h.ClickGenerate();
        h.Get<QListWidget>("lb_sprites")->setCurrentRow(0);
        h.Get<QListWidget>("lb_animations")->setCurrentRow(0);
        // Both selections must exist before the second build; otherwise the null checks after it
        // would pass without proving anything.
        QVERIFY(h.Form().GetSelectedSprite() != nullptr);
        QVERIFY(h.Form().GetSelectedAnimation() != nullptr);
        h.ClickGenerate();
        QVERIFY(h.Form().GetSelectedSprite() == nullptr);
        QVERIFY(h.Form().GetSelectedAnimation() == nullptr);
        QVERIFY(h.Get<QListWidget>("lb_sprites")->selectedItems().isEmpty());

        // A built library is not given up without the question.
        h.Messages().QueueAnswer(Forms::EMessageAnswer::Cancel);
        QVERIFY(!h.NewLibrary(QStringLiteral("next")));
        QCOMPARE(h.Messages().Texts(),
                 QStringList{QStringLiteral("Do you want to save library again.igcl?")});
    }

    void builtPixelsInEveryLayout_data() {
        QTest::addColumn<bool>("largeImage");
        QTest::addColumn<bool>("use32Bit");
        QTest::addColumn<int>("grey"); // -1: no alpha
        // The alpha 0xE0 keeps its upper four bits, 14, and is shown as 14 * 16 = 224, the same
        // grey as the 32-bit row. The colour 240, 192, 48 also survives the 4-bit and the 5-6-5
        // layouts unchanged, so one expected pixel serves all rows.
        QTest::newRow("A4R4G4B4") << false << false << 224;
        QTest::newRow("32-bit") << false << true << 0xE0;
        QTest::newRow("R5G6B5") << true << false << -1;
    }

    void builtPixelsInEveryLayout() {
        QFETCH(bool, largeImage);
        QFETCH(bool, use32Bit);
        QFETCH(int, grey);
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("pixels"), largeImage, use32Bit));
        // A width of 300 serves both kinds of library: a large image is cut into two pieces, while
        // a sprite of that width is refused.
        h.Start().Write(QStringLiteral("src/5.tga"), MakeTga(300, 10, 0xE0F0C030));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        QListWidget* objects = h.Get<QListWidget>(largeImage ? "lb_large" : "lb_sprites");
        if (!largeImage) {
            // Too wide for a texture: refused, with nothing placed.
            QCOMPARE(objects->count(), 0);
            // Writing over the same file keeps handle 5, now with a width that fits.
            h.Start().Write(QStringLiteral("src/5.tga"), MakeTga(30, 10, 0xE0F0C030));
            h.ClickGenerate();
            h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        }
        QCOMPARE(Items(objects), QStringList{QStringLiteral("5")});
        QCOMPARE(h.View().pixel(1, 1), qRgb(240, 192, 48));
        // The right click switches the view to the alpha channel, drawn as grey. Without alpha it
        // brings up a message instead, which the branch below tells apart by the -1.
        h.ClickView(Qt::RightButton, 1, 1);
        if (grey < 0) {
            QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("No Alpha for image")});
        } else {
            QVERIFY(h.Messages().Messages().empty());
            QCOMPARE(h.View().pixel(1, 1), qRgb(grey, grey, grey));
        }
        if (largeImage) {
            objects->setCurrentRow(0);
            QCOMPARE(Items(h.Get<QListWidget>("lb_li_pieces")),
                     (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        }
    }

    void ktrConfigurationReadsOnlyKtrFiles() {
        CMainWindowHarness h("interface: KTR false");
        QVERIFY(h.NewLibrary(QStringLiteral("ktr")));
        // All three sources are TGA files, so this configuration finds nothing to read and the
        // count in the log is 0.
        h.ChooseDirectory(WriteInterfaceSources(h, 0xFFFFFFFF));
        // No KTR file: the build asks whether to go on without sources, and does so on Yes.
        h.Messages().QueueAnswer(Forms::EMessageAnswer::Yes);
        h.ClickGenerate();
        QCOMPARE(h.Messages().Texts().size(), 1);
        QVERIFY(h.Messages().Texts()[0].startsWith(QStringLiteral("No source images were found")));
        // value(0) gives an empty string if the line is absent, so a short log fails the
        // comparison instead of breaking the index.
        QCOMPARE(LogLines(h).value(0), QStringLiteral("Number of Images read: 0"));
        QCOMPARE(h.Get<QListWidget>("lb_sprites")->count(), 0);
    }

    void largeKeyChoosesTheSourcesOfLargeImages_data() {
        QTest::addColumn<QByteArray>("configuration");
        QTest::addColumn<bool>("png"); // the library gets the PNG file's picture
        QTest::newRow("large: PNG") << QByteArray("large: PNG") << true;
        // The interface key has no effect on a large-image library, so the TGA file is still the
        // one read, as with no configuration.
        QTest::newRow("interface: PNG") << QByteArray("interface: PNG true") << false;
        QTest::newRow("none") << QByteArray() << false;
    }

    void largeKeyChoosesTheSourcesOfLargeImages() {
        QFETCH(QByteArray, configuration);
        QFETCH(bool, png);
        // An empty QByteArray still returns a non-null pointer from constData, so the row without
        // configuration passes nullptr explicitly.
        CMainWindowHarness h(configuration.isEmpty() ? nullptr : configuration.constData());
        QVERIFY(h.NewLibrary(QStringLiteral("sky"), true));
        // The same handle in both formats, each in its own colour.
        h.Start().Write(QStringLiteral("src/7.tga"), MakeTga(300, 10, 0xFF2040F0));
        // At 260 wide this picture also needs two pieces, like the 300 wide TGA, so the piece
        // check holds whichever file is read.
        QImage pngPicture(260, 20, QImage::Format_RGB32);
        pngPicture.fill(QColor(240, 64, 32));
        // QImage::save creates no directories; src exists because the TGA file was written there
        // first.
        QVERIFY(pngPicture.save(h.Start().File(QStringLiteral("src/7.png")), "PNG"));
        h.ChooseDirectory(h.Start().File(QStringLiteral("src")));
        h.ClickGenerate();

        // One image, not two: the file in the other format is not counted.
        QCOMPARE(LogLines(h).value(0), QStringLiteral("Number of Images read: 1"));
        QCOMPARE(Items(h.Get<QListWidget>("lb_large")), QStringList{QStringLiteral("7")});
        h.Get<QListWidget>("lb_large")->setCurrentRow(0);
        QCOMPARE(Items(h.Get<QListWidget>("lb_li_pieces")),
                 (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        const QRgb pixel = h.View().pixel(1, 1);
        // Turning the pixel into a file name makes a failed comparison say which source was used.
        // 0xFF2040F0 is 32, 64, 240, the PNG's red and blue swapped.
        const QString picture = pixel == qRgb(240, 64, 32)   ? QStringLiteral("7.png")
                                : pixel == qRgb(32, 64, 240) ? QStringLiteral("7.tga")
                                                             : QStringLiteral("neither file");
        QCOMPARE(picture, png ? QStringLiteral("7.png") : QStringLiteral("7.tga"));
        QVERIFY(h.Messages().Messages().empty());
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
ZENTAB_GUI_TEST_MAIN(TestMainFormBuild)
#include "tst_MainFormBuild.moc"
