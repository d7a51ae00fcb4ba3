#pragma once

#include "machine/machine.h"

namespace quindaro {

void OnEcoT1(Machine& m);  // Eco notice: one word at a random place
void OnEcoT2(Machine& m);  // Eco notice ends
void OnGungo(Machine& m);  // group notice: one scroll step

}  // namespace quindaro
