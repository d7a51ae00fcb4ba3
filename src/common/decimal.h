#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quindaro {

// Numbers kept in captions and text fields: the shortest decimal text, no grouping, a
// leading minus sign for negatives ("0", "-11", "350").
std::string decimalText(std::int64_t value);

// The leading decimal number of a text: an optional sign, then digits. A text that does not
// start with one reads as 0; a number beyond 64 bits reads as the nearest 64-bit value.
std::int64_t leadingNumber(std::string_view text);

// a + b without overflow: a sum beyond 64 bits stays at the nearest 64-bit value.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b);

// ---- Numbers for people to read and type, the same in every locale

// A decimal text with its whole part grouped by thousands: "1234567.891" gives
// "1,234,567.891", "-1234" gives "-1,234". A leading minus sign stays in front; what follows
// the point is left as it is.
std::string groupedDigits(std::string_view decimal);

// A count grouped by thousands: 1234567 gives "1,234,567".
std::string groupedCount(std::uint64_t n);

// A whole number as typed: decimal digits only, within 64 bits. A sign, a space, a separator,
// hex, an exponent or a point is no whole number, and neither is an empty text.
std::optional<std::uint64_t> wholeNumber(std::string_view text);

// The seeds every front end takes, so that one seed names the same games everywhere: every
// 64-bit whole number.
inline constexpr std::uint64_t kLeastSeed = 0;
inline constexpr std::uint64_t kMostSeed = std::numeric_limits<std::uint64_t>::max();

// A seed as typed (any whole number, since every 64-bit one is a seed), or nothing.
std::optional<std::uint64_t> parseSeed(std::string_view text);

// What a seed must be, as a message says it: "a whole number from 0 to 18446744073709551615".
std::string seedRange();

}  // namespace quindaro
