#pragma once

#include <QImage>

namespace Forms {

/// Side of one checkerboard square, in bitmap pixels (it grows with the zoom).
constexpr int kCheckerSquare = 4;
constexpr QRgb kCheckerLight = 0xFFEEEEEE;
constexpr QRgb kCheckerDark = 0xFFBBBBBB;

/// The checkerboard's colour at (x, y) of the bitmap it is drawn on; the square at (0, 0)
/// is light.
QRgb CheckerColour(int x, int y);

/// Copies picture (Format_RGB32) into target with its top-left pixel at (left, top),
/// clipped to target. Where alpha (Format_Alpha8 of the picture's size) is below 255 the
/// pixel is blended over the checkerboard, so transparent parts show the board; without an
/// alpha mask the picture is copied opaque.
void DrawOverCheckerboard(QImage& target, int left, int top, const QImage& picture,
                          const QImage* alpha);

} // namespace Forms
