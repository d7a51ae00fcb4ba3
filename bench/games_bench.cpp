// Plays games on the virtual clock with seeded draws, one thread, as fast as the core goes,
// and reports games per second of wall time.

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "bench_args.h"
#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"

int main(int argc, char** argv) {
  using namespace quindaro;
  std::uint64_t games = 1'000'000;
  std::uint64_t seed = 1;
  if (argc > 3) {
    std::fprintf(stderr, "usage: %s [games] [seed]\n", argv[0]);
    return 2;
  }
  if (argc > 1) {
    const auto parsed = bench::parseCount(argv[1]);
    if (!parsed) {
      std::fprintf(stderr, "games must be a positive whole number\n");
      return 2;
    }
    games = *parsed;
  }
  if (argc > 2) {
    const auto parsed = bench::parseCount(argv[2]);
    if (!parsed) {
      std::fprintf(stderr, "seed must be a positive whole number\n");
      return 2;
    }
    seed = *parsed;
  }

  SeededDrawer draws(seed);
  Game game(draws);
  game.clickStart();

  // A virtual minute at a time: some ten games, so checking the count costs nothing.
  constexpr Millis kStep = 60'000;
  const auto started = std::chrono::steady_clock::now();
  while (static_cast<std::uint64_t>(BoardValue(game.machine(), slot::kGames)) < games) {
    game.runFor(kStep);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const Machine& m = game.machine();
  const auto played = static_cast<std::uint64_t>(BoardValue(m, slot::kGames));
  const std::uint64_t ticks = m.timers.ticksDelivered();
  const double virtualHours = static_cast<double>(m.timers.now()) / 3'600'000.0;
  std::printf("games played       %llu\n", static_cast<unsigned long long>(played));
  std::printf("wall time          %.3f s\n", seconds);
  std::printf("games per second   %.0f\n", static_cast<double>(played) / seconds);
  std::printf("ticks delivered    %llu\n", static_cast<unsigned long long>(ticks));
  std::printf("ticks per game     %.1f\n",
              static_cast<double>(ticks) / static_cast<double>(played));
  std::printf("ticks per second   %.0f\n", static_cast<double>(ticks) / seconds);
  std::printf("virtual time       %.1f h (%.0f x real time)\n", virtualHours,
              virtualHours * 3600.0 / seconds);
  std::printf("jackpots           %lld\n",
              static_cast<long long>(BoardValue(m, slot::kKakuhenJackpots) +
                                     BoardValue(m, slot::kNormalJackpots)));
  return 0;
}
