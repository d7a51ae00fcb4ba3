// Estimates and intervals from exact counts.

#include "sim/report/stats.h"

#include <gtest/gtest.h>

#include "sim/report/report.h"

namespace quindaro::sim {
namespace {

TEST(Stats, WilsonIntervalsMatchPublishedValues) {
  struct Case {
    std::uint64_t k, n;
    double low, high;
  };
  // Newcombe (1998), table I: the score interval without continuity correction.
  const std::vector<Case> cases{
      {81, 263, 0.2553, 0.3662},
      {15, 148, 0.0624, 0.1605},
      {0, 20, 0.0, 0.1611},
      {1, 29, 0.0061, 0.1718},
  };
  for (const Case& c : cases) {
    const auto e = wilson(c.k, c.n);
    ASSERT_TRUE(e && e->interval);
    EXPECT_NEAR(e->interval->first, c.low, 5e-5) << c.k << " of " << c.n;
    EXPECT_NEAR(e->interval->second, c.high, 5e-5) << c.k << " of " << c.n;
  }
  EXPECT_FALSE(wilson(0, 0));
}

TEST(Stats, StudentTJoinsTheTableSmoothly) {
  const std::vector<std::pair<double, double>> cases{{1, 12.7062},  {10, 2.2281}, {30, 2.0423},
                                                     {31, 2.0395},  {60, 2.0003}, {120, 1.9799},
                                                     {1e9, 1.95996}};
  for (const auto& [dof, t] : cases) EXPECT_NEAR(studentT975(dof), t, 2e-4) << dof;
}

// Two batches whose ratios are 1/4 and 3/4: the pooled ratio, and the delta method's spread
// worked by hand.
TEST(Stats, RatioIntervalComesFromTheSpreadBetweenBatches) {
  Moments m;
  std::array<std::int64_t, kVars> batch{};
  batch[static_cast<std::size_t>(Var::HitsNormal)] = 1;
  batch[static_cast<std::size_t>(Var::GamesNormal)] = 4;
  m.addBatch(batch);
  batch[static_cast<std::size_t>(Var::HitsNormal)] = 3;
  m.addBatch(batch);
  const auto e = ratioEstimate(m, Var::HitsNormal, Var::GamesNormal);
  ASSERT_TRUE(e && e->interval);
  EXPECT_DOUBLE_EQ(e->value, 0.5);
  // Residuals u - R w are -1 and +1: variance 2 x 2 / 1 / 8^2, one degree of freedom.
  const double half = 12.7062 * std::sqrt(4.0) / 8;
  EXPECT_NEAR(e->interval->first, 0.5 - half, 1e-4);
  EXPECT_NEAR(e->interval->second, 0.5 + half, 1e-4);
  EXPECT_FALSE(ratioEstimate(m, Var::HitsNormal, Var::GamesKakuhen)) << "nothing to divide by";
}

TEST(Stats, QuantilesInterpolateBetweenOrderStatistics) {
  const Histogram h{{-5, 1}, {0, 2}, {10, 1}};  // -5 0 0 10
  const std::vector<std::pair<double, double>> cases{
      {0, -5}, {0.25, -1.25}, {0.5, 0}, {0.75, 2.5}, {1, 10}};
  for (const auto& [q, value] : cases) EXPECT_DOUBLE_EQ(quantile(h, q), value) << q;
  EXPECT_DOUBLE_EQ(quantile(Histogram{{7, 3}}, 0.95), 7);
}

TEST(Stats, AFigureDiffersWhenItsExactValueLiesFarOutsideItsInterval) {
  struct Case {
    double exact;
    bool differs;
  };
  // Measured 10, interval 8 to 11: twice its reach goes down to 6 and up to 12.
  const std::vector<Case> cases{
      {10, false}, {6.1, false}, {5.9, true}, {11.9, false}, {12.1, true}};
  for (const Case& c : cases) {
    const Row row{"x", "x", Unit::Number, Estimate{10, {{8, 11}}}, c.exact};
    EXPECT_EQ(row.differs(), c.differs) << c.exact;
  }
}

}  // namespace
}  // namespace quindaro::sim
