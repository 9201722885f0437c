#include "CTextureView.h"

#include <QMouseEvent>
#include <QPainter>

CTextureView::CTextureView(QWidget* parent)
    : QWidget(parent), bitmap(kSize, kSize, QImage::Format_RGB32) {
    bitmap.fill(Qt::white);
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, bitmap);
}

void CTextureView::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    emit MouseDown(event->button(), p.x(), p.y());
}
