// Estimates and their ranges from exact counts, against values worked by hand or published.

#include "sim/report/stats.h"

#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

namespace quindaro::sim {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Stats, TrialsTakeWilsonsIntervalAndAnExactBound) {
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
    const auto e = trialsEstimate(c.k, c.n, 0.05);
    ASSERT_TRUE(e && e->interval && e->bound);
    EXPECT_NEAR(e->interval->first, c.low, 5e-5) << c.k << " of " << c.n;
    EXPECT_NEAR(e->interval->second, c.high, 5e-5) << c.k << " of " << c.n;
  }
  EXPECT_FALSE(trialsEstimate(0, 0, 0.05));

  // With no event the interval starts at 0 itself, not at rounding noise above it: a chance
  // of 1e-30 must lie inside. With no miss it ends at 1.
  for (const std::uint64_t n : {1u, 7u, 500u, 123'456u}) {
    EXPECT_EQ(trialsEstimate(0, n, 0.05)->interval->first, 0.0) << n;
    EXPECT_EQ(trialsEstimate(n, n, 0.05)->interval->second, 1.0) << n;
  }
  // Clopper-Pearson at its ends has a closed form: no event in n, upper (tail / 2)^(1/n) away
  // from 1; no miss, lower at (tail / 2)^(1/n).
  for (const double tail : {0.05, 1e-6}) {
    const auto none = trialsEstimate(0, 20, tail);
    EXPECT_EQ(none->bound->first, 0.0);
    EXPECT_NEAR(none->bound->second, 1 - std::pow(tail / 2, 1.0 / 20), 1e-9) << tail;
    const auto all = trialsEstimate(20, 20, tail);
    EXPECT_NEAR(all->bound->first, std::pow(tail / 2, 1.0 / 20), 1e-9) << tail;
    EXPECT_EQ(all->bound->second, 1.0);
  }
}

// The intervals' z, a constant so that the page need not carry Boost's arithmetic, is Boost's
// normal quantile to the last bit.
TEST(Stats, TheIntervalsZIsBoostsNormalQuantile) {
  EXPECT_EQ(kNormal975, boost::math::quantile(boost::math::normal(), 1 - 0.05 / 2));
}

TEST(Stats, StudentTAtAnyTail) {
  struct Case {
    double tail, dof, t;
  };
  const std::vector<Case> cases{{0.05, 1, 12.7062},  {0.05, 10, 2.2281},   {0.05, 30, 2.0423},
                                {0.05, 120, 1.9799}, {0.05, 1e9, 1.95996}, {0.01, 1, 63.6567},
                                {0.01, 9, 3.2498},   {1e-6, 1e9, 4.89164}};
  for (const Case& c : cases)
    EXPECT_NEAR(studentT(c.tail, c.dof), c.t, 2e-4) << c.tail << " " << c.dof;
}

Moments batches(const std::vector<std::pair<std::int64_t, std::int64_t>>& hitsAndGames) {
  Moments m;
  for (const auto& [hits, games] : hitsAndGames) {
    std::array<std::int64_t, kVars> batch{};
    batch[static_cast<std::size_t>(Var::HitsNormal)] = hits;
    batch[static_cast<std::size_t>(Var::GamesNormal)] = games;
    m.addBatch(batch);
  }
  return m;
}

// Two batches whose ratios are 1/4 and 3/4: the pooled ratio, and the delta method's spread
// worked by hand.
TEST(Stats, RatioRangesComeFromTheSpreadBetweenBatches) {
  const Moments m = batches({{1, 4}, {3, 4}});
  const auto e = ratioEstimate(m, Var::HitsNormal, Var::GamesNormal, 0.01);
  ASSERT_TRUE(e && e->interval && e->bound);
  EXPECT_DOUBLE_EQ(e->value, 0.5);
  // Residuals u - R w are -1 and +1: variance 2 x 2 / 1 / 8^2, one degree of freedom.
  const double se = std::sqrt(4.0) / 8;
  EXPECT_NEAR(e->interval->first, 0.5 - 12.7062 * se, 1e-4);
  EXPECT_NEAR(e->interval->second, 0.5 + 12.7062 * se, 1e-4);
  EXPECT_NEAR(e->bound->first, 0.5 - 63.6567 * se, 1e-4);
  EXPECT_NEAR(e->bound->second, 0.5 + 63.6567 * se, 1e-4);
  EXPECT_FALSE(ratioEstimate(m, Var::HitsNormal, Var::GamesKakuhen, 0.01))
      << "nothing to divide by";
  EXPECT_FALSE(ratioEstimate(batches({{1, 4}}), Var::HitsNormal, Var::GamesNormal, 0.01)->interval)
      << "one batch has no spread";
}

