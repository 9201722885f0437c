#pragma once

#include "CZoomView.h"

/// A picture control backed by a 32-bit bitmap of its own size at 1x (and zoomed views of
/// it): the window draws into GetBitmap() and calls update(); mouse presses are reported
/// in bitmap pixels.
class CPictureView : public CZoomView {
    Q_OBJECT

public:
    explicit CPictureView(QWidget* parent = nullptr);

    /// Sizes the bitmap to width x height, white; the control follows at the current zoom.
    void SetBitmapSize(int width, int height) { ResetBitmap(width, height); }

signals:
    /// position is the bitmap pixel under the pointer, mapped through ToBitmap.
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
