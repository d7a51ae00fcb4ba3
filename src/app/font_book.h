#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRect>
#include <QString>
#include <deque>

#include "machine/controls.h"

namespace quindaro {

// The window's fonts: each designed face mapped onto an installed Japanese face of the same
// style, sized in logical pixels (1 pt is 4/3 px at 96 dots per inch, so every size the
// layout uses is a whole number of pixels and glyphs stay on the font engine's grid).
QFont toQFont(const Font& font);

// The few distinct fonts of the window, each made once with its metrics.
class FontBook {
 public:
  struct Entry {
    Font font;
    QFont qfont;
    QFontMetricsF metrics;
  };

  const Entry& entry(const Font& font);

  // The device pixels that drawing `text` in this font covers at this device pixel ratio, as
  // the window paints it (antialiased, the baseline origin on a device pixel), relative to
  // that origin's device pixel; empty when it covers none. Found by painting the text once
  // and kept: the font engine's hinting, a slant or weight it makes up for a face that has
  // none, and subpixel rendering all show in the pixels, whatever the outlines say.
  QRect ink(const Font& font, const QString& text, qreal devicePixelRatio);

 private:
  std::size_t indexOf(const Font& font);

  struct Inks {
    qreal devicePixelRatio = 0;
    QHash<QString, QRect> byText;
  };

  // About a dozen: a linear search is the fastest. A deque keeps entries in place, so a
  // reference from entry() stays good while later fonts are added.
  std::deque<Entry> entries_;
  std::deque<Inks> inks_;  // beside each entry
};

}  // namespace quindaro
