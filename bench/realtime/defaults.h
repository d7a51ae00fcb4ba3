#pragma once

#include <cstdint>

namespace quindaro::bench {

// The real-time benchmark's default run: the games of `quindaro --seed 6211`. Its first ten
// games hold every kind of tick there is: normal and super reaches, each once won and once
// missed, a group reach won, two kakuhen jackpots and the eight kakuhen games they bring, a
// normal jackpot, both notices and the premium lamp, so pollers, 1 ms stages and presentations
// are all measured. A run lasts about 105 s. (tests/bench checks that the run still holds all
// of this.)
inline constexpr std::uint64_t kDefaultSeed = 6211;
inline constexpr int kDefaultGames = 10;
// Runs of each host, interleaved (host, naive, naive, host, ...).
inline constexpr int kDefaultRuns = 2;

}  // namespace quindaro::bench
