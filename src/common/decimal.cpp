/*
 * Converts between 64-bit numbers and decimal text under two policies: leadingNumber takes any
 * text and falls back on 0 or the nearest limit, while wholeNumber, and parseSeed through it,
 * refuses a text that is not digits throughout or is out of range. groupedDigits works on text
 * rather than values, so groupedCount only has to format first.
 */
#include "common/decimal.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quindaro {

std::string decimalText(std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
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
      // Tested before multiplying, since signed overflow is undefined: at 922337203685477580 a 7
      // still fits, while an 8 lowers the bound to 922337203685477579 and the maximum is returned.
      if (value > (Limits::max() - digit) / 10) return Limits::max();
      value = value * 10 + digit;
    }
  }
  return value;
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    // Overflow needs both operands to have the same sign, so the sign of b tells which limit was
    // passed.
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

std::string groupedDigits(std::string_view decimal) {
  const std::size_t start = !decimal.empty() && decimal[0] == '-' ? 1 : 0;
  const std::size_t point = std::min(decimal.find('.'), decimal.size());
  std::string out(decimal.substr(0, start));
  for (std::size_t i = start; i < point; ++i) {
    // Counts the digits left before the point: "1234567" gets commas before indexes 1 and 4. The
    // test against start keeps "-123" from becoming "-,123".
    if (i > start && (point - i) % 3 == 0) out += ',';
    out += decimal[i];
  }
  out += decimal.substr(point);
  return out;
}

std::string groupedCount(std::uint64_t n) { return groupedDigits(std::to_string(n)); }

std::optional<std::uint64_t> wholeNumber(std::string_view text) {
  // from_chars reads no sign into an unsigned value, but it would stop at the first
  // character that is not a digit: the whole text must have been read.
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::uint64_t> parseSeed(std::string_view text) { return wholeNumber(text); }

std::string seedRange() {
  return "a whole number from " + std::to_string(kLeastSeed) + " to " + std::to_string(kMostSeed);
}

}  // namespace quindaro
