#pragma once

#include <QImage>
#include <QWidget>

/// A picture control backed by a 32-bit bitmap of its own size: the window draws into
/// GetBitmap() and calls update(); mouse presses are reported in bitmap pixels.
class CPictureView : public QWidget {
    Q_OBJECT

public:
    explicit CPictureView(QWidget* parent = nullptr);

    /// Sizes the bitmap (and the control) to width x height, white.
    void SetBitmapSize(int width, int height);
    QImage& GetBitmap() { return bitmap; }
    const QImage& GetBitmap() const { return bitmap; }

signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage bitmap;
};
