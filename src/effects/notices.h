#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace quindaro {

void OnEcoT1(Machine& m);  // Eco notice: one word at a random place
void OnEcoT2(Machine& m);  // Eco notice ends
void OnGungo(Machine& m);  // group notice: one scroll step

// `count` ticks with nothing in between, in one; they return how many were played.
// The Eco notice draws a place on every tick, and only the last one shows.
std::uint32_t EcoT1Ticks(Machine& m, std::uint32_t count);
// The scroll moves every word by as many steps at once, up to the step that ends it, where
// Gungo stops itself and the ticks after it never come.
std::uint32_t GungoTicks(Machine& m, std::uint32_t count);

}  // namespace quindaro
