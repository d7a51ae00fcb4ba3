// Games per second of the simulator's engine at 1, 2, 4, 8 and all hardware threads, as
// ratios to one thread, beside the bare core on one thread (the cost of the engine's
// counting). Every thread count plays the same work per thread: 4 sessions of the given games.
//
//   quindaro_sim_scaling [games per session] [most threads]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "bench_args.h"
#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"
#include "sim/engine/run.h"

namespace {

using namespace quindaro;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The core alone, as quindaro_bench_games plays it: one Game, seeded draws, no counting.
double bareCoreRate(std::uint64_t games) {
  SeededDrawer draws(1);
  Game game(draws);
  game.clickStart();
  const auto started = std::chrono::steady_clock::now();
  while (static_cast<std::uint64_t>(BoardValue(game.machine(), slot::kGames)) < games) {
    game.runFor(60'000);
  }
  return static_cast<double>(BoardValue(game.machine(), slot::kGames)) / seconds(started);
}

double engineRate(unsigned threads, std::uint64_t gamesPerSession) {
  const std::uint64_t sessions = 4 * static_cast<std::uint64_t>(threads);
  const sim::RunIdentity run{QUINDARO_VERSION, 1, gamesPerSession, sessions};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  const auto started = std::chrono::steady_clock::now();
  sim::playSessions(run, {{0, sessions - 1}}, threads, stop, finished);
  return static_cast<double>(finished.load()) / seconds(started);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t args[2] = {100'000, std::max(1u, std::thread::hardware_concurrency())};
  if (!bench::parseCounts(argc, argv, args, "[games per session] [most threads]")) return 2;
  const std::uint64_t games = args[0];
  const auto most = static_cast<unsigned>(std::min<std::uint64_t>(args[1], 1024));

  const double core = bareCoreRate(4 * games);
  std::printf("bare core, 1 thread      %12.0f games/s\n", core);
  std::set<unsigned> counts{1, most};
  for (const unsigned t : {2u, 4u, 8u}) {
    if (t < most) counts.insert(t);
  }
  std::printf("%8s %14s %8s %11s\n", "threads", "games/s", "ratio", "efficiency");
  double one = 0;
  for (const unsigned t : counts) {
    const double rate = engineRate(t, games);
    if (t == 1) {
      one = rate;
      std::printf("%8u %14.0f %8.2f %10.0f %%   (engine: %.1f %% of the bare core's speed)\n", t,
                  rate, 1.0, 100.0, 100 * rate / core);
      continue;
    }
    std::printf("%8u %14.0f %8.2f %10.0f %%\n", t, rate, rate / one, 100 * rate / one / t);
  }
  return 0;
}
