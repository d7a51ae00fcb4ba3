#pragma once

#include <cstdint>

namespace quindaro::bench {

// The real-time benchmark's default run. Seed 2666's first ten games hold every kind of tick
// there is: normal and super reaches, two of them jackpots and two misses, a kakuhen jackpot
// and the kakuhen games it brings, a normal jackpot that ends them, both notices and the
// premium lamp, so pollers, 1 ms stages and presentations are all measured. A run lasts about
// 85 s. (tests/bench checks that the run still holds all of this.)
inline constexpr std::uint64_t kDefaultSeed = 2666;
inline constexpr int kDefaultGames = 10;
// Runs of each host, interleaved (host, naive, naive, host, ...).
inline constexpr int kDefaultRuns = 2;

}  // namespace quindaro::bench
