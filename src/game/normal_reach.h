#pragma once

#include "machine/machine.h"

namespace quindaro {

// Normal reach, hit: slow, pause, stop on the winning symbol.
void OnHit1(Machine& m);
void OnHit11(Machine& m);
void OnHit12(Machine& m);
// Restart reach, hit: slow, pause, stop on the drawn target, spin again, show the winner.
void OnHit2(Machine& m);
void OnHit20(Machine& m);
void OnHit21(Machine& m);
void OnHit22(Machine& m);
void OnHit23(Machine& m);
// Normal reach, miss: slow, pause, stop on the drawn target.
void OnOut1(Machine& m);
void OnOut11(Machine& m);
void OnOut12(Machine& m);

// Shared by the reach presentations: the centre reel at one symbol per 500 ms, and stopped
// with its normal interval restored.
void SlowCentreReel(Machine& m);
void StopCentreReel(Machine& m);
// The winning stage: the centre reel takes the left reel's symbol, field and position.
void TakeLeftSymbol(Machine& m);
// The winner shown after a restart: the centre reel takes the left reel's caption and
// colour, stops, takes its field and position, and the stage stops itself.
void ShowWinnerAfterRestart(Machine& m, TimerId self);
// A stage's last two steps: enable the next stage, stop itself.
void PassOn(Machine& m, TimerId self, TimerId next);

}  // namespace quindaro
