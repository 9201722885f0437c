/*
 * Shows the selected image of the edited object and lets the user change its origin by click, by
 * single steps or by a reset. The handlers work on the form's own arrays of origins, bitmaps and
 * alphas, indexed by currentImage, and write nothing to gfxObject here. Each origin change also
 * stores its distance in originDifference, which can then be added to the other images of an
 * animation. After a change, ShowOrigin refreshes the labels and DrawGfxImage repaints the view
 * from the arrays.
 */
#include "EditUnit.h"
#include "EditUnitHelpers.h"

#include "AnimPreviewUnit.h"
#include "CZoomView.h"
#include "Checkerboard.h"
#include "FrameInfoUnit.h"
#include "MessageBoxes.h"
#include "editor/CGfxBuilder.h"
#include "editor/LibraryConstants.h"
#include "editor/TextureFormat.h"
#include "gfx/AGfxObject.h"
#include "gfx/CAnimation.h"
#include "gfx/CImage.h"
#include "graphics/CCanvas.h"
#include "graphics/PixelFormat.h"

#include "ui_EditUnit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

using GfxBrin::AGfxObject;
using GfxBrin::CImage;
using GfxBrin::SFrame;
using namespace EditUnitHelpers;

// ---- Image view and origins -----------------------------------------------------------------

bool TEditForm::HasCurrentImage() const {
    // DrawGfxImage also indexes imageBitmaps and imageAlphas after this test, so those two must be
    // at least as long as the origin arrays.
    return currentImage >= 0 && currentImage < static_cast<int32_t>(originsX.size()) &&
           currentImage < static_cast<int32_t>(originsY.size());
}

// Paints from back to front: white, grid, image, origin marker. The whole view is rebuilt on each
// call, so nothing of the previous image or marker remains.
void TEditForm::DrawGfxImage() {
    QImage& view = ui->i_gfx->GetBitmap();
    QPainter painter(&view);
    painter.fillRect(0, 0, kViewSize, kViewSize, Qt::white);
    if (drawGrid) {
        // Lines leave out their end point: 255 pixels long. The grid lies under the image.
        for (int i = 0; i < kViewSize; i += kGridStep) {
            painter.fillRect(i, 0, 1, kViewSize - 1, QColor(kSilver));
            painter.fillRect(0, i, kViewSize - 1, 1, QColor(kSilver));
        }
    }
    // With no image selected the view stays white, with the grid if that is on.
    if (HasCurrentImage()) {
        const int32_t ox = originsX[currentImage];
        const int32_t oy = originsY[currentImage];
        // The offset lies between 0 and 15. Origin 20 gives 16 - 4 = 12, so the marker falls on 12
        // + 20 = 32; origin -5 gives 21 % 16 = 5, and the marker falls on 0.
        const int32_t offX = DrawingOffset(ox);
        const int32_t offY = DrawingOffset(oy);
        // An empty slot draws no image, but its origin marker still appears below.
        if (const QImage* bitmap = imageBitmaps[currentImage].get()) {
            ui->gb_gfximage->setTitle(
                QStringLiteral("Gfx Image     %1 x %2").arg(bitmap->width()).arg(bitmap->height()));
            // Transparent pixels show a checkerboard: the image is copied pixel by pixel,
            // so the painter lets go of the bitmap meanwhile.
            painter.end();
            Forms::DrawOverCheckerboard(view, offX, offY, *bitmap, imageAlphas[currentImage].get());
            // begin() resets pen and brush to their defaults, so the marker code sets its own.
            painter.begin(&view);
        }
        // Added in 64 bits: an origin near the int32_t limit plus an offset of up to 15 would
        // overflow.
        const int64_t cx = static_cast<int64_t>(offX) + ox;
        const int64_t cy = static_cast<int64_t>(offY) + oy;
        // A marker far outside the view is not visible; skipping it keeps the painter's
        // coordinates small.
        const bool nearView =
            cx > -kViewSize && cx < 2 * kViewSize && cy > -kViewSize && cy < 2 * kViewSize;
        if (ui->PageControl->currentIndex() == PAGE_ORIGIN && nearView) {
            const int x = static_cast<int>(cx);
            const int y = static_cast<int>(cy);
            const QColor fuchsia(kFuchsia);
            // Each arm is 10 pixels long and reaches from 5 before the origin to 4 after it.
            painter.fillRect(x - 5, y, 10, 1, fuchsia);
            painter.fillRect(x, y - 5, 1, 10, fuchsia);
            painter.setPen(fuchsia);
            painter.setBrush(QBrush(fuchsia, Qt::FDiagPattern));
            // An outline drawn with a one-pixel pen covers one pixel more than the given width and
            // height, hence the - 1 for a box of 33 x 17.
            painter.drawRect(x, y, kBoxWidth - 1, kBoxHeight - 1);
            painter.setBrush(Qt::SolidPattern);
        }
    }
    painter.end();
    ui->i_gfx->update();
}

