/*
 * Writes numbers as text through std::to_chars, which no locale affects, and groups thousands with
 * the helpers of common/decimal.h.
 */
#include "sim/report/format.h"

#include <charconv>
#include <cmath>

#include "common/decimal.h"

namespace quindaro::sim {

std::string fixedText(double v, int decimals) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string text(buffer, r.ptr);
  // -0.004 at 2 decimals comes out as "-0.00"; with no digit but zeros left, the sign is dropped.
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

std::string groupedText(double v, int decimals) { return groupedDigits(fixedText(v, decimals)); }

std::string counted(std::uint64_t n, const std::string& noun) {
  return groupedCount(n) + " " + noun + (n == 1 ? "" : "s");
}

int decimalsOf(double v) {
  for (int d = 0; d < 6; ++d) {
    const double scaled = v * std::pow(10.0, d);
    // The tolerance absorbs binary error: 7.41 * 100 need not be exactly 741.
    if (std::fabs(scaled - std::round(scaled)) < 1e-6) return d;
  }
  return 6;
}

}  // namespace quindaro::sim
