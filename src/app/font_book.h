#pragma once

#include <QFont>
#include <QFontMetricsF>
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

 private:
  // About a dozen: a linear search is the fastest. A deque keeps entries in place, so a
  // reference from entry() stays good while later fonts are added.
  std::deque<Entry> entries_;
};

}  // namespace quindaro
