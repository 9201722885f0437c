/*
 * Turns each mouse press into a signal carrying the bitmap pixel under the pointer.
 */
#include "CPictureView.h"

#include <QMouseEvent>

CPictureView::CPictureView(QWidget* parent) : CZoomView(parent) {}

void CPictureView::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->modifiers(), ToBitmap(event->position().toPoint()));
    event->accept();
}