void TEditForm::ShowOrigin() {
    if (!HasCurrentImage()) {
        ui->l_originx_gfx->setText(QStringLiteral("-"));
        ui->l_originy_gfx->setText(QStringLiteral("-"));
        return;
    }
    ui->l_originx_gfx->setText(QString::number(originsX[currentImage]));
    ui->l_originy_gfx->setText(QString::number(originsY[currentImage]));
}

void TEditForm::FillImageList() {
    // Clearing and refilling can make the list emit signals; blocking them keeps slots from
    // running on a half-filled list.
    const QSignalBlocker blocker(ui->lb_animctrls_frame);
    ui->lb_animctrls_frame->clear();
    if (gfxObject == nullptr || !GfxBrin::IsAnimationType(gfxObject->GetType())) {
        return;
    }
    const int32_t count = static_cast<GfxBrin::CAnimation*>(gfxObject)->GetImageCount();
    for (int32_t i = 0; i < count; ++i) {
        // The text is the image's index, which lb_animctrls_frameClick parses back.
        ui->lb_animctrls_frame->addItem(QString::number(i));
    }
}

// With SHIFT a click moves the origin one pixel towards the pointer in x, with CTRL in y; SHIFT
// wins when both are held. Origin x 10 and a SHIFT click at 50 give 11 and the difference {1, 0}.
// If the coordinate already matches, the earlier difference is kept.
void TEditForm::i_gfxMouseDown(Qt::MouseButton /*button*/, Qt::KeyboardModifiers modifiers,
                               QPoint point) {
    if (ui->PageControl->currentIndex() == PAGE_ORIGIN && ui->cb_change_origin->isChecked() &&
        HasCurrentImage()) {
        const int32_t x = point.x();
        const int32_t y = point.y();
        int32_t& ox = originsX[currentImage];
        int32_t& oy = originsY[currentImage];
        if (modifiers.testFlag(Qt::ShiftModifier)) {
            // The pointer is compared with the origin itself, not with the drawn position.
            if (ox < x) {
                ox = Wrap(int64_t{ox} + 1);
                originDifference = {1, 0};
            } else if (x < ox) {
                ox = Wrap(int64_t{ox} - 1);
                originDifference = {-1, 0};
            }
        } else if (modifiers.testFlag(Qt::ControlModifier)) {
            if (oy < y) {
                oy = Wrap(int64_t{oy} + 1);
                originDifference = {0, 1};
            } else if (y < oy) {
                oy = Wrap(int64_t{oy} - 1);
                originDifference = {0, -1};
            }
        } else {
            // Must be read before ox and oy change, because ClickedOrigin derives the drawn
            // position from the current origin. The difference needs the old values too.
            const Basic::CPoint clicked = ClickedOrigin(point);
            originDifference = {Wrap(int64_t{clicked.x} - ox), Wrap(int64_t{clicked.y} - oy)};
            ox = clicked.x;
            oy = clicked.y;
        }
        ShowOrigin();
    }
    DrawGfxImage();
}

// For a cell object with origin x 20 the image is drawn at 12, so a click at 40 gives 28. Other
// types take the view coordinate unchanged.
Basic::CPoint TEditForm::ClickedOrigin(QPoint point) const {
    const int type = gfxObject != nullptr ? gfxObject->GetType() : -1;
    if (HasCurrentImage() &&
        (type == GfxBrin::GFX_CELLSPRITE || type == GfxBrin::GFX_CELLANIMATION)) {
        // Cell objects take the image pixel under the pointer.
        return {point.x() - DrawingOffset(originsX[currentImage]),
                point.y() - DrawingOffset(originsY[currentImage])};
    }
    return {point.x(), point.y()};
}

