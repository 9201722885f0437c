#pragma once

#include "CZoomView.h"

/// The 256 x 256 texture view: a 32-bit bitmap, one bitmap pixel per texel, shown at 1x to
/// 8x. Whoever draws writes into GetBitmap and calls update; mouse presses are reported in
/// texels.
class CTextureView : public CZoomView {
    Q_OBJECT

public:
    static constexpr int kSize = 256;

    explicit CTextureView(QWidget* parent = nullptr);

    /// The texel under a position of this widget (the view's own pixels at 1x). Positions
    /// outside the view give texels outside 0..255.
    QPoint TexelAt(QPoint widgetPosition) const { return ToBitmap(widgetPosition); }

signals:
    /// A mouse button went down over texel (x, y), already mapped through TexelAt.
    void MouseDown(Qt::MouseButton button, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
