#include "CZoomView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

/// One notch of a mouse wheel.
constexpr int kWheelStep = 120;

int FloorDivide(int value, int divisor) {
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

/// The name of the "Fit" button beside a zoom box: "ud_x_zoom" gives "btn_x_fit".
QString FitButtonName(const QString& zoomBoxName) {
    QString name = zoomBoxName;
    if (name.startsWith(QLatin1String("ud_"))) {
        name.replace(0, 3, QStringLiteral("btn_"));
    }
    if (name.endsWith(QLatin1String("_zoom"))) {
        name.chop(5);
    }
    return name + QStringLiteral("_fit");
}

} // namespace

CZoomView::CZoomView(QWidget* parent) : QWidget(parent) {
    // The bitmap covers the whole control, so nothing below needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pixel under the pointer is told without a button held.
    setMouseTracking(true);
}

QPoint CZoomView::ToBitmap(QPoint widgetPosition) const {
    return {FloorDivide(widgetPosition.x(), zoom), FloorDivide(widgetPosition.y(), zoom)};
}

int CZoomView::FitZoom() const {
    if (scrollArea == nullptr || bitmap.isNull()) {
        return kMinZoom;
    }
    const QSize visible = scrollArea->maximumViewportSize();
    const int across = visible.width() / std::max(1, bitmap.width());
    const int down = visible.height() / std::max(1, bitmap.height());
    return std::clamp(std::min(across, down), kMinZoom, kMaxZoom);
}

QPointF CZoomView::VisibleCentre() const {
    if (scrollArea == nullptr) {
        return {width() / 2.0, height() / 2.0};
    }
    const QSize visible = scrollArea->viewport()->size();
    return mapFrom(scrollArea->viewport(), QPointF(visible.width() / 2.0, visible.height() / 2.0));
}

void CZoomView::SetZoom(int factor) {
    ZoomAround(factor, VisibleCentre());
}

void CZoomView::ZoomAround(int factor, QPointF anchor) {
    factor = std::clamp(factor, kMinZoom, kMaxZoom);
    if (factor == zoom) {
        return;
    }
    const int previous = zoom;
    // Where the anchor is on the viewport and which bitmap point it shows, before the change.
    const QPointF onViewport = scrollArea ? mapTo(scrollArea->viewport(), anchor) : anchor;
    const QPointF bitmapPoint = anchor / previous;
    zoom = factor;
    setFixedSize(bitmap.size() * zoom);
    if (scrollArea != nullptr) {
        // The view's position in the viewport is minus the scroll bars' values.
        scrollArea->horizontalScrollBar()->setValue(
            static_cast<int>(std::lround(bitmapPoint.x() * zoom - onViewport.x())));
        scrollArea->verticalScrollBar()->setValue(
            static_cast<int>(std::lround(bitmapPoint.y() * zoom - onViewport.y())));
    }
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
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (wheelZoom && modifiers.testFlag(Qt::ControlModifier)) {
        wheelRest += event->angleDelta().y();
        const int steps = wheelRest / kWheelStep;
        wheelRest -= steps * kWheelStep;
        ZoomAround(zoom + steps, event->position());
        event->accept();
        return;
    }
    if (scrollArea != nullptr && modifiers.testFlag(Qt::ShiftModifier)) {
        // Some platforms turn Shift+wheel into a horizontal delta already.
        const QPoint delta = event->angleDelta();
        const int amount = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* horizontal = scrollArea->horizontalScrollBar();
        const int lines = QApplication::wheelScrollLines() * horizontal->singleStep();
        horizontal->setValue(horizontal->value() - amount * lines / kWheelStep);
        event->accept();
        return;
    }
    // Left to the scroll area around the view.
    event->ignore();
}

void CZoomView::mouseMoveEvent(QMouseEvent* event) {
    emit PointerMoved(ToBitmap(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void CZoomView::leaveEvent(QEvent* event) {
    emit PointerLeft();
    QWidget::leaveEvent(event);
}

void ConnectZoomControls(CZoomView* view, QSpinBox* zoomBox, QScrollArea* scrollArea,
                         QWidget* window) {
    view->SetWheelZoom(true);
    view->SetScrollArea(scrollArea);
    zoomBox->setRange(CZoomView::kMinZoom, CZoomView::kMaxZoom);
    zoomBox->setSuffix(QStringLiteral("\u00D7"));
    zoomBox->setValue(view->GetZoom());
    QObject::connect(zoomBox, &QSpinBox::valueChanged, view, &CZoomView::SetZoom);
    QObject::connect(view, &CZoomView::ZoomChanged, zoomBox,
                     [zoomBox](int factor, int /*previous*/) { zoomBox->setValue(factor); });
    auto* fit = new QPushButton(QStringLiteral("Fit"), zoomBox->parentWidget());
    fit->setObjectName(FitButtonName(zoomBox->objectName()));
    fit->setToolTip(QStringLiteral("The largest zoom that shows the whole picture"));
    fit->setAutoDefault(false);
    fit->setMaximumWidth(zoomBox->maximumWidth());
    // The box sits in a row or column of its own window; the button follows it there.
    for (auto* layout : zoomBox->parentWidget()->findChildren<QBoxLayout*>()) {
        if (const int index = layout->indexOf(zoomBox); index >= 0) {
            layout->insertWidget(index + 1, fit);
            break;
        }
    }
    QObject::connect(fit, &QPushButton::clicked, view, &CZoomView::ZoomToFit);
    for (const QKeySequence& keys :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)}) {
        QObject::connect(new QShortcut(keys, window), &QShortcut::activated, view,
                         &CZoomView::ZoomIn);
    }
    QObject::connect(new QShortcut(QKeySequence::ZoomOut, window), &QShortcut::activated, view,
                     &CZoomView::ZoomOut);
}
