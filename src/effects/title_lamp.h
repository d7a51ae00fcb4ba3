#pragma once

#include <cstdint>

#include "machine/machine.h"

namespace quindaro {

void OnTtai(Machine& m);  // title chase: the next letter lit
// `count` chase steps with nothing in between, in one: only the last one shows.
void TtaiTicks(Machine& m, std::uint32_t count);
void OnTtai2(Machine& m);  // title blink: all seven letters together
void OnPre1(Machine& m);   // premium lamp lights
void OnPre2(Machine& m);   // premium lamp blinks

// Premium lamp off, at the end of a celebration.
void LampOff(Machine& m);

}  // namespace quindaro
