// What the main window shows in a few easily missed moments: the directory list at
// start-up, the progress bar after a build of nothing, the alpha message of a large-image
// texture, and captions that must not be cut off.
#include "support/CMainWindowHarness.h"
#include "support/EditorFixture.h"

#include "CTextureView.h"
#include "editor/CGfxBuilder.h"
#include "graphics/CCanvas.h"

#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTreeView>

using Forms::EMessageAnswer;
using GuiTest::CMainWindowHarness;

namespace {

/// Counts the paint events a widget receives.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return QObject::eventFilter(watched, event);
    }
};

bool IsBlack(const QImage& view) {
    for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
            if (view.pixel(x, y) != qRgb(0, 0, 0)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

class TestMainFormDisplay : public QObject {
    Q_OBJECT

private slots:
    // The model reads the tree in the background; once it has, the start directory is in
    // view, not the root.
    void directoryListShowsTheStartDirectory() {
        CMainWindowHarness h;
        // Many directories sort before the start directory and arrive after the window is up.
        for (int i = 0; i < 300; ++i) {
            QDir(h.Start().Path()).mkdir(QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0')));
        }
        const QString start = h.Start().File(QStringLiteral("zzz"));
        QDir(h.Start().Path()).mkdir(QStringLiteral("zzz"));
        QDir::setCurrent(start);
        TMainForm form;
        form.show();
        auto* tree = form.findChild<QTreeView*>(QStringLiteral("DirectoryListBox"));
        auto* model = static_cast<QFileSystemModel*>(tree->model());
        QCOMPARE(model->filePath(tree->currentIndex()), start);
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(tree->currentIndex().parent()), 301, 10000);
        // The model sorts the new rows after it has counted them; the view follows that.
        QTRY_VERIFY_WITH_TIMEOUT(
            tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()),
            10000);
        QDir::setCurrent(h.Start().Path());
    }

    // A stage of no items shows an empty bar, not the endless busy animation of a 0..0 range.
    void progressBarAfterABuildOfNoFiles() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("none")));
        QDir(h.Start().Path()).mkdir(QStringLiteral("empty"));
        h.ChooseDirectory(h.Start().File(QStringLiteral("empty")));
        h.Messages().QueueAnswer(EMessageAnswer::Yes);
        h.ClickGenerate();
        QCOMPARE(h.Messages().Messages().size(), size_t(1));
        auto* bar = h.Get<QProgressBar>("ProgressBar");
        QVERIFY(bar->maximum() > bar->minimum());
        QCOMPARE(bar->value(), 0);
    }

    // "No Alpha for image" comes once the view shows black, with an empty caption.
    void noAlphaMessageFollowsTheBlackView() {
        CMainWindowHarness h;
        QVERIFY(h.NewLibrary(QStringLiteral("back"), true));
        std::vector<std::unique_ptr<Graphics::CCanvas>> textures;
        textures.push_back(EditorFixture::MakeTexture(16));
        EditorFixture::FillTexels(*textures.back(), 0, 0, 256, 256, 0xFFFF);
        h.Form().GetLibrary()->SetTextures(std::move(textures));
        h.Form().RefreshTextureList();
        h.Get<QListWidget>("lb_textures")->setCurrentRow(0);
        QCOMPARE(h.View().pixel(5, 5), qRgb(248, 252, 248));

        auto* view = h.Get<CTextureView>("TextureImage");
        CPaintCounter paints(view);
        bool blackWhenShown = false;
        int paintsWhenShown = 0;
        h.Messages().OnMessage([&](const Forms::SMessage&) {
            blackWhenShown = IsBlack(h.View());
            paintsWhenShown = paints.count;
        });
        h.ClickView(Qt::RightButton, 5, 5);
        h.Messages().OnMessage({});
        QCOMPARE(h.Messages().Texts(), QStringList{QStringLiteral("No Alpha for image")});
        QCOMPARE(h.Messages().Messages()[0].caption, QString());
        QVERIFY(blackWhenShown);
        QVERIFY(paintsWhenShown > 0);
    }

    // An empty caption reaches the screen blank: the platform would put the application's
    // name there.
    void emptyCaptionIsShownBlank() {
        QString title;
        EditorFixture::OnNextModal([&](QWidget* box) {
            title = box->windowTitle();
            static_cast<QDialog*>(box)->accept();
        });
        Forms::ShowMessage(nullptr, {QString(), QStringLiteral("No Alpha for image"),
                                     Forms::EMessageIcon::None, Forms::EMessageButtons::Ok});
        QCOMPARE(title, QStringLiteral(" "));
    }

    // "Package password:" is shown whole, clear of its edit field.
    void passwordCaptionIsNotClipped() {
        CMainWindowHarness h;
        auto* label = h.Get<QLabel>("label_password");
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(textWidth <= label->contentsRect().width(),
                 qPrintable(QString::number(textWidth)));
        QVERIFY(label->geometry().right() < h.Get<QLineEdit>("e_password")->geometry().left());
    }
};

ZENTAB_GUI_TEST_MAIN(TestMainFormDisplay)
#include "tst_MainFormDisplay.moc"
