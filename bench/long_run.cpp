// Long play with the program's own generator (clock re-seeded before every draw): at every
// game start the board must agree with what was played and no game may take longer than
// the longest timeline; resident memory must not grow.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "bench_args.h"
#include "common/draw.h"
#include "game/game.h"
#include "support/play_check.h"

namespace {

struct Resident {
  long long total = -1;      // bytes resident
  long long anonymous = -1;  // of which not backed by a file: the heap and the stacks
};

// From /proc/self/statm: its second field is the resident size and its third the resident
// pages shared with files, both in pages.
Resident resident() {
  std::ifstream statm("/proc/self/statm");
  long long size = 0;
  long long total = 0;
  long long shared = 0;
  if (!(statm >> size >> total >> shared)) return {};
  const long long page = sysconf(_SC_PAGESIZE);
  return {total * page, (total - shared) * page};
}

void report(std::uint64_t games, const Resident& r) {
  std::printf("after %llu games: resident %lld KiB (anonymous %lld KiB)\n",
              static_cast<unsigned long long>(games), r.total / 1024, r.anonymous / 1024);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quindaro;
  std::uint64_t games = 10'000'000;
  constexpr std::uint64_t kWarmUp = 100'000;
  if (argc > 2) {
    std::fprintf(stderr, "usage: %s [games]\n", argv[0]);
    return 2;
  }
  if (argc > 1) {
    const auto parsed = bench::parseCount(argv[1]);
    if (!parsed || *parsed < kWarmUp) {
      std::fprintf(stderr, "games must be a whole number of at least %llu\n",
                   static_cast<unsigned long long>(kWarmUp));
      return 2;
    }
    games = *parsed;
  }

  ClockReseededSource source;
  UniformDrawer draws(source);
  Game game(draws);
  testing::PlayCheck check(game);
  // Both readings follow the same code: the output and the reader have run once before the
  // first, so pages they touch for the first time do not count as growth.
  report(0, resident());
  const auto started = std::chrono::steady_clock::now();

  check.play(kWarmUp);
  const Resident warm = resident();
  report(check.games(), warm);

  if (check.ok()) check.play(games);
  const Resident end = resident();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  report(check.games(), end);
  std::printf("wall time %.1f s, %.0f games per second\n", seconds,
              static_cast<double>(check.games()) / seconds);
  std::printf("reaches %llu, jackpots %llu\n", static_cast<unsigned long long>(check.reaches()),
              static_cast<unsigned long long>(check.jackpots()));
  std::printf("game length: shortest %lld ms, longest %lld ms (bound %lld ms)\n",
              static_cast<long long>(check.shortestGap()),
              static_cast<long long>(check.longestGap()),
              static_cast<long long>(testing::PlayCheck::kLongestGame));

  bool ok = true;
  if (!check.ok()) {
    std::printf("FAILED: %s\n", check.failure().c_str());
    ok = false;
  }
  if (warm.total <= 0 || end.total <= 0) {
    std::printf("FAILED: cannot read /proc/self/statm\n");
    ok = false;
  } else if (static_cast<double>(end.total) > 1.05 * static_cast<double>(warm.total)) {
    std::printf(
        "FAILED: resident memory grew by %.1f %%\n",
        100.0 * static_cast<double>(end.total - warm.total) / static_cast<double>(warm.total));
    ok = false;
  }
  std::printf("%s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}
