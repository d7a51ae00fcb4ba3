#pragma once

#include "machine/machine.h"

namespace quindaro {

// Decides the jackpot the reels show (kakuhen, normal, or promoted by the re-lottery),
// counts it with the reach on `slot`, sets kakuhen mode and starts the celebration.
void Resolve(Machine& m, int slot);

void OnTkaku2(Machine& m);  // kakuhen mode begins
void OnTkaku(Machine& m);   // blinks the kakuhen caption
void OnResel1(Machine& m);  // re-lottery: all reels spin at 100 ms
void OnResel2(Machine& m);  // re-lottery: stop on a kakuhen symbol
void OnHitiv1(Machine& m);  // celebration begins
void OnHitiv2(Machine& m);  // celebration flash step
void OnHitiv3(Machine& m);  // celebration ends: payout, lamp off, next game

}  // namespace quindaro
