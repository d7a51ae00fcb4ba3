#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

#include "common/decimal.h"

namespace quindaro::bench {

// A whole positive decimal count from the command line, or nothing for anything else.
inline std::optional<std::uint64_t> parseCount(std::string_view text) {
  const auto value = wholeNumber(text);
  if (!value || *value == 0) return std::nullopt;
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
