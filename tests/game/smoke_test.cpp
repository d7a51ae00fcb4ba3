/*
 * Runs one game for 86,400,000 ms, a full day, on seeded draws and expects over 10,000 games
 * counted.
 */
#include <gtest/gtest.h>

#include "board/board.h"
#include "game/game.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

TEST(Smoke, PlaysManyGames) {
  testing::SeededDraws draws(1);
  Game game(draws);
  game.clickStart();
  game.runFor(1000LL * 60 * 60 * 24);
  EXPECT_GT(BoardValue(game.machine(), slot::kGames), 10000);
}

}  // namespace
}  // namespace quindaro
