#pragma once

// Estimates and 95 % confidence intervals from merged counts.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "sim/engine/tally.h"

namespace quindaro::sim {

struct Estimate {
  double value = 0;
  std::optional<std::pair<double, double>> interval;  // 95 %, when there is enough data

  // The estimate as 1 / value (a rate as "1 in N"), its interval turned over.
  Estimate inverted() const;
  Estimate scaled(double factor) const;
};

// A sum of batch figures with small integer weights, e.g. Paid - Spent.
struct Combination {
  std::vector<std::pair<Var, int>> terms;

  Combination(Var v) : terms{{v, 1}} {}  // NOLINT: a single figure reads as itself
  Combination(std::initializer_list<std::pair<Var, int>> t) : terms(t) {}
  static Combination sumOf(std::initializer_list<Var> vars);
};

// The total of a combination over all batches.
std::int64_t total(const Moments& m, const Combination& c);

// numerator / denominator of the totals, with the ratio estimator's interval from the spread
// between batches (the delta method, Student t with batches - 1 degrees of freedom). Batches
// of consecutive games carry the games' correlation (kakuhen mode lasts several games), which
// a binomial interval would ignore. No value when the denominator is 0.
std::optional<Estimate> ratioEstimate(const Moments& m, const Combination& numerator,
                                      const Combination& denominator);

// The same for a proportion k of n; small counts (k or n - k under 10) take the Wilson
// interval instead, which stays sensible near 0 and 1 where the delta method collapses.
std::optional<Estimate> proportionEstimate(const Moments& m, const Combination& part,
                                           const Combination& whole);

// k of n independent trials: the Wilson score interval.
std::optional<Estimate> wilson(std::uint64_t k, std::uint64_t n);

// The mean of n values from their exact sum and sum of squares, with a Student t interval.
std::optional<Estimate> meanEstimate(std::uint64_t n, Int128 sum, Int128 squares);

// The 97.5 % point of Student's t with the given degrees of freedom (>= 1).
double studentT975(double degreesOfFreedom);

// The q-quantile (0 <= q <= 1) of the values a histogram counts, interpolated between order
// statistics as most statistics packages do by default; the histogram must not be empty.
double quantile(const Histogram& h, double q);

}  // namespace quindaro::sim
