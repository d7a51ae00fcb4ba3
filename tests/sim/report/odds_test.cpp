// The simulator's measurements against the exact model, on a seeded run of a few hundred
// thousand games; bench/quindaro_sim_check does the same on as many games as asked.

#include <gtest/gtest.h>

#include <thread>

#include "support/odds_check.h"

namespace quindaro::sim {
namespace {

TEST(Odds, EveryExactFigureLiesWithinItsBoundOfTheMeasurement) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "figures are measured in the plain build; the sanitizers see the same paths "
                  "in the session tests";
#endif
  const unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  // 16 groups of 4 sessions of 5,000 games: 320,000 games, some 5,500 jackpots.
  const OddsCheck check = checkOdds(2024, 5'000, 4, 16, jobs, 4.5);
  EXPECT_EQ(check.games, 320'000u);
  EXPECT_GT(check.checked.size(), 60u) << "every figure with an exact value is checked";
  for (const std::string& failure : check.failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace quindaro::sim
