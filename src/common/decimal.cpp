/*
 * Converts between 64-bit numbers and caption text, clamping at the limits instead of overflowing.
 */
#include "common/decimal.h"

#include <charconv>
#include <limits>

namespace quindaro {

std::string decimalText(std::int64_t value) {
  // The longest value takes 20 characters, a sign and 19 digits, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::int64_t leadingNumber(std::string_view text) {
  using Limits = std::numeric_limits<std::int64_t>;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate towards the sign so that the most negative value is reachable.
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (negative) {
      if (value < (Limits::min() + digit) / 10) return Limits::min();
      value = value * 10 - digit;
    } else {
      // Checked before multiplying: at 922337203685477580 a next digit 7 still fits, while 8
      // lowers the bound to 922337203685477579 and returns the maximum.
      if (value > (Limits::max() - digit) / 10) return Limits::max();
      value = value * 10 + digit;
    }
  }
  return value;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Only operands of the same sign can overflow, so b's sign tells which limit was passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

}  // namespace quindaro
