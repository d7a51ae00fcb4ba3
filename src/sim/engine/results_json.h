#pragma once

// The simulator's one file type: the exact counts of a run (or of a shard, or of merged
// shards) with what they are counts of, and the report derived from them. Every --json output
// is one, so any of them can be merged with others of the same run.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sim/engine/run.h"

namespace quindaro::sim {

// A file that is not a results document this program can read.
struct ResultsFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest results file read: some hundred times the largest a real run writes (a few
// MiB for a million sessions with a hundred thousand distinct final balances).
inline constexpr std::size_t kMostResultsBytes = std::size_t{256} << 20;

// The document as text: keys in a fixed order, integers exact (128-bit sums as decimal
// strings), the same bytes for the same counts.
std::string resultsDocument(const Results& results, const nlohmann::ordered_json& report);

// What reading one document may keep, whatever its shape; with them, reading a file of up to
// kMostResultsBytes stays within 1 GiB (its text, at most 512 MiB of entries at 64 bytes or
// less each, and 80 MB of game lengths).
struct ReadLimits {
  // A results file nests 6 levels deep; one much deeper is not one.
  std::size_t deepest = 64;
  // Histogram keys and session spans, in all. The largest run this program plays lists a few
  // million at most: its final balances spread over some hundred eco points times the square
  // root of a session's games, and each of its checkpoints keeps a few thousand bins.
  std::uint64_t mostEntries = 8'000'000;
};

// The counts of a document, checked for shape and consistency; the report in it is ignored,
// since a merge derives its own.
Results parseResultsDocument(std::string_view text, const ReadLimits& limits = {});

}  // namespace quindaro::sim
