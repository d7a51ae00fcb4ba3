#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/engine/tally.h"
#include "sim/engine/tick_path.h"

namespace quindaro::sim {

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

// Adds the counts of disjoint parts of one run. Throws MergeError when they are not.
struct MergeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void mergeInto(Results& into, const Results& part);

}  // namespace quindaro::sim
