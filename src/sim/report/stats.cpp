#include "sim/report/stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace quindaro::sim {

namespace {

constexpr double kZ975 = 1.959963984540054;
// Counts below this take the Wilson interval.
constexpr std::int64_t kSmallCount = 10;

struct Totals {
  long double u = 0, w = 0;  // sums of the numerator and the denominator
  long double uu = 0, uw = 0, ww = 0;
};

// The exact second moments of two combinations, as long double for the final arithmetic.
Totals totals(const Moments& m, const Combination& a, const Combination& b) {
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

}  // namespace

Estimate Estimate::inverted() const {
  Estimate e{value != 0 ? 1 / value : 0, std::nullopt};
  if (interval && interval->first > 0) e.interval = {{1 / interval->second, 1 / interval->first}};
  return e;
}

Estimate Estimate::scaled(double factor) const {
  Estimate e{value * factor, std::nullopt};
  if (interval) e.interval = {{interval->first * factor, interval->second * factor}};
  return e;
}

Combination Combination::sumOf(std::initializer_list<Var> vars) {
  Combination c{};
  for (const Var v : vars) c.terms.emplace_back(v, 1);
  return c;
}

std::int64_t total(const Moments& m, const Combination& c) {
  std::int64_t t = 0;
  for (const auto& [v, weight] : c.terms) t += m.sum(v) * weight;
  return t;
}

double studentT975(double dof) {
  // Exact to the digits shown for few degrees of freedom, where the series below is poor.
  static constexpr std::array<double, 30> kTable{
      12.7062, 4.3027, 3.1824, 2.7764, 2.5706, 2.4469, 2.3646, 2.3060, 2.2622, 2.2281,
      2.2010,  2.1788, 2.1604, 2.1448, 2.1314, 2.1199, 2.1098, 2.1009, 2.0930, 2.0860,
      2.0796,  2.0739, 2.0687, 2.0639, 2.0595, 2.0555, 2.0518, 2.0484, 2.0452, 2.0423};
  if (dof < 1) dof = 1;
  if (dof <= 30) return kTable[static_cast<std::size_t>(std::floor(dof)) - 1];
  // Fisher's expansion of t in powers of 1 / dof: within 1e-5 from 30 degrees on.
  const double z = kZ975, z2 = z * z;
  const double g1 = (z2 + 1) * z / 4;
  const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
  const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
  const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
  return z + (g1 + (g2 + (g3 + g4 / dof) / dof) / dof) / dof;
}

std::optional<Estimate> ratioEstimate(const Moments& m, const Combination& numerator,
                                      const Combination& denominator) {
  const Totals t = totals(m, numerator, denominator);
  if (t.w == 0) return std::nullopt;
  const long double r = t.u / t.w;
  Estimate e{static_cast<double>(r), std::nullopt};
  const auto n = static_cast<long double>(m.batches);
  if (m.batches >= 2) {
    // Var(U/W) ~ n / (n - 1) x sum over batches of (u - R w)^2 / W^2.
    const long double residual = std::max<long double>(0, t.uu - 2 * r * t.uw + r * r * t.ww);
    const long double se = std::sqrt(residual * n / (n - 1)) / std::fabs(t.w);
    const long double half = se * studentT975(static_cast<double>(m.batches - 1));
    e.interval = {{static_cast<double>(r - half), static_cast<double>(r + half)}};
  }
  return e;
}

std::optional<Estimate> proportionEstimate(const Moments& m, const Combination& part,
                                           const Combination& whole) {
  const std::int64_t k = total(m, part), n = total(m, whole);
  if (n <= 0) return std::nullopt;
  if (k < kSmallCount || n - k < kSmallCount || m.batches < 2) {
    return wilson(static_cast<std::uint64_t>(k), static_cast<std::uint64_t>(n));
  }
  return ratioEstimate(m, part, whole);
}

std::optional<Estimate> wilson(std::uint64_t k, std::uint64_t n) {
  if (n == 0) return std::nullopt;
  const double nn = static_cast<double>(n), p = static_cast<double>(k) / nn;
  const double z2 = kZ975 * kZ975;
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double half = kZ975 * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / (1 + z2 / nn);
  return Estimate{p, {{std::max(0.0, centre - half), std::min(1.0, centre + half)}}};
}

std::optional<Estimate> meanEstimate(std::uint64_t n, Int128 sum, Int128 squares) {
  if (n == 0) return std::nullopt;
  const auto nn = static_cast<long double>(n);
  const long double mean = static_cast<long double>(sum) / nn;
  Estimate e{static_cast<double>(mean), std::nullopt};
  if (n >= 2) {
    // n x squares - sum^2 exactly where it fits; it is n^2 times the population variance.
    const long double spread =
        static_cast<long double>(squares) - static_cast<long double>(sum) * mean;
    const long double variance = std::max<long double>(0, spread / (nn - 1));
    const long double half = std::sqrt(variance / nn) * studentT975(static_cast<double>(n - 1));
    e.interval = {{static_cast<double>(mean - half), static_cast<double>(mean + half)}};
  }
  return e;
}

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
  if (fraction == 0 || seen + it->second > below + 1 || std::next(it) == h.end()) return lower;
  return lower + fraction * (static_cast<double>(std::next(it)->first) - lower);
}

}  // namespace quindaro::sim
