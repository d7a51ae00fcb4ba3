#pragma once

// Numbers as the report writes them, the same in every locale (grouping by thousands is
// common/decimal.h's). The report's own: its text, its table of figures and its slump data.

#include <cstdint>
#include <string>

namespace quindaro::sim {

// `v` with `decimals` decimals, never "-0": 1234.5 with 2 gives "1234.50".
std::string fixedText(double v, int decimals);

// The same, grouped by thousands: "1,234,567.89".
std::string groupedText(double v, int decimals);

// "1 game", "2,000 games".
std::string counted(std::uint64_t n, const std::string& noun);

// The decimals a number is written with where it is given to at most six: 7.41 has 2.
int decimalsOf(double v);

}  // namespace quindaro::sim
