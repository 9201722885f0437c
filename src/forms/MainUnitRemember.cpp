/*
 * Shows the open library and its unsaved state in the window title, keeps the list of recently
 * used libraries in QSettings, and turns drops, keys and mouse presses into actions of the main
 * window. The settings hold the one copy of the recent list: RememberLibrary and ForgetLibrary
 * rewrite it there, and FillRecentLibraries builds the menu anew from what is stored. A recent
 * entry and a dropped file both end in OpenLibraryFile. The event filter sees events before the
 * watched lists do and either consumes them or notes state before passing them on.
 */
#include "MainUnit.h"
#include "MainUnitHelpers.h"

#include "CFindingsView.h"
#include "CSourceWatcher.h"
#include "EditUnit.h"
#include "MessageBoxes.h"
#include "NewLibUnit.h"

#include "basic/CPoint.h"
#include "basic/FileIdentity.h"
#include "basic/PrintableText.h"
#include "editor/BuildDriver.h"
#include "editor/BuildLogFile.h"
#include "editor/CConfiguration.h"
#include "editor/EditsFile.h"
#include "editor/LibraryConstants.h"
#include "editor/LibraryTransaction.h"
#include "editor/RemovalEstimate.h"
#include "editor/TextureFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include "ui_MainUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

using Basic::CCharString;
using EditorBrin::CGfxBuilder;
using EditorBrin::ELibraryKind;
using EditorBrin::ELoadStatus;
using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using namespace MainUnitHelpers;

// ---- remembering and drops ----------------------------------------------------------------

void TMainForm::SetLibraryChanged(bool changed) {
    libraryChanged = changed;
    UpdateWindowTitle();
}

void TMainForm::UpdateWindowTitle() {
    if (!builder) {
        setWindowTitle(baseTitle);
        return;
    }
    const QString name = QFileInfo(FromBytes(builder->GetFileName())).fileName();
    setWindowTitle(name + (libraryChanged ? QStringLiteral("*") : QString()) +
                   QStringLiteral(" - ") + baseTitle);
}

// Both lists are emptied with their signals blocked, so no selection handler runs while the panels
// are being cleared. The blockers release the signals when the method returns.
void TMainForm::ClearPanels() {
    ClearSpriteInfo();
    ClearAnimationInfo();
    ClearLargeImageInfo();
    const QSignalBlocker blockFrames(ui->lb_a_frames);
    const QSignalBlocker blockPieces(ui->lb_li_pieces);
    ui->lb_a_frames->clear();
    ui->lb_li_pieces->clear();
}

// Stores the path under the key of its library kind, if the path has one, and moves it to the
// front of the recent list. With A, B, C stored, remembering B gives B, A, C.
void TMainForm::RememberLibrary(const QString& path) {
    QSettings settings;
    if (const std::optional<ELibraryKind> kind = LibraryKindOfPath(path)) {
        settings.setValue(LastLibraryKey(*kind), path);
    }
    QStringList recent = settings.value(kRecentLibrariesKey).toStringList();
    // Taking the path out first keeps it from being listed twice. The comparison is of exact
    // strings, so two spellings of one path count as two entries.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecentLibraries) {
        recent.removeLast();
    }
    settings.setValue(kRecentLibrariesKey, recent);
    FillRecentLibraries();
}

// Takes the path off the recent list only; the last library stored for its kind stays. If the path
// was not listed, neither the settings nor the menu is touched.
void TMainForm::ForgetLibrary(const QString& path) {
    QSettings settings;
    QStringList kept = settings.value(kRecentLibrariesKey).toStringList();
    if (kept.removeAll(path) == 0) {
        return;
    }
    settings.setValue(kRecentLibrariesKey, kept);
    FillRecentLibraries();
}

void TMainForm::FillRecentLibraries() {
    QMenu* menu = ui->mi_file_recent;
    // Later, not now: this may run from the very action that opened a recent library.
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        old->deleteLater();
    }
    const QStringList recent = QSettings().value(kRecentLibrariesKey).toStringList();
    for (const QString& path : recent) {
        QAction* action = menu->addAction(path);
        // The path is captured by value because the action outlives the loop. ForgetLibrary
        // refills the menu while this very lambda runs and is handed the lambda's own copy of the
        // path, so the action must stay alive until the call returns.
        connect(action, &QAction::triggered, this, [this, path] {
            // A library gone since is not quietly made anew under its old name.
            if (!QFileInfo::exists(path)) {
                ShowError(QStringLiteral("%1 no longer exists.").arg(path));
                ForgetLibrary(path);
                return;
            }
            OpenLibraryFile(path);
        });
    }
    menu->setEnabled(!recent.isEmpty());
}

// Accepts a single local item that is a directory or has the path of a known library kind. Leaving
// the event unaccepted refuses the drag, and then no drop follows.
void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).isDir() || LibraryKindOfPath(path)) {
        event->acceptProposedAction();
    }
}

// The library kind is not tested again here, since a drop comes after dragEnterEvent has accepted
// the drag.
void TMainForm::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        return;
    }
    const QString path = urls.first().toLocalFile();
    if (QFileInfo(path).isDir()) {
        // As if chosen in the directory list.
        ChooseDirectoryInList(QFileInfo(path).absoluteFilePath());
    } else {
        OpenLibraryFile(path);
    }
    event->acceptProposedAction();
}

// Returning true consumes the event; handing it to QMainWindow lets it go on to the watched
// widget. The key test comes first, then the directory list, then the mouse events of the choice
// lists.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && (watched == ui->lb_sprites || watched == ui->lb_animations)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->lb_sprites) {
                btn_s_editClick();
            } else {
                btn_a_editClick();
            }
            // Consumed, so the list does not also act on Enter by itself.
            return true;
        }
    }
    // Both are watched because keys reach the list itself, while presses and the wheel reach its
    // viewport.
    if (watched == ui->DirectoryListBox || watched == ui->DirectoryListBox->viewport()) {
        // A click (an arrow that opens a branch included), the wheel or a key: from now on
        // the directory list moves only when the user moves it.
        if (type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::KeyPress) {
            directoryScrollPending = false;
            // True after a key press; a click or a turn of the wheel sets it back to false.
            directoryKeyMoving = type == QEvent::KeyPress;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick) {
        return QMainWindow::eventFilter(watched, event);
    }
    for (SChoiceList& choice : choiceLists) {
        if (watched != choice.list->viewport()) {
            continue;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            // Only the left button chooses; a right click over the animation list opens its
            // popup menu and leaves the selection as it was.
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton &&
                choice.list == ui->lb_animations && choice.list->isEnabled()) {
                AnimPopupMenu->popup(mouse->globalPosition().toPoint());
            }
            // Releases and double clicks of the other buttons are consumed too, so the list does
            // not see half of a click.
            return true;
        }
        if (type == QEvent::MouseButtonPress) {
            const QListWidgetItem* item = choice.list->itemAt(mouse->position().toPoint());
            // Noted before the list handles the press and changes its selection, so it tells
            // whether the item was already selected when the click began. A press on empty space
            // gives false.
            choice.pressedOnSelected = item != nullptr && item->isSelected();
        }
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}
