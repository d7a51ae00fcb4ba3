#pragma once

#include "machine/machine.h"

namespace quindaro {

void OnTtai(Machine& m);   // title chase: the next letter lit
void OnTtai2(Machine& m);  // title blink: all seven letters together
void OnPre1(Machine& m);   // premium lamp lights
void OnPre2(Machine& m);   // premium lamp blinks

// Premium lamp off, at the end of a celebration.
void LampOff(Machine& m);

}  // namespace quindaro
