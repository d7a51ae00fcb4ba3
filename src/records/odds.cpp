/*
 * Sets a session's counts beside the exact model's chances, one row per rate, and adds the model's
 * expected jackpots and balance for that number of games.
 */
#include "records/odds.h"

#include "sim/interval/interval.h"
#include "sim/model/exact_model.h"

namespace quindaro::records {

namespace {

RateRow row(Rate rate, std::uint64_t events, std::uint64_t trials, double chance) {
  // The two zeros hold the places of low and high, filled in below; 200 trials at a chance of 0.05
  // give an expected 10.
  RateRow r{rate, events, trials, chance, static_cast<double>(trials) * chance, 0, 0};
  const auto [low, high] = sim::expectedCounts(chance, trials);
  r.low = low;
  r.high = high;
  return r;
}

}  // namespace

Odds oddsOf(const SessionFigures& s) {
  // Before the first game the model is asked about one game, so the rows still get their chances
  // while the expected sums stay 0.
  const sim::ExactFigures e = sim::exactFigures(s.games > 0 ? s.games : 1);
  const auto normal = static_cast<std::size_t>(Mode::Normal);
  const auto kakuhen = static_cast<std::size_t>(Mode::Kakuhen);
  Odds odds;
  // Trials are games of one mode in the first three rows, but jackpots in the last.
  odds.rates = {
      row(Rate::NormalJackpots, s.modeJackpots[normal], s.modeGames[normal],
          e.jackpotRate[sim::kNormalMode]),
      row(Rate::KakuhenJackpots, s.modeJackpots[kakuhen], s.modeGames[kakuhen],
          e.jackpotRate[sim::kKakuhenMode]),
      row(Rate::NormalReaches, s.modeReaches[normal], s.modeGames[normal],
          e.reachRate[sim::kNormalMode]),
      row(Rate::KakuhenShare, s.kakuhenJackpots(), s.allJackpots(), e.kakuhenShare),
  };
  if (s.games > 0) {
    odds.jackpots = e.expected.jackpots;
    odds.balance = e.expected.balance;
  }
  return odds;
}

}  // namespace quindaro::records
