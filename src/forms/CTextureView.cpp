/*
 * Fixes the bitmap at 256 x 256 and reports mouse presses in its texel coordinates.
 */
#include "CTextureView.h"

#include <QMouseEvent>

CTextureView::CTextureView(QWidget* parent) : CZoomView(parent) {
    ResetBitmap(kSize, kSize);
}

void CTextureView::mousePressEvent(QMouseEvent* event) {
    const QPoint texel = TexelAt(event->position().toPoint());
    emit MouseDown(event->button(), texel.x(), texel.y());
}
