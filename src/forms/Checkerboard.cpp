/*
 * Computes a two-colour board from bitmap coordinates and composes a picture with its opacity mask
 * over it.
 */
#include "Checkerboard.h"

#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace Forms {

namespace {

/// Coordinates may lie left of or above the bitmap: the board continues there.
int Square(int coordinate) {
    // Rounds down on both sides of zero: -1 gives -((1 + 3) / 4) = -1. Plain division would give 0
    // and widen the square at the origin.
    return coordinate >= 0 ? coordinate / kCheckerSquare
                           : -((-coordinate + kCheckerSquare - 1) / kCheckerSquare);
}

// Adding 127 rounds to the nearest value: 255 over 187 at alpha 128 gives 56516 / 255 = 221.
int Blend(int over, int under, int alpha) {
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

} // namespace

QRgb CheckerColour(int x, int y) {
    // An odd negative sum leaves remainder -1, which still counts as dark.
    return (Square(x) + Square(y)) % 2 == 0 ? kCheckerLight : kCheckerDark;
}

void DrawOverCheckerboard(QImage& target, int left, int top, const QImage& picture,
                          const QImage* alpha) {
    // A mask of another size or format is ignored, since the loop reads one opacity byte per
    // picture pixel.
    if (alpha == nullptr || alpha->size() != picture.size() ||
        alpha->format() != QImage::Format_Alpha8) {
        QPainter painter(&target);
        painter.drawImage(left, top, picture);
        return;
    }
    // The clipped rectangle in picture coordinates; 64-bit sums, as the position comes from
    // an origin that may hold any value.
    const int x0 = static_cast<int>(std::clamp<int64_t>(-int64_t{left}, 0, picture.width()));
    const int y0 = static_cast<int>(std::clamp<int64_t>(-int64_t{top}, 0, picture.height()));
    // With left -10, a picture 64 wide and a target 40 wide, x runs from 10 up to 50.
    const int x1 =
        static_cast<int>(std::clamp<int64_t>(int64_t{target.width()} - left, 0, picture.width()));
    const int y1 =
        static_cast<int>(std::clamp<int64_t>(int64_t{target.height()} - top, 0, picture.height()));
    for (int y = y0; y < y1; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const uchar* opacity = alpha->constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(top + y));
        for (int x = x0; x < x1; ++x) {
            const int a = opacity[x];
            if (a == 255) {
                row[left + x] = source[x];
                continue;
            }
            // Taken at target coordinates, so the board stays aligned between pictures drawn at
            // different places.
            const QRgb under = CheckerColour(left + x, top + y);
            row[left + x] = qRgb(Blend(qRed(source[x]), qRed(under), a),
                                 Blend(qGreen(source[x]), qGreen(under), a),
                                 Blend(qBlue(source[x]), qBlue(under), a));
        }
    }
}

} // namespace Forms
