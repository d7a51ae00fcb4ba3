#pragma once

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>

#include "common/colour.h"
#include "machine/controls.h"
#include "machine/layout.h"

namespace quindaro {

// The window is laid out in twips; Qt's logical pixels are 96 to the inch, 15 twips each.
// Qt scales logical pixels to the screen (QT_SCALE_FACTOR, high-DPI screens), so working in
// logical pixels keeps every rectangle where the layout puts it on any screen.
inline constexpr double kTwipsPerPixel = layout::kTwipsPerPixel;

// The client area the window is designed for, in logical pixels.
inline QSize clientSize() {
  return {layout::kClientWidth / layout::kTwipsPerPixel,
          layout::kClientHeight / layout::kTwipsPerPixel};
}

// The rectangle in logical pixels, fractions kept: where things are drawn.
QRectF toPixels(const Rect& twips);
// Each edge rounded to the nearest pixel: where a control is said to be (accessibility).
QRect toPixelsRounded(const Rect& twips);

// The window's own back colour, seen only where the window is widened past the picture:
// a dark neutral rather than black, so the picture's edge stays visible.
inline constexpr QRgb kWindowBack = 0xFF202020;

// A caption or field text as Qt shows it.
inline QString toQString(const ShortText& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A control colour as Qt paints it; desktop colours come from the palette in use.
QColor toQColor(Colour colour, const QPalette& palette);

}  // namespace quindaro
