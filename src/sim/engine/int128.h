#pragma once

// 128-bit integers, for the sums of products of batch sums that outgrow 64 bits over long
// runs, and their decimal text in the results file.

#include <optional>
#include <string>
#include <string_view>

namespace quindaro::sim {

// GCC's 128-bit integers are an extension; __extension__ keeps -Wpedantic quiet about using
// them on purpose.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

// A 128-bit integer as decimal text, and back (nothing for text that is not one).
std::string int128Text(Int128 value);
std::optional<Int128> int128FromText(std::string_view text);

}  // namespace quindaro::sim
