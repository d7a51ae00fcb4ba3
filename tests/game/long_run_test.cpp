// Long play with the program's own generator: nothing may stall, and the board must agree
// with what was played at every game start.

#include <gtest/gtest.h>

#include "common/draw.h"
#include "game/game.h"
#include "support/play_check.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

TEST(LongRun, HundredThousandGamesWithTheProgramsGenerator) {
  ClockReseededSource source;
  UniformDrawer draws(source);
  Game game(draws);
  testing::PlayCheck check(game);
  check.play(100'000);
  ASSERT_TRUE(check.ok()) << check.failure();
  EXPECT_GE(check.games(), 100'000u);
  EXPECT_LE(check.longestGap(), testing::PlayCheck::kLongestGame);
  EXPECT_GE(check.shortestGap(), testing::PlayCheck::kShortestGame);
  // Enough happened for the counts above to mean something.
  EXPECT_GT(check.reaches(), 10'000u);
  EXPECT_GT(check.jackpots(), 1'000u);
}

// The checker itself must notice a stall and a board out of step with play.
TEST(LongRun, CheckerCatchesAStallAndABoardOutOfStep) {
  {
    SeededDrawer draws(7);
    Game game(draws);
    testing::PlayCheck check(game);
    check.play(3);
    ASSERT_TRUE(check.ok()) << check.failure();
    // A chain that never ends: the centre reel stopped under a poller that waits for it.
    Machine& m = game.machine();
    for (std::size_t i = 0; i < kTimerCount; ++i) m.stop(static_cast<TimerId>(i));
    m.form.setInd(kStopTarget, "99");
    m.enable(TimerId::Out12);
    check.play(check.games() + 10);
    EXPECT_FALSE(check.ok());
    EXPECT_NE(check.failure().find("no game started"), std::string::npos) << check.failure();
  }
  {
    SeededDrawer draws(7);
    Game game(draws);
    testing::PlayCheck check(game);
    check.play(3);
    Bump(game.machine(), slot::kEcoPoints, -1);
    check.play(check.games() + 10);
    EXPECT_FALSE(check.ok());
    EXPECT_NE(check.failure().find("eco points"), std::string::npos) << check.failure();
  }
}

}  // namespace
}  // namespace quindaro
