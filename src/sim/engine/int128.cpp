/*
 * Writes and reads 128-bit integers as decimal text. Both directions work on an unsigned magnitude
 * and handle the sign apart, so the most negative value survives the round trip.
 */
#include "sim/engine/int128.h"

namespace quindaro::sim {

std::string int128Text(Int128 value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  // Digits from the unsigned magnitude, so the most negative value is written too.
  UInt128 magnitude = negative ? UInt128{0} - static_cast<UInt128>(value) : value;
  std::string digits;
  while (magnitude != 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

std::optional<Int128> int128FromText(std::string_view text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i == text.size() || text.size() - i > 39) return std::nullopt;
  constexpr UInt128 kMax = ~UInt128{0} >> 1;  // the largest Int128
  UInt128 magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const auto digit = static_cast<UInt128>(text[i] - '0');
    // This asks whether magnitude * 10 + digit would pass 2^127, rearranged so that nothing
    // overflows. 2^127 itself gets through, as the size of the most negative value; without a
    // minus sign it is refused after the loop.
    if (magnitude > (kMax + 1 - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (!negative && magnitude > kMax) return std::nullopt;
  if (negative) return static_cast<Int128>(UInt128{0} - magnitude);
  return static_cast<Int128>(magnitude);
}

}  // namespace quindaro::sim
