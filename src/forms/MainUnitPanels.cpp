/*
 * Shows the object picked in the sprite, animation or large-image list in its panel, draws the
 * texture it lies on, and opens the editor on sprites and animations. A click turns the row's
 * handle into a pointer to one of the builder's objects, kept in a selected member. The show
 * methods read an image through it, fill the labels and set highlightRect and selectedTexture
 * before calling DrawTexture. Those pointers last only as long as the builder, which is why
 * LoadLibrary clears them. Edits are framed by snapshots before and after, which become undo
 * steps.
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

// ---- object panels ------------------------------------------------------------------------

const QListWidgetItem* TMainForm::SelectedItem(const QListWidget* list) {
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

bool TMainForm::SelectedHandle(const QListWidget* list, int32_t& handle) const {
    const QListWidgetItem* item = SelectedItem(list);
    if (item == nullptr) {
        return false;
    }
    // Read from the item's data and not its text: FillHandleList writes the text as unsigned, so
    // handle -2 reads 4294967294, which does not fit an int. Without a selection the caller's
    // handle is left as it was.
    handle = item->data(Qt::UserRole).toInt();
    return true;
}

void TMainForm::lb_spritesClick() {
    ui->PageControl->setCurrentWidget(ui->ts_sprites);
    int32_t handle = -1;
    // With no row selected the former selectedSprite stays and is shown again. A handle the
    // builder does not find gives null, and ShowSpriteInfo then clears the panel.
    if (builder && SelectedHandle(ui->lb_sprites, handle)) {
        selectedSprite = builder->FindObject(handle);
    }
    ShowSpriteInfo();
}

void TMainForm::lb_animationsClick() {
    ui->PageControl->setCurrentWidget(ui->ts_animations);
    // Keeps lb_a_framesClick from running while the rows are replaced; with no row selected it
    // would clear the panel.
    const QSignalBlocker blocker(ui->lb_a_frames);
    ui->lb_a_frames->clear();
    int32_t handle = -1;
    if (builder && SelectedHandle(ui->lb_animations, handle)) {
        selectedAnimation = builder->FindObject(handle);
        // FindObject is given only the handle, so the type is checked before frames are listed.
        if (selectedAnimation != nullptr &&
            GfxBrin::IsAnimationType(selectedAnimation->GetType())) {
            for (int32_t i = 0; i < selectedAnimation->GetImageCount(); ++i) {
                ui->lb_a_frames->addItem(QString::number(i));
            }
        }
    }
    // Shows the first frame without selecting its row.
    ShowAnimationImage(0);
}

void TMainForm::lb_largeClick() {
    ui->PageControl->setCurrentWidget(ui->ts_large);
    const QSignalBlocker blocker(ui->lb_li_pieces);
    ui->lb_li_pieces->clear();
    int32_t handle = -1;
    if (builder && SelectedHandle(ui->lb_large, handle)) {
        selectedLargeImage = builder->FindObject(handle);
        if (selectedLargeImage != nullptr &&
            selectedLargeImage->GetType() == GfxBrin::GFX_LARGEIMAGE) {
            for (int32_t i = 0; i < selectedLargeImage->GetImageCount(); ++i) {
                ui->lb_li_pieces->addItem(QString::number(i));
            }
        }
    }
    ShowLargeImagePiece(0);
}

void TMainForm::lb_a_framesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_a_frames);
    if (item == nullptr) {
        ClearAnimationInfo();
        return;
    }
    // The row's text is the frame index that lb_animationsClick wrote, so it converts straight
    // back.
    ShowAnimationImage(item->text().toInt());
}

void TMainForm::lb_li_piecesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_li_pieces);
    if (item == nullptr) {
        ClearLargeImageInfo();
        return;
    }
    ShowLargeImagePiece(item->text().toInt());
}

void TMainForm::ShowImageInfo(const SPanelLabels& panel, const CImage& image,
                              const AGfxObject& object) {
    panel.originX->setText(QString::number(image.GetOriginX()));
    panel.originY->setText(QString::number(image.GetOriginY()));
    panel.width->setText(QString::number(image.GetWidth()));
    panel.height->setText(QString::number(image.GetHeight()));
    panel.textureHandle->setText(Unsigned(image.GetTextureHandle()));
    panel.offsetX->setText(QString::number(image.GetOffsetX()));
    panel.offsetY->setText(QString::number(image.GetOffsetY()));
    panel.gfxHandle->setText(Unsigned(object.GetHandle()));
    // Right and bottom are exclusive, as DrawOutline expects: offset 10 and width 32 give 10 to
    // 42, covering pixels 10 to 41. Set here so that it is ready when the caller draws the
    // texture.
    highlightRect =
        Basic::CRect(image.GetOffsetX(), image.GetOffsetY(), image.GetOffsetX() + image.GetWidth(),
                     image.GetOffsetY() + image.GetHeight());
}

void TMainForm::ShowSpriteInfo() {
    const CImage* image = selectedSprite != nullptr ? selectedSprite->GetImage() : nullptr;
    if (!builder || image == nullptr) {
        ClearSpriteInfo();
        return;
    }
    ShowImageInfo(spritePanel, *image, *selectedSprite);
    const int32_t textureHandle = image->GetTextureHandle();
    // One unsigned comparison covers both ends: with 3 textures, 0 to 2 pass, while -1 becomes
    // 4294967295 and fails. On failure the handle is shown in a box and the texture view stays as
    // it was.
    if (static_cast<uint32_t>(textureHandle) < static_cast<uint32_t>(builder->GetTextureCount())) {
        selectedTexture = textureHandle;
        DrawTexture();
    } else {
        Forms::ShowMessage(nullptr, {QStringLiteral("!"), Unsigned(textureHandle),
                                     Forms::EMessageIcon::Error, Forms::EMessageButtons::Ok});
    }
    RefreshTextureList();
}

void TMainForm::ShowAnimationImage(int32_t k) {
    const CImage* image = nullptr;
    // The type is tested again because selectedAnimation holds whatever object the handle led to.
    if (builder && selectedAnimation != nullptr &&
        GfxBrin::IsAnimationType(selectedAnimation->GetType())) {
        image = selectedAnimation->GetImageAt(k);
    }
    if (image == nullptr) {
        ClearAnimationInfo();
        return;
    }
    ShowImageInfo(animationPanel, *image, *selectedAnimation);
    // An unplaced image (-1) gives the empty view; other indexes are checked by DrawTexture.
    selectedTexture = image->GetTextureHandle();
    DrawTexture();
    RefreshTextureList();
}

void TMainForm::ShowLargeImagePiece(int32_t k) {
    const CImage* image = nullptr;
    if (builder && selectedLargeImage != nullptr &&
        selectedLargeImage->GetType() == GfxBrin::GFX_LARGEIMAGE) {
        image = selectedLargeImage->GetImageAt(k);
    }
    if (image == nullptr) {
        ClearLargeImageInfo();
        return;
    }
    ShowImageInfo(largeImagePanel, *image, *selectedLargeImage);
    selectedTexture = image->GetTextureHandle();
    DrawTexture();
    RefreshTextureList();
}

void TMainForm::ClearPanel(const SPanelLabels& panel) {
    // Resets the labels alone; highlightRect and selectedTexture keep their last values.
    for (QLabel* label : {panel.originX, panel.originY, panel.height, panel.width,
                          panel.textureHandle, panel.offsetY, panel.offsetX, panel.gfxHandle}) {
        label->setText(QStringLiteral("-"));
    }
}

void TMainForm::ClearSpriteInfo() {
    ClearPanel(spritePanel);
}

void TMainForm::ClearAnimationInfo() {
    ClearPanel(animationPanel);
}

void TMainForm::ClearLargeImageInfo() {
    ClearPanel(largeImagePanel);
}

void TMainForm::OpenEditor(AGfxObject* object) {
    // Large-image libraries have no editing here, so the command does nothing for them.
    if (object == nullptr || editForm == nullptr || !builder ||
        libraryKind == ELibraryKind::LargeImage) {
        return;
    }
    // The snapshots identify the object by its index in the builder. One that is not found there
    // could not be recorded for undo, so it is not edited.
    const std::optional<size_t> index = Forms::IndexOf(*builder, object);
    if (!index) {
        return;
    }
    // Taken before the dialog runs, because the editor writes into the object itself and the old
    // values would be gone afterwards.
    const Forms::SObjectValues before = Forms::CaptureValues(*object, *index);
    editForm->SetupForObject(builder.get(), object, libraryKind);
    // "Save / Close" accepts the editor; it has then written into the object. Without a
    // change it adds no step.
    if (editForm->exec() == QDialog::Accepted) {
        const Forms::SObjectValues after = Forms::CaptureValues(*object, *index);
        PushValuesStep(Forms::EditStepName(*object, before, after), {before}, {after});
    }
}

void TMainForm::btn_s_editClick() {
    // A null selection needs no test here, as OpenEditor returns on it.
    OpenEditor(selectedSprite);
}

void TMainForm::btn_a_editClick() {
    OpenEditor(selectedAnimation);
}

void TMainForm::lb_spritesDblClick() {
    btn_s_editClick();
}

void TMainForm::lb_animationsDblClick() {
    btn_a_editClick();
}

void TMainForm::animpopup_editClick() {
    btn_a_editClick();
}

void TMainForm::animpopup_pasteframesClick() {
    // builder is used below without a test of its own: selectedAnimation is obtained from
    // builder->FindObject, so a non-null one goes with an open library.
    if (selectedAnimation == nullptr || editForm == nullptr) {
        return;
    }
    const std::optional<size_t> index = Forms::IndexOf(*builder, selectedAnimation);
    if (!index) {
        return;
    }
    const Forms::SObjectValues before = Forms::CaptureValues(*selectedAnimation, *index);
    // The paste writes into the object, so the snapshot above must precede it and the one in the
    // call below must follow it. When it returns false no step is added.
    if (editForm->PasteSetupInto(selectedAnimation)) {
        PushValuesStep(QStringLiteral("Paste Framebuffer into animation %1")
                           .arg(Unsigned(selectedAnimation->GetHandle())),
                       {before}, {Forms::CaptureValues(*selectedAnimation, *index)});
    }
}
