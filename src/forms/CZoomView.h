#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

class QScrollArea;
class QSpinBox;

/// A 32-bit bitmap shown enlarged by a whole factor from 1 to 8, nearest neighbour: each
/// bitmap pixel covers factor x factor screen pixels, so a position maps back to exactly
/// one bitmap pixel. Whoever draws writes into GetBitmap and calls update.
class CZoomView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 8;

    explicit CZoomView(QWidget* parent = nullptr);

    QImage& GetBitmap() { return bitmap; }
    const QImage& GetBitmap() const { return bitmap; }
    int GetZoom() const { return zoom; }
    /// The bitmap pixel under a widget position: both coordinates divided by the factor,
    /// rounded down (at 1x the position itself).
    QPoint ToBitmap(QPoint widgetPosition) const;
    /// Lets Ctrl+wheel over the view change the factor.
    void SetWheelZoom(bool enabled) { wheelZoom = enabled; }
    /// The scroll area that holds the view: zooming then keeps a point in place and
    /// Shift+wheel scrolls it sideways.
    void SetScrollArea(QScrollArea* area) { scrollArea = area; }
    /// The largest factor at which the whole bitmap fits the scroll area's viewport; 1
    /// when even 1x does not fit or there is no scroll area.
    int FitZoom() const;

    QSize sizeHint() const override { return bitmap.size() * zoom; }

public slots:
    /// Clamps factor to 1..8; the control takes the bitmap's size times the factor. The
    /// bitmap point at the centre of the visible part stays there.
    void SetZoom(int factor);
    /// Like SetZoom, but the bitmap point under anchor (a position of this widget) stays
    /// under the same point of the scroll area's viewport.
    void ZoomAround(int factor, QPointF anchor);
    void ZoomIn() { SetZoom(zoom + 1); }
    void ZoomOut() { SetZoom(zoom - 1); }
    void ZoomToFit() { SetZoom(FitZoom()); }

signals:
    void ZoomChanged(int factor, int previous);
    /// The pointer moved over bitmap pixel (in bitmap coordinates; may lie outside it).
    void PointerMoved(QPoint pixel);
    /// The pointer left the view.
    void PointerLeft();

protected:
    /// Replaces the bitmap by a white one of width x height.
    void ResetBitmap(int width, int height);

    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    /// The centre of the scroll area's visible part, in this widget's positions.
    QPointF VisibleCentre() const;

    QImage bitmap;
    int zoom = kMinZoom;
    bool wheelZoom = false;
    QScrollArea* scrollArea = nullptr;
    /// Wheel movement not yet turned into a step (touch pads send small deltas).
    int wheelRest = 0;
};

/// Wires the zoom controls of a view: zoomBox (1x..8x), a "Fit" button placed after it,
/// Ctrl+wheel over the view (at the pointer), Shift+wheel (sideways) and Ctrl+plus /
/// Ctrl+minus anywhere in window (at the centre); scrollArea holds the view. The button is
/// named after the box: "ud_texture_zoom" gets "btn_texture_fit".
void ConnectZoomControls(CZoomView* view, QSpinBox* zoomBox, QScrollArea* scrollArea,
                         QWidget* window);
