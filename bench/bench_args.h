#pragma once

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

namespace quindaro::bench {

// A whole positive decimal count from the command line, or nothing for anything else.
inline std::optional<std::uint64_t> parseCount(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

// The optional positional counts of a benchmark's command line, into `counts` (which holds
// their defaults); false, with a usage line on standard error, for too many or a bad one.
inline bool parseCounts(int argc, char** argv, std::span<std::uint64_t> counts, const char* usage) {
  bool ok = static_cast<std::size_t>(argc - 1) <= counts.size();
  for (int i = 1; ok && i < argc; ++i) {
    const auto parsed = parseCount(argv[i]);
    ok = parsed.has_value();
    if (ok) counts[static_cast<std::size_t>(i - 1)] = *parsed;
  }
  if (!ok) std::fprintf(stderr, "usage: %s %s (whole numbers of at least 1)\n", argv[0], usage);
  return ok;
}

}  // namespace quindaro::bench
