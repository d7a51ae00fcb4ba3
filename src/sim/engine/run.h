#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/engine/tally.h"
#include "sim/engine/tick_path.h"

namespace quindaro::sim {

// The largest run this program plays or reads: far beyond any real run, and small enough that
// no count of a run's games overflows (their play time in ms together stays below 2^63).
inline constexpr std::uint64_t kMostGames = 1'000'000'000'000;  // per session
inline constexpr std::uint64_t kMostSessions = 1'000'000'000;
inline constexpr std::uint64_t kMostGamesInAll = 100'000'000'000'000;

// What makes two sets of counts parts of one run: the same program, seed and session shape.
struct RunIdentity {
  std::string version;
  std::uint64_t seed = 0;
  std::uint64_t gamesPerSession = 0;
  std::uint64_t sessions = 0;

  bool operator==(const RunIdentity&) const = default;
};

// Sessions first to last, both included (indices from 0).
struct SessionSpan {
  std::uint64_t first = 0;
  std::uint64_t last = 0;

  std::uint64_t count() const { return last - first + 1; }
  bool operator==(const SessionSpan&) const = default;
};

// Sorted, with neighbours and overlaps joined.
std::vector<SessionSpan> normalised(std::vector<SessionSpan> spans);
std::uint64_t sessionCount(const std::vector<SessionSpan>& spans);

// Which sessions the counts cover. A run is given a part of the sessions (all of them, or
// one shard's); an interrupted one completes only some and may leave sessions cut short,
// whose finished games are counted while their final balances are not.
struct Coverage {
  std::vector<SessionSpan> assigned;
  std::vector<SessionSpan> complete;
  std::map<std::uint64_t, std::uint64_t> cut;  // session index to the games it finished

  bool partial() const { return complete != assigned; }
  // The sessions of a run of `sessions` that these counts lack: never given to them, or not
  // played to their end.
  std::vector<SessionSpan> missing(std::uint64_t sessions) const;
  bool operator==(const Coverage&) const = default;
};

// The counts of a run or of merged shards, with what they are counts of.
struct Results {
  RunIdentity run;
  Coverage coverage;
  Tally tally;
};

// The shard K of N (K from 1): the sessions it plays, in one contiguous span. Every session
// belongs to exactly one shard; a shard may be empty when there are fewer sessions than shards.
std::vector<SessionSpan> shardSessions(std::uint64_t sessions, std::uint64_t k, std::uint64_t n);

// Plays the sessions given on `jobs` threads. Threads take sessions in index order from a
// shared counter and each adds into its own tally; as every part of a tally is an integer sum,
// a maximum or a union by session, the result is the same whatever the number of threads.
// When `stop` turns true every thread ends its session at the next game start, and the
// results say which sessions were finished. `finished` counts games done, for progress.
// `path` changes the speed, never the counts.
Results playSessions(const RunIdentity& run, const std::vector<SessionSpan>& assigned,
                     unsigned jobs, const std::atomic<bool>& stop,
                     std::atomic<std::uint64_t>& finished,
                     TickPath path = TickPath::ComputedWhenObserved);

// Adds the counts of disjoint parts of one run. Throws MergeError when they are not, or when
// their counts together overflow or break an invariant; `into` is then left as it was.
struct MergeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void mergeInto(Results& into, const Results& part);

// The first of the invariants that the counts of any run obey which these break (a sentence
// saying which), or nothing when they all hold. Games are complete sessions times the games
// per session plus the games of those cut short; each count lies within the one it is part
// of; every histogram counts as many as the counter it details; and so on.
std::optional<std::string> inconsistency(const Results& results);

}  // namespace quindaro::sim
