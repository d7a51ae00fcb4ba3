#pragma once

#include <cstdint>
#include <vector>

#include "records/session.h"

namespace quindaro::records {

// A rate of the session beside what the machine's exact model says of it.
enum class Rate : std::uint8_t {
  NormalJackpots,   // jackpots in games begun in normal mode
  KakuhenJackpots,  // jackpots in games begun in kakuhen mode
  NormalReaches,    // reaches in games begun in normal mode
  KakuhenShare,     // kakuhen jackpots and promotions among the jackpots
};

// `events` of `trials`, each an independent trial of the exact `chance`: `expected` is
// trials x chance, and a correct machine shows from `low` to `high` events in that many trials
// at least about 95 times in 100 (the counts whose 95 % interval, as the simulator's report
// makes it for k of n trials, holds the exact chance).
struct RateRow {
  Rate rate = Rate::NormalJackpots;
  std::uint64_t events = 0;
  std::uint64_t trials = 0;
  double chance = 0;
  double expected = 0;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The session beside the exact model for its number of games.
struct Odds {
  std::vector<RateRow> rates;  // in Rate's order
  // Expected over a session of this many games from Start (the model's sums): jackpots of
  // every kind, and the eco balance. Both 0 before the first game.
  double jackpots = 0;
  double balance = 0;
};

// A few milliseconds (the model's figures for the session's games): once a game, not a paint.
Odds oddsOf(const SessionFigures& session);

}  // namespace quindaro::records
