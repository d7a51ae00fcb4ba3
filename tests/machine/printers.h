/*
 * GoogleTest finds these overloads by argument-dependent lookup, so each must stay in its type's
 * namespace.
 */
#pragma once

#include <iomanip>
#include <ostream>

#include "machine/controls.h"

// Readable failure messages for the control values.
namespace quindaro {

// A value of 0xFF prints as #0000FF; std::dec keeps later numbers out of hex.
inline void PrintTo(Colour c, std::ostream* os) {
  *os << "#" << std::hex << std::setw(6) << std::setfill('0') << std::uppercase << c.value
      << std::dec;
}

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}

inline void PrintTo(Align a, std::ostream* os) { *os << alignName(a); }

// The size prints unscaled, in hundredths of a point.
inline void PrintTo(const Font& f, std::ostream* os) {
  *os << faceName(f.face) << " " << f.centiPoints << (f.bold ? " bold" : "")
      << (f.italic ? " italic" : "");
}

}  // namespace quindaro
