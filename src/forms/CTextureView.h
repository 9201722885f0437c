#pragma once

#include <QImage>
#include <QWidget>

/// The 256 x 256 texture view: a 32-bit bitmap drawn at its true size, one bitmap pixel per
/// screen pixel. Whoever draws writes into GetBitmap and calls update; mouse presses are
/// reported in bitmap pixels.
class CTextureView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSize = 256;

    explicit CTextureView(QWidget* parent = nullptr);

    /// The picture, Format_RGB32 (words 0xFFRRGGBB).
    QImage& GetBitmap() { return bitmap; }
    const QImage& GetBitmap() const { return bitmap; }

    QSize sizeHint() const override { return {kSize, kSize}; }

signals:
    void MouseDown(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage bitmap;
};
