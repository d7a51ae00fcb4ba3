#pragma once

#include "machine/machine.h"

namespace quindaro {

void OnSp(Machine& m);  // reel colour flash during a super presentation

// Super reach, hit: slow and flash, pause, stop on the winning symbol.
void OnHit3(Machine& m);
void OnHit32(Machine& m);
void OnHit33(Machine& m);
// Neighbour reach, hit: slow and flash, pause, stop beside the winner, spin again, show it.
void OnHit4(Machine& m);
void OnHit42(Machine& m);
void OnHit43(Machine& m);
void OnHit44(Machine& m);
void OnHit45(Machine& m);
// Super reach, miss: slow and flash, pause, stop beside the winning symbol.
void OnOut2(Machine& m);
void OnOut22(Machine& m);
void OnOut23(Machine& m);

// The neighbour target: |Ind(0) + Ind(4)| modulo 14, from the two fields as they stand.
int NeighbourTarget(const Machine& m);

}  // namespace quindaro
