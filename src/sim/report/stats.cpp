/*
 * Turns exact integer sums into estimates with ranges around them. Ratios of batch totals go
 * through totals(), which gives the second moments of two combinations, and take their error from
 * the spread between batches; means use the spread of single values, and trial counts use binomial
 * ranges. Both Student t paths leave the ranges out when fewer than two batches or values exist.
 * The Estimate methods then reshape a finished result and carry missing ranges along as missing.
 */
#include "sim/report/stats.h"

#include <algorithm>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <cmath>
#include <limits>

namespace quindaro::sim {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kTail95 = 0.05;

struct Totals {
  long double u = 0, w = 0;  // sums of the numerator and the denominator
  long double uu = 0, uw = 0, ww = 0;
};

// The exact second moments of two combinations, as long double for the final arithmetic.
Totals totals(const Moments& m, const Combination& a, const Combination& b) {
  // Expands the product of two weighted sums over every pair of terms: for a - b, uu is aa - 2ab +
  // bb. The sums stay integers until the end because ratioEstimate() subtracts figures that can
  // nearly cancel.
  Int128 uu = 0, uw = 0, ww = 0;
  for (const auto& [x, p] : a.terms) {
    for (const auto& [y, q] : a.terms) uu += m.product(x, y) * p * q;
    for (const auto& [y, q] : b.terms) uw += m.product(x, y) * p * q;
  }
  for (const auto& [x, p] : b.terms) {
    for (const auto& [y, q] : b.terms) ww += m.product(x, y) * p * q;
  }
  return {static_cast<long double>(total(m, a)), static_cast<long double>(total(m, b)),
          static_cast<long double>(uu), static_cast<long double>(uw), static_cast<long double>(ww)};
}

Range around(double centre, double half) { return {centre - half, centre + half}; }

// Turning swaps the ends, as the larger rate is the smaller "1 in N": (0.01, 0.02) becomes (50,
// 100), and (-0.01, 0.02) becomes (50, infinity).
std::optional<Range> turned(const std::optional<Range>& r) {
  if (!r) return std::nullopt;
  return Range{r->second > 0 ? 1 / r->second : kInfinity, r->first > 0 ? 1 / r->first : kInfinity};
}

}  // namespace

std::optional<Estimate> Estimate::inverted() const {
  if (value == 0) return std::nullopt;
  return Estimate{1 / value, turned(interval), turned(bound)};
}

// The ends keep their places, so the factor must not be negative if the low end is to stay first.
Estimate Estimate::scaled(double factor) const {
  const auto times = [factor](const std::optional<Range>& r) -> std::optional<Range> {
    if (!r) return std::nullopt;
    return Range{r->first * factor, r->second * factor};
  };
  return {value * factor, times(interval), times(bound)};
}

// Only the ranges are cut; the value is passed on as measured.
Estimate Estimate::clamped(double low, double high) const {
  const auto cut = [low, high](const std::optional<Range>& r) -> std::optional<Range> {
    if (!r) return std::nullopt;
    return Range{std::clamp(r->first, low, high), std::clamp(r->second, low, high)};
  };
  return {value, cut(interval), cut(bound)};
}

Combination Combination::sumOf(std::initializer_list<Var> vars) {
  Combination c{};
  for (const Var v : vars) c.terms.emplace_back(v, 1);
  return c;
}

// A figure found in both is not merged into one term; its weights still add up in total() and
// totals(), which sum over all terms.
Combination Combination::minus(const Combination& other) const {
  Combination c = *this;
  for (const auto& [v, weight] : other.terms) c.terms.emplace_back(v, -weight);
  return c;
}

std::int64_t total(const Moments& m, const Combination& c) {
  std::int64_t t = 0;
  for (const auto& [v, weight] : c.terms) t += m.sum(v) * weight;
  return t;
}

// Four batches of 5 give 400 / 100 = 4; one batch of 20 and three of 0 give 400 / 400 = 1. Without
// events the square sum is 0, and 0 is returned instead of dividing by it.
double effectiveBatches(const Moments& m, const Combination& c) {
  const Totals t = totals(m, c, c);
  if (!(t.ww > 0)) return 0;
  return static_cast<double>(t.w * t.w / t.ww);
}

// All three conditions are needed: 30 events in one of 12 batches pass the first two but are
// spread over only 1.
bool enoughEvidence(const Moments& m, const Combination& events) {
  return m.batches >= kMinBatches && total(m, events) >= kMinEvents &&
         effectiveBatches(m, events) >= kMinSpread;
}

