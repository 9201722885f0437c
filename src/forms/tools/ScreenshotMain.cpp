// Drives the editor as a person would for its screenshot: creates the windows as the
// program does, makes a new interface library, builds it from a source directory, chooses
// an animation and saves what the screen shows of the main window as a PNG; then opens the
// object editor on that animation and its preview, and saves them beside it as
// <out>-editor.png (the "Origin" page), <out>-editor-zoom.png (the same page at 6x, with the
// checkerboard behind transparent pixels), <out>-frames.png (the "Frames" page),
// <out>-preview.png and <out>-preview-zoom.png (at 4x).
// Usage: zentab-screenshot <source directory> <start directory> <out.png>
#include "AnimPreviewUnit.h"
#include "EditUnit.h"
#include "MainUnit.h"
#include "NewLibUnit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <cstdio>

namespace {

template <typename T> T* Control(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

/// Saves what the screen shows of window; false when it cannot.
bool SaveShot(QWidget* window, const QString& path) {
    const QPixmap shot = window->screen()->grabWindow(window->winId());
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "zentab-screenshot: cannot save %s\n", qPrintable(path));
        return false;
    }
    std::printf("saved %s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
    return true;
}

/// Lets the event loop run for ms milliseconds, so that the screen catches up.
void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The editor starts in a directory that holds its configuration: new libraries go there,
/// and interface builds crop their images. The library of an earlier run is replaced.
bool PrepareStartDirectory(const QString& startPath, const char* shownPath) {
    const QDir start(startPath);
    if (!QDir().mkpath(startPath) || !QDir::setCurrent(startPath)) {
        std::fprintf(stderr, "zentab-screenshot: cannot use %s\n", shownPath);
        return false;
    }
    QFile::remove(start.filePath(QStringLiteral("samples.igcl")));
    QFile configuration(start.filePath(QStringLiteral("zentab_config.txt")));
    if (!configuration.open(QIODevice::WriteOnly) ||
        configuration.write("interface: TGA true\n") < 0) {
        std::fprintf(stderr, "zentab-screenshot: cannot write the configuration\n");
        return false;
    }
    configuration.close();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: zentab-screenshot <source directory> <start directory> <out.png>\n");
        return 2;
    }
    const QString sources = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString startPath = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const QString output = QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath();
    if (!QFileInfo(sources).isDir()) {
        std::fprintf(stderr, "zentab-screenshot: %s is not a directory\n", argv[1]);
        return 1;
    }

    if (!PrepareStartDirectory(startPath, argv[2])) {
        return 1;
    }

    TMainForm mainForm;
    TEditForm editForm(&mainForm);
    TNewLibForm newLibForm(&mainForm);
    mainForm.SetEditForm(&editForm);
    mainForm.SetNewLibForm(&newLibForm);
    mainForm.move(0, 0);
    mainForm.show();
    Settle(300);

    // File > New Library > Interface, named "samples".
    QTimer::singleShot(300, &newLibForm, [&] {
        Control<QLineEdit>(&newLibForm, "e_name")->setText(QStringLiteral("samples"));
        Control<QPushButton>(&newLibForm, "btn_ok")->click();
    });
    Control<QAction>(&mainForm, "mi_file_new_interface")->trigger();
    Settle(200);

    // Choose the source directory in the path field, as if typed, then Generate Textures.
    auto* field = Control<QLineEdit>(&mainForm, "e_directory");
    field->setText(sources);
    emit field->returnPressed();
    auto* tree = Control<QTreeView>(&mainForm, "DirectoryListBox");
    tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    Control<QPushButton>(&mainForm, "btn_generate_textures")->click();
    Settle(300);
    tree->scrollTo(tree->currentIndex(), QAbstractItemView::PositionAtCenter);

    // Show the first animation's first image in its texture, outlined.
    auto* animations = Control<QListWidget>(&mainForm, "lb_animations");
    auto* sprites = Control<QListWidget>(&mainForm, "lb_sprites");
    if (animations->count() > 0) {
        animations->setCurrentRow(0);
    } else if (sprites->count() > 0) {
        sprites->setCurrentRow(0);
    }
    Settle(800);

    if (!SaveShot(&mainForm, output)) {
        return 1;
    }
    if (animations->count() == 0) {
        return 0;
    }

    // "Edit" on the animation: the editor on its "Origin" page with the origin marked, then
    // its "Frames" page, then "Preview Animation". Everything is cancelled afterwards.
    const QFileInfo outputInfo(output);
    const QString stem = outputInfo.path() + QLatin1Char('/') + outputInfo.completeBaseName();
    bool saved = true;
    QTimer::singleShot(300, &editForm, [&] {
        auto* pages = Control<QTabWidget>(&editForm, "PageControl");
        pages->setCurrentIndex(0);
        Settle(300);
        saved = SaveShot(&editForm, stem + QStringLiteral("-editor.png")) && saved;
        // The same page zoomed in a larger window: the checkerboard shows where the image
        // is transparent.
        const QSize editorSize = editForm.size();
        editForm.resize(editorSize.width() + 260, editorSize.height() + 200);
        Control<QSpinBox>(&editForm, "ud_gfx_zoom")->setValue(6);
        auto* imageArea = Control<QScrollArea>(&editForm, "sa_gfx");
        imageArea->horizontalScrollBar()->setValue(0);
        imageArea->verticalScrollBar()->setValue(0);
        Settle(300);
        saved = SaveShot(&editForm, stem + QStringLiteral("-editor-zoom.png")) && saved;
        Control<QSpinBox>(&editForm, "ud_gfx_zoom")->setValue(1);
        editForm.resize(editorSize);
        // A frame list worth showing: every image once after the first entry, then a jump
        // back to position 1.
        pages->setCurrentIndex(1);
        auto* selector = Control<QSpinBox>(&editForm, "ud_frames_frame");
        for (int image = 1; image <= selector->maximum(); ++image) {
            selector->setValue(image);
            Control<QPushButton>(&editForm, "btn_frames_addframe")->click();
        }
        auto* frames = Control<QListWidget>(&editForm, "lb_framelist");
        if (frames->count() > 1) {
            frames->setCurrentRow(1);
            Control<QPushButton>(&editForm, "btn_frames_startoverframe")->click();
        }
        Settle(300);
        saved = SaveShot(&editForm, stem + QStringLiteral("-frames.png")) && saved;
        TAnimPreviewForm* preview = editForm.GetPreviewForm();
        QTimer::singleShot(400, preview, [&] {
            saved = SaveShot(preview, stem + QStringLiteral("-preview.png")) && saved;
            // At 4x, the point at the centre (the image's origin) stays in view.
            Control<QSpinBox>(preview, "ud_preview_zoom")->setValue(4);
            Settle(300);
            saved = SaveShot(preview, stem + QStringLiteral("-preview-zoom.png")) && saved;
            Control<QSpinBox>(preview, "ud_preview_zoom")->setValue(1);
            preview->reject();
        });
        Control<QPushButton>(&editForm, "btn_animctrls_preview")->click();
        Control<QPushButton>(&editForm, "btn_cancel")->click();
    });
    Control<QPushButton>(&mainForm, "btn_a_edit")->click();
    return saved ? 0 : 1;
}
