#include "CZoomView.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>

namespace {

/// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

} // namespace

CZoomView::CZoomView(QWidget* parent) : QWidget(parent) {
    // The bitmap covers the whole control, so nothing below needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPoint CZoomView::ToBitmap(QPoint widgetPosition) const {
    return {FloorDivide(widgetPosition.x(), zoom), FloorDivide(widgetPosition.y(), zoom)};
}

void CZoomView::SetZoom(int factor) {
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    if (factor == zoom) {
        return;
    }
    const int previous = zoom;
    zoom = factor;
    setFixedSize(bitmap.size() * zoom);
    update();
    emit ZoomChanged(zoom, previous);
}

void CZoomView::ResetBitmap(int width, int height) {
    bitmap = QImage(width, height, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    setFixedSize(bitmap.size() * zoom);
    update();
}

void CZoomView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Without smooth transformation the painter scales by nearest neighbour: every bitmap
    // pixel becomes a square of zoom x zoom screen pixels.
    painter.drawImage(QRect(QPoint(0, 0), bitmap.size() * zoom), bitmap);
}

void CZoomView::wheelEvent(QWheelEvent* event) {
    if (!wheelZoom || !event->modifiers().testFlag(Qt::ControlModifier)) {
        // Left to the scroll area around the view.
        event->ignore();
        return;
    }
    wheelRest += event->angleDelta().y();
    const int steps = wheelRest / kWheelStep;
    wheelRest -= steps * kWheelStep;
    SetZoom(zoom + steps);
    event->accept();
}

void ConnectZoomControls(CZoomView* view, QSpinBox* zoomBox, QScrollArea* scrollArea,
                         QWidget* window) {
    view->SetWheelZoom(true);
    zoomBox->setRange(CZoomView::kMinZoom, CZoomView::kMaxZoom);
    zoomBox->setSuffix(QStringLiteral("\u00D7"));
    zoomBox->setValue(view->GetZoom());
    QObject::connect(zoomBox, &QSpinBox::valueChanged, view, &CZoomView::SetZoom);
    QObject::connect(view, &CZoomView::ZoomChanged, zoomBox, [=](int factor, int previous) {
        zoomBox->setValue(factor);
        // The point at the centre of the visible part stays there.
        QScrollBar* horizontal = scrollArea->horizontalScrollBar();
        QScrollBar* vertical = scrollArea->verticalScrollBar();
        const QSize visible = scrollArea->viewport()->size();
        const double x = (horizontal->value() + visible.width() / 2.0) / previous;
        const double y = (vertical->value() + visible.height() / 2.0) / previous;
        horizontal->setValue(static_cast<int>(x * factor - visible.width() / 2.0));
        vertical->setValue(static_cast<int>(y * factor - visible.height() / 2.0));
    });
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        QObject::connect(new QShortcut(keys, window), &QShortcut::activated, view,
                         &CZoomView::ZoomIn);
    }
    QObject::connect(new QShortcut(QKeySequence::ZoomOut, window), &QShortcut::activated, view,
                     &CZoomView::ZoomOut);
}