// Half the tail lies on each side, so 0.05 with 10 degrees of freedom gives about 2.23. The
// complement keeps precision for very small tails, where 1 - tail / 2 would round.
double studentT(double tail, double dof) {
  const boost::math::students_t t(dof);
  return boost::math::quantile(boost::math::complement(t, tail / 2));
}

std::optional<Estimate> ratioEstimate(const Moments& m, const Combination& numerator,
                                      const Combination& denominator, double tail) {
  const Totals t = totals(m, numerator, denominator);
  if (t.w == 0) return std::nullopt;
  const long double r = t.u / t.w;
  Estimate e{static_cast<double>(r), std::nullopt, std::nullopt};
  if (m.batches >= 2) {
    // Var(U/W) ~ n / (n - 1) x sum over batches of (u - R w)^2 / W^2.
    const auto n = static_cast<long double>(m.batches);
    // The sum of (u - r w)^2, expanded so that no batch has to be visited again; rounding can take
    // it just below 0, which the square root must not see. Batches u = 1, 3 and w = 2, 2 give r =
    // 1 and 10 - 16 + 8 = 2, hence an error of sqrt(2 x 2) / 4 = 0.5.
    const long double residual = std::max<long double>(0, t.uu - 2 * r * t.uw + r * r * t.ww);
    const auto se = static_cast<double>(std::sqrt(residual * n / (n - 1)) / std::fabs(t.w));
    const auto dof = static_cast<double>(m.batches - 1);
    e.interval = around(e.value, se * studentT(kTail95, dof));
    e.bound = around(e.value, se * studentT(tail, dof));
  }
  return e;
}

std::optional<Estimate> trialsEstimate(std::uint64_t k, std::uint64_t n, double tail) {
  if (n == 0) return std::nullopt;
  const double nn = static_cast<double>(n), p = static_cast<double>(k) / nn;
  const Range interval = wilsonInterval(k, n);
  using boost::math::binomial_distribution;
  const Range bound{
      binomial_distribution<>::find_lower_bound_on_p(nn, static_cast<double>(k), tail / 2),
      binomial_distribution<>::find_upper_bound_on_p(nn, static_cast<double>(k), tail / 2)};
  return Estimate{p, interval, bound};
}

std::optional<Estimate> meanEstimate(std::uint64_t n, Int128 sum, Int128 squares, double tail) {
  if (n == 0) return std::nullopt;
  const auto nn = static_cast<long double>(n);
  const long double mean = static_cast<long double>(sum) / nn;
  Estimate e{static_cast<double>(mean), std::nullopt, std::nullopt};
  if (n >= 2) {
    // squares - sum x mean is the sum of squared deviations from the mean.
    const long double spread =
        static_cast<long double>(squares) - static_cast<long double>(sum) * mean;
    // The values 1, 2, 3 have squares 14 and sum 6: spread 14 - 6 x 2 = 2, variance 1. Rounding
    // below 0 is cut off here too.
    const long double variance = std::max<long double>(0, spread / (nn - 1));
    const auto se = static_cast<double>(std::sqrt(variance / nn));
    const auto dof = static_cast<double>(n - 1);
    e.interval = around(e.value, se * studentT(kTail95, dof));
    e.bound = around(e.value, se * studentT(tail, dof));
  }
  return e;
}

// For 10, 20, 30, 30 and q = 0.5 the position is 1.5: the walk stops at 20 with one value seen,
// and the result is halfway to 30, so 25. An empty histogram would make n - 1 wrap around.
double quantile(const Histogram& h, double q) {
  const std::uint64_t n = countOf(h);
  const double position = static_cast<double>(n - 1) * std::clamp(q, 0.0, 1.0);
  const auto below = static_cast<std::uint64_t>(std::floor(position));
  const double fraction = position - static_cast<double>(below);
  // The values at order statistics `below` and `below + 1` (from 0).
  std::uint64_t seen = 0;
  auto it = h.begin();
  while (seen + it->second <= below) seen += (it++)->second;
  const auto lower = static_cast<double>(it->first);
  // No interpolation when the position is whole, when the next order statistic has this same
  // value, or when no larger value follows.
  if (fraction == 0 || seen + it->second > below + 1 || std::next(it) == h.end()) return lower;
  return lower + fraction * (static_cast<double>(std::next(it)->first) - lower);
}

}  // namespace quindaro::sim
