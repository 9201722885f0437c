#include "MainUnit.h"

#include "EditorCommandLine.h"
#include "FrameInfoUnit.h"
#include "MessageBoxes.h"

#include "ui_MainUnit.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

// ---- the window on any screen, Quit and Help ----------------------------------------------

namespace {

/// The smallest size the window keeps: below it a window manager would hide the lists.
constexpr int kMinimumWidth = 480;
constexpr int kMinimumHeight = 360;

} // namespace

void TMainForm::MakeContentScrollable() {
    QWidget* content = takeCentralWidget();
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("sa_main"));
    area->setFrameShape(QFrame::NoFrame);
    // The controls take all the room there is, and scroll only when the window is smaller
    // than they need.
    area->setWidgetResizable(true);
    area->setWidget(content);
    setCentralWidget(area);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
}

void TMainForm::ClampToScreen(bool restored) {
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    if (screen == nullptr) {
        screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    // The frame (title bar and borders) counts; before the window is shown it is unknown
    // and taken as none.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = (available.size() - frame).expandedTo(minimumSize());
    resize(size().boundedTo(room));
    // A window placed by nobody is left to the window manager.
    if (!restored) {
        return;
    }
    const QSize outer = size() + frame;
    const int left = std::clamp(frameGeometry().x(), available.left(),
                                std::max(available.left(), available.right() + 1 - outer.width()));
    const int top = std::clamp(frameGeometry().y(), available.top(),
                               std::max(available.top(), available.bottom() + 1 - outer.height()));
    move(left, top);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shownOnce) {
        return;
    }
    shownOnce = true;
    // Once the window manager has framed and placed the window, the frame counts too.
    QTimer::singleShot(0, this, [this] { ClampToScreen(true); });
}

void TMainForm::AddWindowMenus() {
    QMenu* file = ui->mi_file;
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setObjectName(QStringLiteral("mi_file_quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // As the window's close button: a changed library is asked about.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mi_help"));
    QAction* frames = help->addAction(QStringLiteral("&Frame List Keys..."));
    frames->setObjectName(QStringLiteral("mi_help_frames"));
    connect(frames, &QAction::triggered, this, &TMainForm::mi_help_framesClick);
    QAction* about = help->addAction(QStringLiteral("&About zentab-editor"));
    about->setObjectName(QStringLiteral("mi_help_about"));
    connect(about, &QAction::triggered, this, &TMainForm::mi_help_aboutClick);
}

void TMainForm::mi_help_framesClick() {
    if (frameInfoForm == nullptr) {
        frameInfoForm = new TFrameInfoForm(this);
    }
    frameInfoForm->exec();
}

void TMainForm::mi_help_aboutClick() {
    Forms::ShowMessage(
        this, {QStringLiteral("About zentab-editor"),
               QStringLiteral("zentab-editor %1\n\nShows and edits ZivIdizo texture libraries: "
                              "builds their textures from a directory of source images, and "
                              "edits the origins, flags and frame lists of their objects.")
                   .arg(QString::fromLatin1(Forms::EditorVersion())),
               Forms::EMessageIcon::Information, Forms::EMessageButtons::Ok});
}
