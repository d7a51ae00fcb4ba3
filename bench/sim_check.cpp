// The long check of the simulator against the exact model: every exact figure within 4.5
// standard errors of a seeded measurement on as many games as asked
// (tests/support/odds_check.h, as the unit suite runs it on fewer).
//
//   quindaro_sim_check [games per session] [sessions per group] [groups] [threads]

#include <algorithm>
#include <cstdio>
#include <thread>

#include "bench_args.h"
#include "support/odds_check.h"

int main(int argc, char** argv) {
  using namespace quindaro;
  // 102.4 million games on every hardware thread.
  std::uint64_t args[4] = {100'000, 16, 64, std::max(1u, std::thread::hardware_concurrency())};
  if (!bench::parseCounts(argc, argv, args,
                          "[games per session] [sessions per group] [groups] [threads]")) {
    return 2;
  }
  if (args[2] < 2) {
    std::fprintf(stderr, "the check needs at least 2 groups\n");
    return 2;
  }
  const auto jobs = static_cast<unsigned>(std::min<std::uint64_t>(args[3], 1024));
  const sim::OddsCheck check = sim::checkOdds(20240601, args[0], args[1], args[2], jobs, 4.5);

  std::vector<sim::Deviation> worst = check.checked;
  std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.z() > b.z(); });
  std::printf("%llu games, %zu figures checked; the furthest from their exact values:\n",
              static_cast<unsigned long long>(check.games), check.checked.size());
  for (std::size_t i = 0; i < std::min<std::size_t>(10, worst.size()); ++i) {
    const auto& d = worst[i];
    std::printf("  %-44s measured %-14.8g exact %-14.8g %.2f sigma\n", d.figure.c_str(), d.measured,
                d.exact, d.z());
  }
  for (const std::string& failure : check.failures) std::printf("FAILED %s\n", failure.c_str());
  std::printf("%s\n", check.failures.empty() ? "every figure within 4.5 sigma" : "FAILED");
  return check.failures.empty() ? 0 : 1;
}
