#pragma once

#include "gfx/SFrame.h"

#include <QColor>
#include <QString>
#include <Qt>

#include <cstdint>

/// Pages, sizes and small conversions the units of the object editor share.
namespace EditUnitHelpers {

enum EPage : int { PAGE_ORIGIN = 0, PAGE_FRAMES = 1, PAGE_INTERFACE = 2 };

inline constexpr int kGridStep = 16;
inline constexpr int kViewSize = 256;
/// No image is larger than a texture.
inline constexpr int kMaxImageSize = 256;
inline constexpr QRgb kSilver = 0xC0C0C0;
inline constexpr QRgb kFuchsia = 0xFF00FF;
/// The hatched box beside the origin marker: 33 x 17 pixels, the origin its top-left pixel.
inline constexpr int kBoxWidth = 33;
inline constexpr int kBoxHeight = 17;

inline constexpr GfxBrin::SFrame kStopFrame{GfxBrin::FRAME_STOP, 0, 0xFFFFFFFF, 0xFF000000};
inline constexpr GfxBrin::SFrame kBreakFrame{GfxBrin::FRAME_BREAK, 0, 0xFFFFFFFF, 0xFF000000};

/// Origins come from library files and may hold any value: their arithmetic wraps instead of
/// overflowing.
inline int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

/// Where the image is drawn so that its origin lands on a crossing of the 16-pixel grid.
inline int32_t DrawingOffset(int32_t origin) {
    return (kGridStep - origin % kGridStep) % kGridStep;
}

/// Screen colours keep red in the low byte; entries keep 0x00RRGGBB.
inline uint32_t SwapRedBlue(uint32_t color) {
    return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF);
}

inline QColor ToQColor(uint32_t screenColor) {
    return QColor(static_cast<int>(screenColor & 0xFF), static_cast<int>(screenColor >> 8 & 0xFF),
                  static_cast<int>(screenColor >> 16 & 0xFF));
}

inline uint32_t ToScreenColor(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

inline QString LineText(int position, const GfxBrin::SFrame& frame) {
    QString entry;
    switch (frame.image) {
    case GfxBrin::FRAME_BREAK:
        entry = QStringLiteral("[ Break ]");
        break;
    case GfxBrin::FRAME_JUMP:
        entry = QStringLiteral("[ Jump : %1 ]").arg(frame.delay);
        break;
    case GfxBrin::FRAME_STOP:
        entry = QStringLiteral("[ !Stop! ]");
        break;
    default:
        entry = QStringLiteral("[ %1 : %2 ]").arg(frame.image).arg(frame.delay);
        break;
    }
    return QStringLiteral("%1-  ").arg(position) + entry;
}

/// The number a key adds to the frame list: digits 0-9 (10-19 with SHIFT), letters 10-35.
inline int KeyNumber(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return key - Qt::Key_0 + (shift ? 10 : 0);
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return key - Qt::Key_A + 10;
    }
    if (shift) {
        // With SHIFT held the digit row reports its symbols; these are the US layout's.
        static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
        const int digit = key < 0x80 ? shiftedDigits.indexOf(QChar(key)) : -1;
        if (digit >= 0) {
            return digit + 10;
        }
    }
    return -1;
}

} // namespace EditUnitHelpers
