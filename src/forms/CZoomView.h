#pragma once

#include <QImage>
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

    QSize sizeHint() const override { return bitmap.size() * zoom; }

public slots:
    /// Clamps factor to 1..8; the control takes the bitmap's size times the factor.
    void SetZoom(int factor);
    void ZoomIn() { SetZoom(zoom + 1); }
    void ZoomOut() { SetZoom(zoom - 1); }

signals:
    void ZoomChanged(int factor, int previous);

protected:
    /// Replaces the bitmap by a white one of width x height.
    void ResetBitmap(int width, int height);

    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage bitmap;
    int zoom = kMinZoom;
    bool wheelZoom = false;
    /// Wheel movement not yet turned into a step (touch pads send small deltas).
    int wheelRest = 0;
};

/// Wires the zoom controls of a view: zoomBox (1x..8x), Ctrl+wheel over the view and
/// Ctrl+plus / Ctrl+minus anywhere in window; scrollArea, which holds the view, keeps the
/// bitmap point at its centre in place while the factor changes.
void ConnectZoomControls(CZoomView* view, QSpinBox* zoomBox, QScrollArea* scrollArea,
                         QWidget* window);
