// The simulator's speed on one core with the reels' spin steps computed when observed (its
// default) and with every tick played (--every-tick), side by side: the two paths alternate
// round by round (observed, every, every, observed, ...) on the same session, so that a change
// of the machine's load weighs on both. Games per second are counted on this thread's own CPU
// time, that is per core, and each round's ratio is taken between the two runs of that round.
//
//   quindaro_sim_speed [games per round] [rounds]

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <vector>

#include "bench_args.h"
#include "sim/engine/session.h"

namespace {

using namespace quindaro;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Games per second of CPU time for one session of `games` on the given path.
double rate(sim::TickPath path, std::uint64_t games, std::uint64_t session) {
  const sim::SlumpGrid grid = sim::SlumpGrid::forGames(games);
  sim::Tally tally;
  const std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  sim::SessionPlayer player(1, games, grid, tally, stop, finished, path);
  const double started = threadSeconds();
  const sim::SessionResult result = player.play(session);
  return static_cast<double>(result.games) / (threadSeconds() - started);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t args[2] = {200'000, 6};
  if (!bench::parseCounts(argc, argv, args, "[games per round] [rounds]")) return 2;
  const std::uint64_t games = args[0];
  const std::uint64_t rounds = args[1];

  std::array<std::vector<double>, 2> rates;  // computed when observed, every tick
  std::vector<double> ratios;
  std::printf("%6s %22s %22s %8s\n", "round", "observed, games/s", "every tick, games/s", "ratio");
  for (std::uint64_t r = 0; r < rounds; ++r) {
    std::array<double, 2> round{};
    const bool observedFirst = r % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      const bool observed = (k == 0) == observedFirst;
      const auto path = observed ? sim::TickPath::ComputedWhenObserved : sim::TickPath::EveryTick;
      round[observed ? 0 : 1] = rate(path, games, r);
    }
    rates[0].push_back(round[0]);
    rates[1].push_back(round[1]);
    ratios.push_back(round[0] / round[1]);
    std::printf("%6llu %22.0f %22.0f %8.2f\n", static_cast<unsigned long long>(r + 1), round[0],
                round[1], round[0] / round[1]);
  }
  std::printf("median %22.0f %22.0f %8.2f   (games per second of one core's CPU time)\n",
              median(rates[0]), median(rates[1]), median(ratios));
  return 0;
}