// The sample variance divides by n - 1: 1, 2, 3, 4, 10 have mean 4 and variance 50 / 4.
TEST(Stats, MeanOverSessionsTakesTheSampleVariance) {
  const auto e = meanEstimate(5, 20, 1 + 4 + 9 + 16 + 100, 0.05);
  ASSERT_TRUE(e && e->interval);
  EXPECT_DOUBLE_EQ(e->value, 4);
  const double half = 2.7764 * std::sqrt(50.0 / 4 / 5);
  EXPECT_NEAR(e->interval->first, 4 - half, 1e-3);
  EXPECT_NEAR(e->interval->second, 4 + half, 1e-3);
  EXPECT_FALSE(meanEstimate(1, 7, 49, 0.05)->interval);
}

TEST(Stats, EvidenceNeedsEventsSpreadOverBatches) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::int64_t, std::int64_t>> batches;
    double effective;
    bool enough;
  };
  std::vector<std::pair<std::int64_t, std::int64_t>> even(kMinBatches, {3, 50});
  std::vector<std::pair<std::int64_t, std::int64_t>> oneFull(kMinBatches, {0, 50});
  oneFull[0] = {40, 50};
  std::vector<std::pair<std::int64_t, std::int64_t>> few(kMinBatches - 1, {5, 50});
  // Exactly kMinEvents, in exactly kMinSpread batches' worth: just enough.
  std::vector<std::pair<std::int64_t, std::int64_t>> justEnough(kMinBatches, {0, 50});
  for (std::size_t i = 0; i < 5; ++i) justEnough[i] = {5, 50};
  const std::vector<Case> cases{
      {"30 events over 10 batches", even, 10, true},
      {"all events in one batch", oneFull, 1, false},
      {"just enough", justEnough, 5, true},
      {"too few batches", few, 9, false},
      {"too few events", std::vector<std::pair<std::int64_t, std::int64_t>>(12, {2, 50}), 12,
       false},
  };
  for (const Case& c : cases) {
    const Moments m = batches(c.batches);
    EXPECT_NEAR(effectiveBatches(m, Var::HitsNormal), c.effective, 1e-9) << c.what;
    EXPECT_EQ(enoughEvidence(m, Var::HitsNormal), c.enough) << c.what;
  }
}

TEST(Stats, RangesTurnOverWithTheirEstimate) {
  const Estimate rate{0.02, {{0.01, 0.04}}, {{0, 0.05}}};
  const auto oneIn = rate.inverted();
  ASSERT_TRUE(oneIn && oneIn->interval && oneIn->bound);
  EXPECT_DOUBLE_EQ(oneIn->value, 50);
  EXPECT_EQ(*oneIn->interval, (Range{25, 100}));
  EXPECT_EQ(*oneIn->bound, (Range{20, kInf})) << "a rate that may be 0 may be 1 in any number";
  EXPECT_FALSE((Estimate{0, {{0, 0.1}}, std::nullopt}.inverted()));

  const Estimate share{0.98, {{0.95, 1.01}}, {{0.9, 1.06}}};
  EXPECT_EQ(*share.clamped(0, 1).interval, (Range{0.95, 1}));
  EXPECT_EQ(*share.scaled(100).bound, (Range{90, 106}));
}

TEST(Stats, QuantilesInterpolateBetweenOrderStatistics) {
  const Histogram h{{-5, 1}, {0, 2}, {10, 1}};  // -5 0 0 10
  const std::vector<std::pair<double, double>> cases{
      {0, -5}, {0.25, -1.25}, {0.5, 0}, {0.75, 2.5}, {1, 10}};
  for (const auto& [q, value] : cases) EXPECT_DOUBLE_EQ(quantile(h, q), value) << q;
  EXPECT_DOUBLE_EQ(quantile(Histogram{{7, 3}}, 0.95), 7);
}

}  // namespace
}  // namespace quindaro::sim
