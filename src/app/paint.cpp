/*
 * Converts layout rectangles and control colours into the forms Qt paints with.
 */
#include "app/paint.h"

#include <cmath>

namespace quindaro {

QRectF toPixels(const Rect& twips) {
  return {twips.left / kTwipsPerPixel, twips.top / kTwipsPerPixel, twips.width / kTwipsPerPixel,
          twips.height / kTwipsPerPixel};
}

QRect toPixelsRounded(const Rect& twips) {
  const auto px = [](int t) { return static_cast<int>(std::lround(t / kTwipsPerPixel)); };
  const int left = px(twips.left);
  const int top = px(twips.top);
  // The size comes from the rounded edges, so controls that touch in twips still touch: left 22,
  // width 22 gives edges 1 and 3, width 2.
  return {left, top, px(twips.right()) - left, px(twips.bottom()) - top};
}

QColor toQColor(Colour colour, const QPalette& palette) {
  // Tested first because ButtonFace also carries the desktop bit.
  if (colour == colours::ButtonFace) return palette.color(QPalette::Button);
  if (colour.isDesktop()) return palette.color(QPalette::Window);
  return QColor(colour.red(), colour.green(), colour.blue());
}

}  // namespace quindaro
