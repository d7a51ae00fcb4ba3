/*
 * Combines lifetime records: counts are added or subtracted, while extremes are merged by maximum
 * or minimum. The difference of two readings can be added to another total without counting the
 * same games twice.
 */
#include "records/lifetime.h"

#include <algorithm>

namespace quindaro::records {

namespace {

template <typename Pick>
std::optional<std::int64_t> better(std::optional<std::int64_t> a, std::optional<std::int64_t> b,
                                   Pick pick) {
  // An absent balance yields to the other one instead of counting as 0; two absent ones stay
  // absent.
  if (!a) return b;
  if (!b) return a;
  return pick(*a, *b);
}

}  // namespace

void Lifetime::add(const Lifetime& other) {
  sessions += other.sessions;
  games += other.games;
  for (std::size_t k = 0; k < jackpots.size(); ++k) jackpots[k] += other.jackpots[k];
  longestStreak = std::max(longestStreak, other.longestStreak);
  longestDrought = std::max(longestDrought, other.longestDrought);
  best = better(best, other.best, [](std::int64_t a, std::int64_t b) { return std::max(a, b); });
  worst = better(worst, other.worst, [](std::int64_t a, std::int64_t b) { return std::min(a, b); });
}

Lifetime Lifetime::since(const Lifetime& later, const Lifetime& earlier) {
  // Records are carried over whole, since adding the same maximum again changes nothing. The
  // counts are unsigned, so an earlier reading with larger ones would wrap around.
  Lifetime d = later;
  d.sessions -= earlier.sessions;
  d.games -= earlier.games;
  for (std::size_t k = 0; k < d.jackpots.size(); ++k) d.jackpots[k] -= earlier.jackpots[k];
  return d;
}

Lifetime lifetimeOf(const SessionFigures& s) {
  Lifetime l;
  l.sessions = s.games > 0 ? 1 : 0;
  l.games = s.games;
  l.jackpots = s.jackpots;
  l.longestStreak = s.longestStreak;
  l.longestDrought = s.longestDrought;
  l.best = s.best;
  l.worst = s.worst;
  return l;
}

}  // namespace quindaro::records