// Uses the same ClickedOrigin as the mouse handler, so the text tells what a click without SHIFT
// or CTRL would set.
void TEditForm::i_gfxPointerMoved(QPoint point) {
    QString text = QStringLiteral("Pixel %1, %2").arg(point.x()).arg(point.y());
    if (ui->PageControl->currentIndex() == PAGE_ORIGIN && ui->cb_change_origin->isChecked() &&
        HasCurrentImage()) {
        const Basic::CPoint origin = ClickedOrigin(point);
        text += QStringLiteral("\nA click sets the origin to %1, %2").arg(origin.x).arg(origin.y);
    }
    l_gfx_pointer->setText(text);
}

// The difference is replaced, not summed: after two steps to the right it is {1, 0}, not {2, 0}.
void TEditForm::MoveOrigin(int32_t dx, int32_t dy) {
    if (HasCurrentImage()) {
        originsX[currentImage] = Wrap(int64_t{originsX[currentImage]} + dx);
        originsY[currentImage] = Wrap(int64_t{originsY[currentImage]} + dy);
        originDifference = {dx, dy};
    }
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::btn_originupClick() {
    MoveOrigin(0, -1);
}

void TEditForm::btn_origindownClick() {
    MoveOrigin(0, 1);
}

void TEditForm::btn_originleftClick() {
    MoveOrigin(-1, 0);
}

void TEditForm::btn_originrightClick() {
    MoveOrigin(1, 0);
}

void TEditForm::btn_resetoriginClick() {
    if (HasCurrentImage()) {
        // Taken before the origin is zeroed: (12, -7) gives {-12, 7}. Negating in 64 bits keeps
        // the lowest int32_t value from overflowing.
        originDifference = {Wrap(-int64_t{originsX[currentImage]}),
                            Wrap(-int64_t{originsY[currentImage]})};
        originsX[currentImage] = 0;
        originsY[currentImage] = 0;
    }
    ShowOrigin();
    DrawGfxImage();
}

// Repeats the last origin change on the other images: after a move from 10 to 14, an image at 3
// goes to 7. It shifts origins rather than making them equal, and since the difference is kept, a
// second click shifts them again.
void TEditForm::btn_origin_gfx_sameallClick() {
    if (gfxObject == nullptr || !GfxBrin::IsAnimationType(gfxObject->GetType())) {
        return;
    }
    for (std::size_t i = 0; i < originsX.size() && i < originsY.size(); ++i) {
        // The selected image is left out, or the change would count twice for it.
        if (static_cast<int32_t>(i) == currentImage) {
            continue;
        }
        originsX[i] = Wrap(int64_t{originsX[i]} + originDifference.x);
        originsY[i] = Wrap(int64_t{originsY[i]} + originDifference.y);
    }
}

void TEditForm::btn_origin_recalc_blockingClick() {
    // Blocking grids arrive only from library files; this editor does not change them.
}

void TEditForm::mi_options_drawgridClick() {
    drawGrid = !drawGrid;
    mi_options_drawgrid->setChecked(drawGrid);
}

void TEditForm::lb_animctrls_frameClick() {
    const QListWidgetItem* item = ui->lb_animctrls_frame->currentItem();
    if (item == nullptr) {
        return;
    }
    bool ok = false;
    const int number = item->text().toInt(&ok);
    if (!ok || number < 0 || number >= static_cast<int>(originsX.size())) {
        return;
    }
    currentImage = number;
    ShowOrigin();
    DrawGfxImage();
}

void TEditForm::btn_animctrls_previewClick() {
    std::vector<const QImage*> bitmaps;
    bitmaps.reserve(imageBitmaps.size());
    for (const auto& bitmap : imageBitmaps) {
        // Empty slots are passed as null so that positions still match the origins. The pointers
        // are borrowed from the form, which must keep the bitmaps until exec() returns.
        bitmaps.push_back(bitmap.get());
    }
    std::vector<const QImage*> alphas;
    alphas.reserve(imageAlphas.size());
    for (const auto& alpha : imageAlphas) {
        alphas.push_back(alpha.get());
    }
    previewForm->SetupPreview(bitmaps, frames, originsX, originsY, alphas);
    previewForm->exec();
}
