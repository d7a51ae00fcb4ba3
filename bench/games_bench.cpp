// Games per second of wall time on the virtual clock, one thread, as fast as the core goes:
// seeded play from one Start, a given number of games per run (the argument). Run k plays the
// games of seed k, as the window started with `--seed k` does; the game alone, without the
// host's narrator, so that the figure is the core's own.
//
//   quindaro_bench_games                                  100,000 games a run
//   quindaro_bench_games --benchmark_repetitions=5        with mean, median and spread
//   quindaro_bench_games --benchmark_format=json          as JSON
#include <benchmark/benchmark.h>

#include <cstdint>

#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"
#include "host/host.h"

namespace quindaro {
namespace {

void PlayGames(benchmark::State& state) {
  const auto games = static_cast<std::int64_t>(state.range(0));
  std::uint64_t ticks = 0;
  std::int64_t played = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    SeededDrawer draws = seededDraws(seed++);
    Game game(draws);
    game.clickStart();
    // A virtual minute at a time: some ten games, so checking the count costs nothing.
    while (BoardValue(game.machine(), slot::kGames) < games) game.runFor(60'000);
    played += BoardValue(game.machine(), slot::kGames);
    ticks += game.machine().timers.ticksDelivered();
  }
  state.counters["games_per_second"] =
      benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
  state.counters["ticks_per_game"] =
      static_cast<double>(ticks) / static_cast<double>(played > 0 ? played : 1);
}
BENCHMARK(PlayGames)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quindaro

BENCHMARK_MAIN();
