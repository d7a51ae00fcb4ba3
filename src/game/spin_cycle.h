#pragma once

#include "machine/machine.h"

namespace quindaro {

// `Start` click: schedules the first game and disables Start for good.
void ClickStart(Machine& m);

void OnTimer8(Machine& m);  // game start
void OnTimer4(Machine& m);  // left stop
void OnTimer5(Machine& m);  // right stop and reach test
void OnTimer6(Machine& m);  // centre stop without a reach
void OnTimer7(Machine& m);  // hit or miss of a reach

}  // namespace quindaro
