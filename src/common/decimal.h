#pragma once

#include <cstdint>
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

}  // namespace quindaro
