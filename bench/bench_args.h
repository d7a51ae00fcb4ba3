#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quindaro::bench {

// A whole positive decimal count from the command line, or nothing for anything else.
inline std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace quindaro::bench
