// The configuration's output choices (quantize:, pack:) reach the main window's builds: the
// editor builds the bytes a build with those settings gives.
#include "support/CMainWindowHarness.h"

#include "editor/ABuildLog.h"
#include "editor/AProgressSink.h"
#include "editor/BuildDriver.h"
#include "editor/CGfxBuilder.h"

#include <QDir>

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

/// The textures a build of directory with the given choices makes in a new 16-bit library.
QList<QByteArray> BuiltWith(const QString& directory, Graphics::EQuantize quantize, bool dense) {
    EditorBrin::CGfxBuilder library;
    EditorBrin::SBuildSettings settings;
    settings.directory = QDir::toNativeSeparators(directory).toLocal8Bit().constData();
    settings.quantize = quantize;
    settings.densePack = dense;
    EditorBrin::CLineLog log;
    EditorBrin::CNullProgress progress;
    const EditorBrin::SBuildSummary summary =
        EditorBrin::GenerateTextures(settings, library, log, progress);
    if (summary.failed) {
        return {};
    }
    return Textures(library);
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
