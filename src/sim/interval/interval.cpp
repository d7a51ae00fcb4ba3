#include "sim/interval/interval.h"

#include <algorithm>
#include <cmath>

namespace quindaro::sim {

namespace {

// The first k in [from, to] for which `holds` is true, where it is false up to some point and
// true from there on; to + 1 when it never is.
template <typename Holds>
std::uint64_t firstWhere(std::uint64_t from, std::uint64_t to, Holds holds) {
  std::uint64_t low = from, high = to + 1;
  while (low < high) {
    const std::uint64_t mid = low + (high - low) / 2;
    if (holds(mid)) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return low;
}

}  // namespace

Range wilsonInterval(std::uint64_t k, std::uint64_t n) {
  const double nn = static_cast<double>(n), p = static_cast<double>(k) / nn;
  const double z = kNormal975, z2 = z * z;
  const double centre = (p + z2 / (2 * nn)) / (1 + z2 / nn);
  const double half = z * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / (1 + z2 / nn);
  // Centre minus half cancels to rounding noise with no event; the interval's end is 0 then.
  return {k == 0 ? 0 : std::max(0.0, centre - half), k == n ? 1 : std::min(1.0, centre + half)};
}

std::pair<std::uint64_t, std::uint64_t> expectedCounts(double p, std::uint64_t n) {
  if (n == 0) return {0, 0};
  // Both ends of the interval rise with k: the counts it holds p for are one run of them.
  const std::uint64_t low =
      firstWhere(0, n, [&](std::uint64_t k) { return wilsonInterval(k, n).second >= p; });
  const std::uint64_t past =
      firstWhere(0, n, [&](std::uint64_t k) { return wilsonInterval(k, n).first > p; });
  return {low, past == 0 ? 0 : past - 1};
}

}  // namespace quindaro::sim
