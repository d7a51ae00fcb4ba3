#include "common/draw.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quindaro {
namespace {

// Every n the machine draws over.
constexpr std::array<int, 8> kOutcomeCounts{2, 3, 5, 9, 11, 14, 15, 20};

class FixedSource final : public UniformSource {
 public:
  explicit FixedSource(float r) : r_(r) {}
  float next() override { return r_; }

 private:
  float r_;
};

int drawWith(float r, int n) {
  FixedSource source(r);
  return Draw(source, n);
}

TEST(Draw, NeverReturnsNEvenForTheLargestValueBelowOne) {
  const float largest = std::nextafter(1.0f, 0.0f);
  for (int n : kOutcomeCounts) {
    SCOPED_TRACE(n);
    EXPECT_EQ(drawWith(largest, n), n - 1);
    EXPECT_EQ(drawWith(0.0f, n), 0);
    EXPECT_EQ(drawWith(std::nextafter(0.0f, 1.0f), n), 0);
  }
}

// The integer part of the exact product n * r. Several of these round up to a whole number in
// single precision (20 * 0.95f, 14 * (13 / 14.0f)), which would overshoot by one.
TEST(Draw, ReturnsTheIntegerPartOfNTimesR) {
  struct Case {
    float r;
    int n;
    int outcome;
  };
  const Case cases[] = {
      {0.5f, 2, 1},
      {0.5f, 3, 1},
      {0.5f, 5, 2},
      {0.5f, 9, 4},
      {0.5f, 11, 5},
      {0.5f, 14, 7},
      {0.5f, 15, 7},
      {0.5f, 20, 10},
      {0.1f, 5, 0},
      {0.1f, 11, 1},
      {0.1f, 14, 1},
      {0.1f, 20, 2},
      {0.2f, 5, 1},
      {0.6f, 5, 3},
      {1.0f / 3.0f, 3, 1},
      {2.0f / 3.0f, 3, 2},
      {1.0f / 9.0f, 9, 1},
      {8.0f / 9.0f, 9, 8},
      {10.0f / 11.0f, 11, 10},
      {13.0f / 14.0f, 14, 12},
      {0.7f, 15, 10},
      {14.0f / 15.0f, 15, 14},
      {0.95f, 20, 18},
      {0.99f, 20, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " r " << c.r);
    EXPECT_EQ(drawWith(c.r, c.n), c.outcome);
  }
}

// Across the whole range of a 24-bit source, k / 2^24, against integer arithmetic.
TEST(Draw, MatchesIntegerArithmeticOverTheSourceRange) {
  constexpr std::int64_t kSteps = std::int64_t{1} << 24;
  for (int n : kOutcomeCounts) {
    SCOPED_TRACE(n);
    for (std::int64_t k = 0; k < kSteps; k += (k < kSteps - 5000 ? 4099 : 1)) {
      const float r = static_cast<float>(k) / static_cast<float>(kSteps);
      ASSERT_EQ(drawWith(r, n), static_cast<int>((n * k) >> 24)) << "k " << k;
    }
  }
}

TEST(DrawPcg32, KnownAnswer) {
  Pcg32 g(42, 54);
  const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                    0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (std::uint32_t word : expected) EXPECT_EQ(g.nextWord(), word);

  Pcg32 unit(42, 54);
  EXPECT_EQ(unit.nextUnit(), static_cast<float>(0xa15c02b7u >> 8) / 16777216.0f);
}

TEST(DrawSeededSource, SameSeedSameValuesOtherSeedOtherValues) {
  SeededSource a(7);
  SeededSource b(7);
  SeededSource c(8);
  int differences = 0;
  for (int i = 0; i < 1000; ++i) {
    const float x = a.next();
    ASSERT_EQ(x, b.next());
    if (x != c.next()) ++differences;
  }
  EXPECT_GT(differences, 990);
}

TEST(DrawSeededSource, ValuesLieInTheUnitIntervalAndAverageAHalf) {
  SeededSource source(12345);
  constexpr int kCount = 100'000;
  double sum = 0;
  float low = 1.0f;
  float high = 0.0f;
  for (int i = 0; i < kCount; ++i) {
    const float r = source.next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
    low = std::min(low, r);
    high = std::max(high, r);
  }
  // The mean of uniform values has sd 1 / sqrt(12 * count): 0.00091 here; 6 sigma.
  EXPECT_NEAR(sum / kCount, 0.5, 6 * 0.00091);
  EXPECT_LT(low, 0.001f);
  EXPECT_GT(high, 0.999f);
}

// Uniformity of every draw the machine makes: n * 10,000 seeded draws over n outcomes. Each
// count is binomial (sd about 100), and the chi-square statistic over n - 1 degrees of
// freedom stays far below its bound (mean n - 1 plus 8 of its standard deviations).
TEST(DrawSeededSource, DrawIsUniformOverEveryOutcomeCount) {
  SeededSource source(2024);
  constexpr int kPerOutcome = 10'000;
  for (int n : kOutcomeCounts) {
    SCOPED_TRACE(n);
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n * kPerOutcome; ++i) ++counts[static_cast<std::size_t>(Draw(source, n))];
    const double p = 1.0 / n;
    const double sd = std::sqrt(n * kPerOutcome * p * (1 - p));
    double chiSquare = 0;
    for (int c : counts) {
      EXPECT_NEAR(c, kPerOutcome, 5 * sd);
      chiSquare += (c - kPerOutcome) * static_cast<double>(c - kPerOutcome) / kPerOutcome;
    }
    const double dof = n - 1;
    EXPECT_LT(chiSquare, dof + 8 * std::sqrt(2 * dof));
  }
}

// The program's source, re-seeded from the clock before every draw: draws taken back to back
// (as several draws in one handler are, within one clock reading) must still be fresh values.
TEST(DrawClockReseededSource, BackToBackDrawsAreFreshValues) {
  ClockReseededSource source;
  constexpr int kPairs = 10'000;
  int equalPairs = 0;
  for (int i = 0; i < kPairs; ++i) {
    const float a = source.next();
    const float b = source.next();
    ASSERT_GE(a, 0.0f);
    ASSERT_LT(a, 1.0f);
    ASSERT_GE(b, 0.0f);
    ASSERT_LT(b, 1.0f);
    if (a == b) ++equalPairs;
  }
  // 2^24 possible values: about 0.0006 equal pairs expected.
  EXPECT_LE(equalPairs, 2);
}

// Two draws over 14 in a row agree 1 time in 14 for independent values: 1000 of 14,000
// pairs, sd 30.5. The bound is 6 sigma, as the clock source cannot be seeded.
TEST(DrawClockReseededSource, ConsecutiveDrawsAreUncorrelated) {
  ClockReseededSource source;
  constexpr int kPairs = 14'000;
  int agreeing = 0;
  for (int i = 0; i < kPairs; ++i) {
    const int a = Draw(source, 14);
    if (a == Draw(source, 14)) ++agreeing;
  }
  EXPECT_NEAR(agreeing, 1000, 6 * 30.5);
}

TEST(DrawClockReseededSource, TwoSourcesDoNotRepeatEachOther) {
  ClockReseededSource a;
  ClockReseededSource b;
  int equal = 0;
  for (int i = 0; i < 8; ++i) {
    if (a.next() == b.next()) ++equal;
  }
  EXPECT_LE(equal, 1);
}

}  // namespace
}  // namespace quindaro
