/*
 * Carries the main window's selection across a rebuild of the library, and starts such rebuilds
 * when the watched source directory changes. CurrentSelection reduces the chosen objects to
 * handles and row numbers, and RestoreSelection looks these up again in the lists. The watch menu
 * entry starts or stops sourceWatcher; SourcesSettled then builds the directory, or restarts the
 * settle timer while the window is busy. A double-click on a finding also goes by handle: it finds
 * the object in the builder, then chooses it in the list of its kind.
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

// ---- findings and watching the source directory -----------------------------------------

TMainForm::SSelection TMainForm::CurrentSelection() const {
    // Keeps handles and row numbers instead of object pointers, which would dangle once a build
    // replaces the objects. Whatever is not chosen keeps the default that SSelection gives it.
    SSelection selection;
    if (selectedSprite != nullptr) {
        selection.sprite = selectedSprite->GetHandle();
    }
    if (selectedAnimation != nullptr) {
        selection.animation = selectedAnimation->GetHandle();
    }
    if (selectedLargeImage != nullptr) {
        selection.largeImage = selectedLargeImage->GetHandle();
    }
    if (const QListWidgetItem* frame = SelectedItem(ui->lb_a_frames)) {
        selection.frameRow = ui->lb_a_frames->row(frame);
    }
    if (const QListWidgetItem* piece = SelectedItem(ui->lb_li_pieces)) {
        selection.pieceRow = ui->lb_li_pieces->row(piece);
    }
    selection.texture = selectedTexture;
    selection.page = ui->PageControl->currentWidget();
    return selection;
}

// builder must be set when selection.texture is 0 or more, since the range check reads the texture
// count from it.
void TMainForm::RestoreSelection(const SSelection& selection) {
    // The library may now have fewer textures than when the selection was taken: with 3 textures,
    // indexes 0 to 2 are restored, while 3 leaves selectedTexture as it is.
    if (selection.texture >= 0 && selection.texture < builder->GetTextureCount()) {
        selectedTexture = selection.texture;
        DrawTexture();
    }
    // Ties a saved handle to the list and page of its object kind, so that one loop can restore
    // all three kinds.
    struct SChoice {
        std::optional<int32_t> handle;
        QListWidget* list;
        QWidget* page;
        QListWidget* rows; ///< the frames or pieces of the object, if it has such a list
        int row;
    };
    std::vector<SChoice> choices = {
        {selection.sprite, ui->lb_sprites, ui->ts_sprites, nullptr, -1},
        {selection.animation, ui->lb_animations, ui->ts_animations, ui->lb_a_frames,
         selection.frameRow},
        {selection.largeImage, ui->lb_large, ui->ts_large, ui->lb_li_pieces, selection.pieceRow}};
    // The shown page's object comes last, so that the texture view shows its image.
    std::stable_partition(choices.begin(), choices.end(),
                          [&](const SChoice& choice) { return choice.page != selection.page; });
    // With the animations page saved, for example, the order is now sprites, large images,
    // animations.
    for (const SChoice& choice : choices) {
        if (!choice.handle) {
            continue;
        }
        // Chooses the object as a click would, when the rebuilt library still holds it.
        ChooseInList(choice.list, *choice.handle);
        // The row is checked against the present count, as the object may have lost entries: a
        // saved row 5 is dropped when the list has 4 rows. A saved row of -1 means that none was
        // chosen.
        if (choice.rows != nullptr && choice.row >= 0 && choice.row < choice.rows->count()) {
            choice.rows->setCurrentRow(choice.row);
        }
    }
    // Set after the choices, so that the saved page is the one left showing whatever they did to
    // the page control.
    if (selection.page != nullptr) {
        ui->PageControl->setCurrentWidget(selection.page);
    }
}

void TMainForm::mi_file_watchToggled(bool on) {
    // Stored before anything else, so that switching off is remembered as well as switching on,
    // and a missing directory does not affect it.
    QSettings().setValue(kWatchSourcesKey, on);
    if (!on) {
        sourceWatcher->Stop();
        statusBar()->showMessage(QStringLiteral("Stopped watching %1.").arg(selectedDirectory));
        return;
    }
    // Shown before the directory is checked; when it is absent, the message below takes this one's
    // place.
    statusBar()->showMessage(
        QStringLiteral("Watching %1: a change of its sources runs Generate Textures.")
            .arg(selectedDirectory));
    sourceWatcher->Watch(selectedDirectory);
    if (!sourceWatcher->IsPresent()) {
        statusBar()->showMessage(QStringLiteral("The source directory %1 does not exist; the "
                                                "watch waits for it.")
                                     .arg(selectedDirectory));
    }
}

void TMainForm::SourcesSettled() {
    // Without a library there is nothing to build; a gone directory is waited for.
    if (!builder || !sourceWatcher->IsPresent()) {
        return;
    }
    // Not while a build, a question or a dialog holds the window: the editor works on an
    // object that a build could replace under it. The change is built once they are done.
    if (buildRunning || QApplication::activeModalWidget() != nullptr) {
        // Starts the settle timer over, so the change is put off rather than forgotten.
        sourceWatcher->SettleTimer().start();
        return;
    }
    BuildSelectedDirectory(true);
}

void TMainForm::lv_findingsDblClick(const EditorBrin::SBuildFinding& finding) {
    AGfxObject* object = builder && finding.handle
                             ? builder->FindObject(static_cast<int32_t>(*finding.handle))
                             : nullptr;
    if (object == nullptr) {
        // The path is preferred to the handle because it tells the user which source to look at. A
        // finding with neither leaves the status bar as it is.
        if (finding.path.HasText()) {
            statusBar()->showMessage(
                QStringLiteral("No object was made from %1").arg(FromBytes(finding.path)));
        } else if (finding.handle) {
            statusBar()->showMessage(
                QStringLiteral("The library holds no object of handle %1").arg(*finding.handle));
        }
        return;
    }
    const int type = object->GetType();
    // Animations are the starting case: the tests below pick out sprites and large images, which
    // leaves the codes 1, 4 and 6 here.
    QListWidget* list = ui->lb_animations;
    QWidget* page = ui->ts_animations;
    if (GfxBrin::IsSpriteType(type)) {
        list = ui->lb_sprites;
        page = ui->ts_sprites;
    } else if (type == GfxBrin::GFX_LARGEIMAGE) {
        list = ui->lb_large;
        page = ui->ts_large;
    }
    ui->PageControl->setCurrentWidget(page);
    const QListWidgetItem* current = SelectedItem(list);
    // The list items carry their object's handle in Qt::UserRole. When the current item already
    // matches, it is not chosen a second time.
    if (current == nullptr || current->data(Qt::UserRole).toInt() != object->GetHandle()) {
        ChooseInList(list, object->GetHandle());
    }
    // A finding about an animation entry shows that entry.
    if (list == ui->lb_animations && finding.frame && *finding.frame >= 0 &&
        *finding.frame < ui->lb_a_frames->count()) {
        // Entries count from 0 and must exist in the list: with 4 rows, frame 3 selects the last
        // one and frame 4 selects nothing.
        ui->lb_a_frames->setCurrentRow(*finding.frame);
    }
}
