#include "game/normal_reach.h"

#include "board/board.h"
#include "game/jackpot.h"
#include "machine/rules.h"
#include "reels/reels.h"

namespace quindaro {

void SlowCentreReel(Machine& m) {
  m.enable(TimerId::Timer2);  // already running: keeps running
  m.timers.setInterval(TimerId::Timer2, rules::kSlowSpin);
}

void StopCentreReel(Machine& m) {
  m.stop(TimerId::Timer2);
  m.timers.setInterval(TimerId::Timer2, SpinInterval(1));
}

void TakeLeftSymbol(Machine& m) {
  m.form.copyInd(1, 0);
  m.Pos1 = m.Pos0;
}

void PassOn(Machine& m, TimerId self, TimerId next) {
  m.enable(next);
  m.stop(self);
}

void ShowWinnerAfterRestart(Machine& m, TimerId self) {
  const Label& left = m.form.label(Waku(0));
  m.form.setCaption(Waku(1), left.caption);
  m.form.setFore(Waku(1), left.fore);
  m.stop(TimerId::Timer2);
  TakeLeftSymbol(m);
  m.stop(self);
}

void OnHit1(Machine& m) {
  SlowCentreReel(m);
  PassOn(m, TimerId::Hit1, TimerId::Hit11);
}

void OnHit11(Machine& m) { PassOn(m, TimerId::Hit11, TimerId::Hit12); }

void OnHit12(Machine& m) {
  if (!SameSymbol(m, 1, 0)) return;
  StopCentreReel(m);
  TakeLeftSymbol(m);
  m.stop(TimerId::Hit12);
  Resolve(m, slot::kNormalHit);
}

void OnHit2(Machine& m) {
  SlowCentreReel(m);
  PassOn(m, TimerId::Hit2, TimerId::Hit20);
}

void OnHit20(Machine& m) { PassOn(m, TimerId::Hit20, TimerId::Hit21); }

void OnHit21(Machine& m) {
  if (!m.form.indEquals(1, kStopTarget)) return;
  StopCentreReel(m);  // it shows the drawn target
  PassOn(m, TimerId::Hit21, TimerId::Hit22);
}

// When the drawn target is the winning symbol itself the reel already shows it: there is
// nothing to restart, but the presentation must still end in Resolve, or the reach and the
// jackpot would go uncounted and no next game would follow. Hit23 then shows the winner a
// second later without the reel spinning again.
void OnHit22(Machine& m) {
  if (!SameSymbol(m, 1, 0)) m.enable(TimerId::Timer2);
  PassOn(m, TimerId::Hit22, TimerId::Hit23);
}

void OnHit23(Machine& m) {
  ShowWinnerAfterRestart(m, TimerId::Hit23);
  Resolve(m, slot::kNormalHit);
}

void OnOut1(Machine& m) {
  SlowCentreReel(m);
  PassOn(m, TimerId::Out1, TimerId::Out11);
}

void OnOut11(Machine& m) { PassOn(m, TimerId::Out11, TimerId::Out12); }

void OnOut12(Machine& m) {
  if (!m.form.indEquals(1, kStopTarget)) return;
  StopCentreReel(m);  // the target is never the winning symbol
  m.stop(TimerId::Out12);
  Bump(m, slot::kNormalMiss, +1);
  m.enable(TimerId::Timer8);
}

}  // namespace quindaro
