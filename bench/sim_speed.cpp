// The simulator's speed on one core with the display-only timers computed when observed (its
// default) beside its two yardsticks: every tick played (--every-tick), and the same games
// reduced to their draws (the draws a session's games make, made again with nothing else: as
// fast as any simulator of this machine could play them). The paths alternate round by round
// (observed, every, draws, draws, every, observed, ...) on the same session, so that a change of
// the machine's load weighs on all. Games per second are counted on this thread's own CPU
// time, that is per core, and each round's ratios are taken between the runs of that round.
//
//   quindaro_sim_speed [games per round] [rounds]

#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench_args.h"
#include "common/draw.h"
#include "sim/engine/session.h"

namespace {

using namespace quindaro;

volatile std::uint64_t drawnSum = 0;

double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Seeded draws that note the size of each.
class NotedDraws final : public Drawer {
 public:
  explicit NotedDraws(std::uint64_t seed) : draws_(seed) {}
  int Draw(int n) override {
    sizes.push_back(static_cast<std::uint8_t>(n));
    return draws_.Draw(n);
  }
  std::vector<std::uint8_t> sizes;

 private:
  SeededDrawer draws_;
};

sim::SessionPlayer player(sim::TickPath path, std::uint64_t games, const sim::SlumpGrid& grid,
                          sim::Tally& tally) {
  static const std::atomic<bool> stop{false};
  static std::atomic<std::uint64_t> finished{0};
  return {1, games, grid, tally, stop, finished, path};
}

// Games per second of CPU time for one session of `games` on the given path.
double rate(sim::TickPath path, std::uint64_t games, std::uint64_t session) {
  const sim::SlumpGrid grid = sim::SlumpGrid::forGames(games);
  sim::Tally tally;
  sim::SessionPlayer p = player(path, games, grid, tally);
  const double started = threadSeconds();
  const sim::SessionResult result = p.play(session);
  return static_cast<double>(result.games) / (threadSeconds() - started);
}

// The draws of the session's games, noted once; then games per second of making just those.
double drawsRate(std::uint64_t games, std::uint64_t session) {
  const sim::SlumpGrid grid = sim::SlumpGrid::forGames(games);
  sim::Tally tally;
  sim::SessionPlayer p = player(sim::TickPath::ComputedWhenObserved, games, grid, tally);
  NotedDraws noted(sessionSeed(1, session));
  p.play(session, noted);
  SeededDrawer draws(sessionSeed(1, session));
  std::uint64_t sum = 0;
  const double started = threadSeconds();
  for (const std::uint8_t n : noted.sizes) sum += static_cast<std::uint64_t>(draws.Draw(n));
  const double elapsed = threadSeconds() - started;
  drawnSum = drawnSum + sum;  // the outcomes are used, so the draws are made
  return static_cast<double>(games) / elapsed;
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

  std::array<std::vector<double>, 3> rates;   // computed when observed, every tick, draws only
  std::array<std::vector<double>, 2> ratios;  // observed over every tick, draws over observed
  std::printf("%6s %18s %18s %18s %14s %14s\n", "round", "observed, games/s", "every tick, games/s",
              "draws only, games/s", "observed/every", "draws/observed");
  for (std::uint64_t r = 0; r < rounds; ++r) {
    std::array<double, 3> round{};
    for (int k = 0; k < 3; ++k) {
      const int path = r % 2 == 0 ? k : 2 - k;
      if (path == 2) {
        round[2] = drawsRate(games, r);
      } else {
        round[static_cast<std::size_t>(path)] = rate(
            path == 0 ? sim::TickPath::ComputedWhenObserved : sim::TickPath::EveryTick, games, r);
      }
    }
    for (std::size_t k = 0; k < 3; ++k) rates[k].push_back(round[k]);
    ratios[0].push_back(round[0] / round[1]);
    ratios[1].push_back(round[2] / round[0]);
    std::printf("%6llu %18.0f %18.0f %18.0f %14.2f %14.1f\n",
                static_cast<unsigned long long>(r + 1), round[0], round[1], round[2],
                ratios[0].back(), ratios[1].back());
  }
  std::printf("median %18.0f %18.0f %18.0f %14.2f %14.1f\n", median(rates[0]), median(rates[1]),
              median(rates[2]), median(ratios[0]), median(ratios[1]));
  std::printf("(games per second of one core's CPU time)\n");
  return 0;
}
