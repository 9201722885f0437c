/*
 * Draws the selected texture, or its alpha channel as gray, into the bitmap of the texture view,
 * and finds the object under a click there. DrawTexture and DrawAlpha share CopyTextureToView,
 * which decodes the locked texture row by row. The selectedTexture index ties the parts together,
 * with -1 for no texture, and highlightRect is an outline used up by the next DrawTexture. A left
 * click leads from a texel to an object, its page, its panel and its row in the list; a right
 * click shows the alpha.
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

// ---- texture view -------------------------------------------------------------------------

void TMainForm::ShowError(const QString& text) {
    Forms::ShowError(this, text);
}

void TMainForm::lb_texturesClick() {
    const QListWidgetItem* item = SelectedItem(ui->lb_textures);
    if (!builder || item == nullptr) {
        return;
    }
    // The text of the row is the texture's index. An index without a texture leaves the selection
    // and the view as they were.
    const int32_t index = item->text().toInt();
    if (builder->GetTexture(index) != nullptr) {
        selectedTexture = index;
        DrawTexture();
    }
}

// Needs a builder, which the callers check. It returns false before writing a texel if the texture
// is missing, does not fit the expected format or cannot be locked, so the bitmap then keeps what
// it showed.
bool TMainForm::CopyTextureToView(bool alpha) {
    Graphics::CCanvas* texture = builder->GetTexture(selectedTexture);
    const Graphics::EPixelFormat format =
        EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind);
    const int bytes = Graphics::BytesPerPixel(format);
    constexpr int size = CTextureView::kSize;
    // These checks keep the loop below inside the texture's memory: every row read is size texels
    // of the expected depth. For a format of 2 bytes the texture must report 16 bits per pixel and
    // a pitch of at least twice the size.
    if (texture == nullptr || texture->GetBitsPerPixel() != bytes * 8 ||
        texture->GetWidth() < size || texture->GetHeight() < size ||
        texture->GetPitch() < size * bytes) {
        return false;
    }
    const uint8_t* pixels = texture->Lock();
    if (pixels == nullptr) {
        // Every Lock is paired with an Unlock, also when it gave no pixels.
        texture->Unlock();
        return false;
    }
    QImage& bitmap = ui->TextureImage->GetBitmap();
    Graphics::SRgba texels[size];
    for (int row = 0; row < size; ++row) {
        // Rows are stepped by the pitch, not by the width, as a row may be padded at its end.
        Graphics::DecodeRow(format, pixels + static_cast<size_t>(row) * texture->GetPitch(), size,
                            texels);
        // The cast needs a bitmap of 32 bits per pixel, at least kSize texels wide and high.
        auto* target = reinterpret_cast<QRgb*>(bitmap.scanLine(row));
        for (int column = 0; column < size; ++column) {
            const Graphics::SRgba& c = texels[column];
            // Alpha goes into all three channels: an alpha of 128 becomes the gray 128, 128, 128,
            // and the texel itself is opaque.
            target[column] = alpha ? qRgb(c.a, c.a, c.a) : qRgb(c.r, c.g, c.b);
        }
    }
    texture->Unlock();
    return true;
}

void TMainForm::DrawTexture() {
    QImage& bitmap = ui->TextureImage->GetBitmap();
    if (selectedTexture == -1) {
        QPainter painter(&bitmap);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        // A one pixel pen draws the right and bottom edges at x plus width and y plus height, so
        // one less than the size keeps them inside the bitmap.
        painter.drawRect(0, 0, CTextureView::kSize - 1, CTextureView::kSize - 1);
    }
    if (builder && selectedTexture != -1) {
        if (!CopyTextureToView(false)) {
            ShowError(QStringLiteral("Couldn't get texture"));
        }
        DrawOutline(bitmap, highlightRect);
    }
    // The outline is drawn once: the next drawing shows the texture without it.
    highlightRect = Basic::CRect();
    ui->TextureImage->update();
}

// The view is blackened first, so it stays black when there is no texture or the texture has no
// alpha to show.
void TMainForm::DrawAlpha() {
    ui->TextureImage->GetBitmap().fill(Qt::black);
    if (builder && selectedTexture != -1) {
        if (EditorBrin::TextureFormat(builder->Is32Bit(), libraryKind) ==
            Graphics::EPixelFormat::R5G6B5) {
            // R5G6B5 has no alpha bits, so nothing is decoded. The texture is still looked up, to
            // tell a missing one from one that merely lacks alpha.
            if (builder->GetTexture(selectedTexture) == nullptr) {
                ShowError(QStringLiteral("Couldn't get texture"));
            } else {
                // The message speaks of the black view: it must be on screen first.
                ui->TextureImage->repaint();
                Forms::ShowMessage(this, {QString(), QStringLiteral("No Alpha for image"),
                                          Forms::EMessageIcon::None, Forms::EMessageButtons::Ok});
            }
        } else if (!CopyTextureToView(true)) {
            ui->TextureImage->GetBitmap().fill(Qt::black);
            ShowError(QStringLiteral("Couldn't get texture"));
        }
    }
    ui->TextureImage->update();
}

// The point is in texels of the selected texture. Objects are tried in the order GetHandles gives
// them, and the first one whose image lies on this texture and contains the point wins. A click
// that hits none changes nothing.
void TMainForm::TextureImageMouseDown(Qt::MouseButton button, int x, int y) {
    if (button == Qt::RightButton) {
        DrawAlpha();
        return;
    }
    if (button != Qt::LeftButton || !builder) {
        return;
    }
    std::vector<int32_t> handles;
    builder->GetHandles(handles);
    const Basic::CPoint point(x, y);
    for (const int32_t handle : handles) {
        AGfxObject* object = builder->FindObject(handle);
        const CImage* image = object != nullptr ? object->GetImage() : nullptr;
        if (image == nullptr || image->GetTextureHandle() != selectedTexture) {
            continue;
        }
        // The right and bottom edges are offset plus size: an image 32 wide at offset 10 spans 10
        // to 42.
        const Basic::CRect rect(image->GetOffsetX(), image->GetOffsetY(),
                                image->GetOffsetX() + image->GetWidth(),
                                image->GetOffsetY() + image->GetHeight());
        if (!rect.Contains(point)) {
            continue;
        }
        const int type = object->GetType();
        if (GfxBrin::IsSpriteType(type)) {
            ui->PageControl->setCurrentWidget(ui->ts_sprites);
            selectedSprite = object;
            ShowSpriteInfo();
        } else if (type == GfxBrin::GFX_LARGEIMAGE) {
            ui->PageControl->setCurrentWidget(ui->ts_large);
            selectedLargeImage = object;
            ShowLargeImagePiece(0);
        } else {
            ui->PageControl->setCurrentWidget(ui->ts_animations);
            selectedAnimation = object;
            ShowAnimationImage(0);
        }
        // The lists are refreshed before ChooseInList looks for the handle, so it searches the
        // current rows.
        RefreshObjectLists();
        // The object is chosen in its own list too, as a click there would choose it.
        ChooseInList(GfxBrin::IsSpriteType(type)       ? ui->lb_sprites
                     : type == GfxBrin::GFX_LARGEIMAGE ? ui->lb_large
                                                       : ui->lb_animations,
                     object->GetHandle());
        return;
    }
}

// Rows carry their object's handle under Qt::UserRole. The first row with the handle becomes
// current and is scrolled into view; without a match the selection stays.
void TMainForm::ChooseInList(QListWidget* list, int32_t handle) {
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        if (item->data(Qt::UserRole).toInt() == handle) {
            list->setCurrentItem(item);
            list->scrollToItem(item);
            return;
        }
    }
}
