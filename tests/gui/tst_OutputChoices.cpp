// The configuration's output choices (quantize:, pack:) reach the main window's builds: the
// editor builds the bytes a build with those settings gives.
#include "EditUnit.h"
#include "support/CMainWindowHarness.h"
#include "support/FormAccess.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"

#include <QDir>
#include <QPushButton>

using GuiTest::CMainWindowHarness;

namespace {

/// A 32-bit TGA of a soft gradient, opaque, so that every rule gives other texels.
QByteArray Gradient(int w, int h, int seed) {
    QByteArray bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = static_cast<char>(w & 0xFF);
    bytes[13] = static_cast<char>(w >> 8);
    bytes[14] = static_cast<char>(h & 0xFF);
    bytes[15] = static_cast<char>(h >> 8);
    bytes[16] = 32;
    bytes[17] = 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bytes.append(static_cast<char>((x + y) * 3 % 256));
            bytes.append(static_cast<char>(y * 255 / h));
            bytes.append(static_cast<char>((x * 255 / w + seed) % 256));
            bytes.append(static_cast<char>(0xFF));
        }
    }
    return bytes;
}

QString WriteSources(CMainWindowHarness& h) {
    for (int i = 1; i <= 12; ++i) {
        h.Start().Write(QStringLiteral("src/%1.tga").arg(i), Gradient(20 + i * 9, 90 - i * 5, i));
    }
    return h.Start().File(QStringLiteral("src"));
}

/// Every texture of library, byte for byte.
QList<QByteArray> Textures(const EditorBrin::CGfxBuilder& library) {
    QList<QByteArray> textures;
    for (int32_t i = 0; i < library.GetTextureCount(); ++i) {
        const Graphics::CCanvas* t = library.GetTexture(i);
        textures.append(QByteArray(reinterpret_cast<const char*>(t->GetPixels()),
                                   t->GetPitch() * t->GetHeight()));
    }
    return textures;
}

/// Builds directory with the given choices into library (a new 16-bit one); false when the
/// build failed.
bool Build(EditorBrin::CGfxBuilder& library, const QString& directory, Graphics::EQuantize quantize,
           bool dense, bool alias = false) {
    EditorBrin::SBuildSettings settings;
    settings.directory = QDir::toNativeSeparators(directory).toLocal8Bit().constData();
    settings.quantize = quantize;
    settings.densePack = dense;
    settings.aliasIdentical = alias;
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;
    return !EditorBrin::GenerateTextures(settings, library, log, progress).failed;
}

/// The textures a build of directory with the given choices makes in a new 16-bit library.
QList<QByteArray> BuiltWith(const QString& directory, Graphics::EQuantize quantize, bool dense) {
    EditorBrin::CGfxBuilder library;
    return Build(library, directory, quantize, dense) ? Textures(library) : QList<QByteArray>{};
}

} // namespace

class TestOutputChoices : public QObject {
    Q_OBJECT

private slots:
    void configurationChoicesReachTheBuild() {
        CMainWindowHarness h("quantize: diffusion\npack: dense\n");
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        const QString sources = WriteSources(h);
        h.ChooseDirectory(sources);
        h.ClickGenerate();
        QVERIFY(h.Messages().Messages().empty());
        const QList<QByteArray> built = Textures(*h.Form().GetLibrary());
        QVERIFY(!built.isEmpty());
        QCOMPARE(built, BuiltWith(sources, Graphics::EQuantize::Diffusion, true));
        QVERIFY(built != BuiltWith(sources, Graphics::EQuantize::Truncate, false));
    }

    // Two sprites packed once share their texture place; moving the origin of one in the
    // object editor leaves the other's origin and the shared place as they were.
    void originEditOfOneAliasKeepsTheOther() {
        CMainWindowHarness h;
        h.Start().Write(QStringLiteral("alias/1.tga"), Gradient(30, 20, 5));
        h.Start().Write(QStringLiteral("alias/2.tga"), Gradient(30, 20, 5));
        EditorBrin::CGfxBuilder library;
        QVERIFY(Build(library, h.Start().File(QStringLiteral("alias")),
                      Graphics::EQuantize::Truncate, false, true));
        GfxBrin::CImage* one = library.FindObject(1)->GetImage();
        GfxBrin::CImage* two = library.FindObject(2)->GetImage();
        QCOMPARE(one->GetTextureHandle(), two->GetTextureHandle());
        QCOMPARE(one->GetOffsetX(), two->GetOffsetX());
        QCOMPARE(one->GetOffsetY(), two->GetOffsetY());
        QCOMPARE(library.GetTextureCount(), 1);

        TEditForm form;
        form.show();
        form.SetupForObject(&library, library.FindObject(1), EditorBrin::ELibraryKind::Interface);
        Child<QPushButton>(form, "btn_originright")->click();
        Child<QPushButton>(form, "btn_origindown")->click();
        Child<QPushButton>(form, "btn_save")->click();
        QCOMPARE(one->GetOriginX(), 1);
        QCOMPARE(one->GetOriginY(), 1);
        QCOMPARE(two->GetOriginX(), 0);
        QCOMPARE(two->GetOriginY(), 0);
        QCOMPARE(two->GetOffsetX(), one->GetOffsetX());
        QCOMPARE(two->GetOffsetY(), one->GetOffsetY());
        QCOMPARE(two->GetWidth(), 30);
    }

    void withoutTheKeysTheBuildCuts() {
        CMainWindowHarness h("interface: TGA false\n");
        QVERIFY(h.NewLibrary(QStringLiteral("ui")));
        const QString sources = WriteSources(h);
        h.ChooseDirectory(sources);
        h.ClickGenerate();
        QCOMPARE(Textures(*h.Form().GetLibrary()),
                 BuiltWith(sources, Graphics::EQuantize::Truncate, false));
    }
};

QTEST_MAIN(TestOutputChoices)
#include "tst_OutputChoices.moc"
