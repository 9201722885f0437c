#include "CPictureView.h"

#include <QMouseEvent>
#include <QPainter>

CPictureView::CPictureView(QWidget* parent) : QWidget(parent) {
    // The bitmap covers the whole control, so nothing below needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CPictureView::SetBitmapSize(int width, int height) {
    bitmap = QImage(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    setFixedSize(width, height);
    update();
}

void CPictureView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(0, 0, bitmap);
}

void CPictureView::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}
