// The machine's odds, measured over many virtual games on seeded draws.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "board/board.h"
#include "game/game.h"
#include "support/play_check.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

// Counts of one seeded play, taken at the game start that ends it, so that every counted
// game has been played to its end.
struct Counts {
  std::array<std::uint64_t, 2> games{};    // by the mode at the game's start: [kakuhen]
  std::array<std::uint64_t, 2> reaches{};  // by the mode of the game
  std::array<std::uint64_t, 2> hits{};
  std::uint64_t hitLotteries = 0;
  std::uint64_t lamps = 0;  // hit lotteries that set the lamp going
  std::array<std::int64_t, 24> board{};
};

class OddsCounter final : public TickSink {
 public:
  OddsCounter(Game& game, std::uint64_t games) : game_(game), target_(games) {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    if (done_) {
      Dispatch(m, id);
      return;
    }
    if (id == TimerId::Timer8) {
      if (total() == target_) {
        for (int s = 0; s < 24; ++s) counts_.board[s] = BoardValue(m, s);
        done_ = true;
        Dispatch(m, id);
        return;
      }
      lastStart_ = m.timers.now();
      mode_ = m.kakuhen() ? 1 : 0;
      ++counts_.games[mode_];
    }
    Dispatch(m, id);
    switch (id) {
      case TimerId::Timer5:
        if (m.timers.enabled(TimerId::Timer7)) ++counts_.reaches[mode_];
        break;
      case TimerId::Timer7:
        if (m.timers.enabled(TimerId::Hit)) ++counts_.hits[mode_];
        break;
      case TimerId::Hit:
        ++counts_.hitLotteries;
        if (m.timers.enabled(TimerId::Pre1)) ++counts_.lamps;
        break;
      default:
        break;
    }
  }

  // Plays to the target, or fails the test as soon as no game has started for longer than
  // the longest game can take.
  void play() {
    Machine& m = game_.machine();
    game_.clickStart();
    while (!done_) {
      m.timers.runUntil(m.timers.now() + testing::PlayCheck::kLongestGame, *this);
      if (m.timers.now() - lastStart_ > testing::PlayCheck::kLongestGame) {
        ADD_FAILURE() << "play stalled after " << total() << " games";
        return;
      }
    }
  }
  const Counts& counts() const { return counts_; }

 private:
  std::uint64_t total() const { return counts_.games[0] + counts_.games[1]; }

  Game& game_;
  std::uint64_t target_;
  Counts counts_;
  Millis lastStart_ = 0;
  int mode_ = 0;
  bool done_ = false;
};

// k successes in n trials agree with probability p: within 4.5 standard deviations of the
// binomial mean, so a seeded run sits well inside the bound and a wrong rate falls outside.
::testing::AssertionResult Binomial(std::uint64_t k, std::uint64_t n, double p) {
  const double mean = static_cast<double>(n) * p;
  const double sigma = std::sqrt(static_cast<double>(n) * p * (1 - p));
  const double z = (static_cast<double>(k) - mean) / sigma;
  if (n > 0 && std::abs(z) <= 4.5) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << k << " of " << n << " (expected " << mean << " ± "
                                       << 4.5 * sigma << ", " << z << " sigma)";
}

// One seeded play, measured once: the suite runs each test in a process of its own, so the
// rates share one test rather than one play per test.
TEST(Odds, SeededPlayShowsTheMachinesRates) {
#if defined(__SANITIZE_ADDRESS__)
  // A seeded play's rates are the same in every build, and under the sanitizers this play
  // takes minutes; the long run takes the handlers through the same paths there.
  GTEST_SKIP() << "rates are measured in the plain build";
#endif
  constexpr std::uint64_t kGames = 160'000;
  SeededDrawer draws(20240601);
  Game game(draws);
  OddsCounter counter(game, kGames);
  counter.play();
  const Counts& c = counter.counts();
  const auto slot = [&c](int s) { return static_cast<std::uint64_t>(c.board[s]); };

  ASSERT_EQ(c.games[0] + c.games[1], kGames);
  EXPECT_EQ(slot(slot::kGames), kGames);
  // Kakuhen mode holds some 12 games in 100: enough for its own rates.
  EXPECT_GT(c.games[1], kGames / 20);

  EXPECT_TRUE(Binomial(c.reaches[0], c.games[0], 12.0 / 77)) << "reaches, normal mode";
  EXPECT_TRUE(Binomial(c.reaches[1], c.games[1], 8.0 / 21)) << "reaches, kakuhen mode";
  EXPECT_TRUE(Binomial(c.hits[0], c.games[0], 4.0 / 231)) << "jackpots per game, normal mode";
  EXPECT_TRUE(Binomial(c.hits[1], c.games[1], 8.0 / 63)) << "jackpots per game, kakuhen mode";
  EXPECT_TRUE(Binomial(c.hits[0], c.reaches[0], 1.0 / 9)) << "hits of reaches, normal mode";
  EXPECT_TRUE(Binomial(c.hits[1], c.reaches[1], 1.0 / 3)) << "hits of reaches, kakuhen mode";

  const std::uint64_t jackpots = slot(slot::kKakuhenJackpots) + slot(slot::kNormalJackpots);
  EXPECT_EQ(jackpots, c.hits[0] + c.hits[1]);
  EXPECT_TRUE(Binomial(slot(slot::kKakuhenJackpots), jackpots, 17.0 / 35)) << "kakuhen share";
  // 9/14 normal symbols times 1/5 promoted.
  EXPECT_TRUE(Binomial(slot(slot::kRelottery), jackpots, 9.0 / 70)) << "re-lottery share";

  const std::uint64_t hits = slot(14) + slot(16) + slot(18);
  const std::uint64_t misses = slot(15) + slot(17) + slot(19);
  EXPECT_EQ(hits, jackpots);
  EXPECT_EQ(hits + misses, c.reaches[0] + c.reaches[1]);
  EXPECT_TRUE(Binomial(slot(slot::kNormalHit), hits, 3.0 / 20)) << "normal reach hits";
  EXPECT_TRUE(Binomial(slot(slot::kSuperHit), hits, 6.0 / 20)) << "super reach hits";
  EXPECT_TRUE(Binomial(slot(slot::kGroupHit), hits, 11.0 / 20)) << "group super reach hits";
  EXPECT_TRUE(Binomial(slot(slot::kNormalMiss), misses, 13.0 / 20)) << "normal reach misses";
  EXPECT_TRUE(Binomial(slot(slot::kSuperMiss), misses, 5.0 / 20)) << "super reach misses";
  EXPECT_TRUE(Binomial(slot(slot::kGroupMiss), misses, 2.0 / 20)) << "group super misses";

  EXPECT_EQ(c.hitLotteries, hits);
  EXPECT_TRUE(Binomial(c.lamps, c.hitLotteries, 4.0 / 15)) << "lamps lit at hits";
}

}  // namespace
}  // namespace quindaro
