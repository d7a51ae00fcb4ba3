#pragma once

// The intervals that need nothing but their counts: what the report gives for k of n
// independent trials, and what a front end puts beside a session's rates. No Qt, no engine,
// so that the page builds it too.

#include <cstdint>
#include <utility>

namespace quindaro::sim {

using Range = std::pair<double, double>;  // low, high; both included

// The standard normal distribution's 97.5 % point, the z of a 95 % interval, to the last bit
// as Boost.Math computes it (the report's tests hold it to that). A constant, so that the
// page need not carry Boost's long double arithmetic, which the browser has only in software.
inline constexpr double kNormal975 = 0x1.f5c0331eeff84p+0;  // 1.959963984540054

// The 95 % Wilson score interval of a share from k of n independent trials (n > 0): exactly
// 0 at its low end with no event, exactly 1 at its high end with no miss.
Range wilsonInterval(std::uint64_t k, std::uint64_t n);

// The counts of events in n trials of chance p whose 95 % interval above holds p: what a
// correct machine shows in n trials at least about 95 times in 100 (the score test's
// acceptance region). {0, 0} for n = 0.
std::pair<std::uint64_t, std::uint64_t> expectedCounts(double p, std::uint64_t n);

}  // namespace quindaro::sim
