// The tally's own arithmetic: wide integers as text, and the slump graph's grid.

#include "sim/engine/tally.h"

#include <gtest/gtest.h>

#include <vector>

namespace quindaro::sim {
namespace {

// Checks that 128-bit integers survive a round trip through decimal text, and that the slump grid
// picks round steps and sorts values into bins by rounding down.
TEST(Tally, WideIntegersSurviveTheirText) {
  const Int128 most = static_cast<Int128>(~UInt128{0} >> 1);
  // The lowest value is written -most - 1 because its magnitude, 2^127, does not fit the type.
  for (const Int128 v : {Int128{0}, Int128{-1}, Int128{1} << 100, most, -most - 1}) {
    const auto back = int128FromText(int128Text(v));
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == v) << int128Text(v);
  }
  EXPECT_EQ(int128Text(-most - 1), "-170141183460469231731687303715884105728");
  // The last two are one past each end of the range.
  for (const char* bad : {"", "-", "1x", "+1", " 1", "170141183460469231731687303715884105728",
                          "-170141183460469231731687303715884105729"}) {
    EXPECT_FALSE(int128FromText(bad)) << '"' << bad << '"';
  }
}

TEST(Tally, SlumpGridHasAboutTwoHundredRoundSteps) {
  struct Case {
    std::uint64_t games, step, checkpoints, binWidth;
  };
  // 10'007 games at step 100 give 100 full steps plus a last checkpoint at 10'007, hence 101.
  const std::vector<Case> cases{{1, 1, 1, 1},
                                {150, 1, 150, 10},
                                {10'000, 50, 200, 50},
                                {10'007, 100, 101, 50},
                                {1'000'000, 5'000, 200, 500}};
  for (const Case& c : cases) {
    const SlumpGrid g = SlumpGrid::forGames(c.games);
    EXPECT_EQ(g.step, c.step) << c.games;
    EXPECT_EQ(g.games.size(), c.checkpoints) << c.games;
    EXPECT_EQ(g.games.back(), c.games) << c.games;
    EXPECT_EQ(g.binWidth, static_cast<std::int64_t>(c.binWidth)) << c.games;
  }
  const SlumpGrid g = SlumpGrid::forGames(10'000);
  // Bins of 50 round down, so -1 to -50 share bin -1; truncation would put -1 in bin 0 beside 49.
  EXPECT_EQ(g.binOf(-1), -1);
  EXPECT_EQ(g.binOf(-50), -1);
  EXPECT_EQ(g.binOf(-51), -2);
  EXPECT_EQ(g.binOf(49), 0);
}

// Game lengths are kept densely by ms: each new length grows the table to hold it, also one
// just past the longest so far.
TEST(Tally, GameLengthsGrowToHoldEachLength) {
  Tally t;
  for (const std::int64_t ms : {3, 4, 4, 0, 9, 10}) t.addGameLength(ms);
  EXPECT_EQ(t.gameLengthHistogram(), (Histogram{{0, 1}, {3, 1}, {4, 2}, {9, 1}, {10, 1}}));
  EXPECT_EQ(t.gameLengths.size(), 11u);
}

}  // namespace
}  // namespace quindaro::sim
