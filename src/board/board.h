#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace quindaro {

// Board slots: the index of a value label `Date1(slot)`.
namespace slot {
inline constexpr int kGames = 10;
inline constexpr int kCurrentRun = 11;
inline constexpr int kKakuhenJackpots = 12;
inline constexpr int kNormalJackpots = 13;
inline constexpr int kNormalHit = 14;  // normal and restart reaches that hit; 15 missed
inline constexpr int kNormalMiss = 15;
inline constexpr int kSuperHit = 16;  // 17 missed
inline constexpr int kSuperMiss = 17;
inline constexpr int kGroupHit = 18;  // 19 missed
inline constexpr int kGroupMiss = 19;
inline constexpr int kEcoPoints = 21;
inline constexpr int kRelottery = 23;
}  // namespace slot

// Adds d to the figure shown by `Date1(slot)`: reads the caption's leading number (none reads
// as 0), adds in 64 bits and writes the sum back as decimal text (kept as a number by the
// form until the caption is read).
void Bump(Machine& m, int slot, std::int64_t d);

// The figure a board slot shows.
std::int64_t BoardValue(const Machine& m, int slot);

// The current run starts again: `Date1(11)` = "0".
void ResetCurrentRun(Machine& m);

}  // namespace quindaro
