#pragma once

#include "machine/machine.h"

namespace quindaro {

void OnHit(Machine& m);  // reach lottery for a hit: lamp, kind, notice, target, slot
void OnOut(Machine& m);  // reach lottery for a miss: kind, notice, target, slot

}  // namespace quindaro
