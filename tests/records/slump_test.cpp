// The session's slump graph as the simulator's graph data.

#include "records/slump.h"

#include <gtest/gtest.h>

namespace quindaro::records {
namespace {

// Feeds slumpOf made-up games of several lengths, around and well past kMostSlumpPoints, and
// checks that each band carries the balance of its own game.
std::vector<GameEntry> gamesOf(std::size_t n) {
  std::vector<GameEntry> games(n);
  for (std::size_t i = 0; i < n; ++i) {
    games[i].game = i + 1;
    // The balances cycle from -300 to 300 in steps of 100, so a band taken from a neighbouring
    // game shows.
    games[i].balance = static_cast<std::int64_t>(i % 7) * 100 - 300;
  }
  return games;
}

TEST(Slump, EveryGameUpToTheMostPointsThenEveryKthAndTheLast) {
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, kMostSlumpPoints,
                              kMostSlumpPoints + 1, 5 * kMostSlumpPoints + 3}) {
    SCOPED_TRACE(n);
    const std::vector<GameEntry> games = gamesOf(n);
    const sim::SlumpPlotData s = slumpOf(games);
    EXPECT_EQ(s.sessions, 1u);
    EXPECT_EQ(s.gamesPerSession, n);
    EXPECT_LE(s.bands.size(), kMostSlumpPoints + 1);
    if (n <= kMostSlumpPoints) {
      EXPECT_EQ(s.bands.size(), n);
    }
    if (n > 0) {
      EXPECT_EQ(s.bands.back().game, n);
    }
    for (const auto& b : s.bands) {
      // Games are numbered from 1 and the vector from 0, hence the minus one.
      const auto balance = static_cast<double>(games[b.game - 1].balance);
      EXPECT_EQ(b.q05, balance);
      EXPECT_EQ(b.q50, balance);
      EXPECT_EQ(b.q95, balance);
    }
  }
}

}  // namespace
}  // namespace quindaro::records
