/*
 * Plays the flashing reaches on the centre reel: it slows, pauses, then a polling stage waits for
 * the wanted symbol. The chain from Hit3 stops on the winner, the one from Hit4 stops beside it
 * and spins again, and the one from Out2 ends beside it. HitSlot or OutSlot must be set before the
 * final stage, which counts the reach there.
 */
#include "game/super_reach.h"

#include <cstdlib>

#include "board/board.h"
#include "game/jackpot.h"
#include "game/normal_reach.h"
#include "reels/reels.h"

namespace quindaro {

namespace {

void SlowAndFlash(Machine& m) {
  SlowCentreReel(m);
  m.enable(TimerId::Sp);
}

// The neighbour stop: does the centre reel show the symbol beside the winning one?
bool ShowsNeighbour(const Machine& m) {
  return m.form.label(Youso(NeighbourTarget(m))).caption == m.form.label(Waku(1)).caption;
}

}  // namespace

int NeighbourTarget(const Machine& m) {
  // A sum of 14 wraps to 0, while a sum of -1 becomes 1 rather than 13.
  return std::abs(IndNumber(m, 0) + IndNumber(m, kStopTarget)) % kStripLength;
}

void OnSp(Machine& m) { FlashWaku(m); }

void OnHit3(Machine& m) {
  SlowAndFlash(m);
  PassOn(m, TimerId::Hit3, TimerId::Hit32);
}

void OnHit32(Machine& m) { PassOn(m, TimerId::Hit32, TimerId::Hit33); }

void OnHit33(Machine& m) {
  // Until the symbols match, the timer stays enabled and the test repeats on its next tick.
  if (!SameSymbol(m, 1, 0)) return;
  StopCentreReel(m);
  TakeLeftSymbol(m);
  m.stop(TimerId::Hit33);
  m.stop(TimerId::Sp);
  SettleWaku(m);
  Resolve(m, m.HitSlot);
}

void OnHit4(Machine& m) {
  SlowAndFlash(m);
  PassOn(m, TimerId::Hit4, TimerId::Hit42);
}

void OnHit42(Machine& m) { PassOn(m, TimerId::Hit42, TimerId::Hit43); }

void OnHit43(Machine& m) {
  if (!ShowsNeighbour(m)) return;
  StopCentreReel(m);
  m.stop(TimerId::Sp);
  m.enable(TimerId::Hit44);
  SettleWaku(m);
  m.stop(TimerId::Hit43);
}

void OnHit44(Machine& m) {
  // StopCentreReel has restored the normal interval, so this second spin is not slowed.
  m.enable(TimerId::Timer2);
  PassOn(m, TimerId::Hit44, TimerId::Hit45);
}

void OnHit45(Machine& m) {
  ShowWinnerAfterRestart(m, TimerId::Hit45);
  Resolve(m, m.HitSlot);
}

void OnOut2(Machine& m) {
  SlowAndFlash(m);
  PassOn(m, TimerId::Out2, TimerId::Out22);
}

void OnOut22(Machine& m) { PassOn(m, TimerId::Out22, TimerId::Out23); }

void OnOut23(Machine& m) {
  if (!ShowsNeighbour(m)) return;
  StopCentreReel(m);
  m.stop(TimerId::Sp);
  SettleWaku(m);
  m.stop(TimerId::Out23);
  Bump(m, m.OutSlot, +1);
  m.enable(TimerId::Timer8);
}

}  // namespace quindaro
