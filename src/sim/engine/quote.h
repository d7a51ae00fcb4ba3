#pragma once

// Text from a file, made fit for a one-line message: whatever a file holds, a message shows
// a short, printable excerpt of it.

#include <cstddef>
#include <string>
#include <string_view>

namespace quindaro::sim {

// How many characters of a file's text a message shows at most.
inline constexpr std::size_t kQuotedMost = 60;

// The text with control characters, backslashes and quotes escaped (\n, \t, \x1b, \", \\),
// bytes that are not UTF-8 as \xNN, and cut after `most` characters with "..." after it.
std::string escaped(std::string_view text, std::size_t most = kQuotedMost);
// The same between double quotes.
std::string inQuotes(std::string_view text, std::size_t most = kQuotedMost);

}  // namespace quindaro::sim
