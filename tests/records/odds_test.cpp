// The session's rates beside the exact model: the counts a correct machine shows in so many
// trials, and a long seeded session within them.

#include "records/odds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/host.h"
#include "sim/interval/interval.h"

namespace quindaro::records {
namespace {

// P(low <= K <= high) for K binomial(n, p), summed term by term.
double binomialMass(std::uint64_t n, double p, std::uint64_t low, std::uint64_t high) {
  double mass = 0;
  for (std::uint64_t k = low; k <= high; ++k) {
    const double log =
        std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(k) + 1) -
        std::lgamma(static_cast<double>(n - k) + 1) + static_cast<double>(k) * std::log(p) +
        static_cast<double>(n - k) * std::log1p(-p);
    mass += std::exp(log);
  }
  return mass;
}

// The machine's own chances, over few and many trials: the range holds about 95 % of what a
// correct machine shows, never much less, and ends where the next count's interval no longer
// holds the chance.
TEST(ExpectedCounts, HoldAboutNinetyFivePercentOfWhatACorrectMachineShows) {
  struct Case {
    double p;
    std::uint64_t n;
  };
  for (const Case c :
       {Case{4.0 / 231, 50}, Case{4.0 / 231, 412}, Case{4.0 / 231, 20'000}, Case{8.0 / 63, 12},
        Case{8.0 / 63, 300}, Case{12.0 / 77, 1000}, Case{17.0 / 35, 3}, Case{17.0 / 35, 41}}) {
    SCOPED_TRACE(testing::Message() << c.p << " x " << c.n);
    const auto [low, high] = sim::expectedCounts(c.p, c.n);
    ASSERT_LE(low, high);
    const double expected = c.p * static_cast<double>(c.n);
    EXPECT_LE(static_cast<double>(low), expected);
    EXPECT_GE(static_cast<double>(high), expected);
    const double mass = binomialMass(c.n, c.p, low, high);
    EXPECT_GE(mass, 0.92);
    // Each end is where the interval of its count still holds p, and the next one's does not.
    EXPECT_LE(sim::wilsonInterval(high, c.n).first, c.p);
    if (high < c.n) {
      EXPECT_GT(sim::wilsonInterval(high + 1, c.n).first, c.p);
    }
    EXPECT_GE(sim::wilsonInterval(low, c.n).second, c.p);
    if (low > 0) {
      EXPECT_LT(sim::wilsonInterval(low - 1, c.n).second, c.p);
    }
  }
  EXPECT_EQ(sim::expectedCounts(0.5, 0), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
}

// A long seeded session: each rate's count lies within 4.5 standard deviations of what the
// model expects for its trials (which a correct machine leaves about once in 150,000 times).
TEST(Odds, ALongSeededSessionMatchesTheExactModel) {
  constexpr std::uint64_t kGames = 30'000;
  Host host(std::uint64_t{77});
  SessionRecords records;
  host.watch(records);
  host.clickStart(0);
  while (records.figures().games < kGames) host.runUntil(host.machine().timers.nextDeadline());

  const Odds odds = oddsOf(records.figures());
  ASSERT_EQ(odds.rates.size(), 4u);
  for (const RateRow& r : odds.rates) {
    SCOPED_TRACE(static_cast<int>(r.rate));
    ASSERT_GT(r.trials, 0u);
    EXPECT_DOUBLE_EQ(r.expected, r.chance * static_cast<double>(r.trials));
    const double sd = std::sqrt(r.expected * (1 - r.chance));
    EXPECT_NEAR(static_cast<double>(r.events), r.expected, 4.5 * sd);
  }
  EXPECT_EQ(odds.rates[0].trials + odds.rates[1].trials, kGames);
  // Over the whole session from Start, by the model's sums. Jackpots come in streaks (1.94 on
  // average, of variance 3.7), which makes their count's variance about 2.9 times its mean:
  // 4.5 standard deviations are within 8 times the mean's square root.
  const double jackpots = static_cast<double>(records.figures().allJackpots());
  EXPECT_NEAR(jackpots, odds.jackpots, 8 * std::sqrt(odds.jackpots));
}

}  // namespace
}  // namespace quindaro::records
