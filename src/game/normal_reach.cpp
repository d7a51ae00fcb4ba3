#include "game/normal_reach.h"

#include "board/board.h"
#include "game/jackpot.h"
#include "reels/reels.h"

namespace quindaro {

void SlowCentreReel(Machine& m) {
  m.enable(TimerId::Timer2);  // already running: keeps running
  m.timers.setInterval(TimerId::Timer2, 500);
}

void StopCentreReel(Machine& m) {
  m.stop(TimerId::Timer2);
  m.timers.setInterval(TimerId::Timer2, 30);
}

void TakeLeftSymbol(Machine& m) {
  m.form.setInd(1, m.form.Ind(0));
  m.Pos1 = m.Pos0;
}

void OnHit1(Machine& m) {
  SlowCentreReel(m);
  m.enable(TimerId::Hit11);
  m.stop(TimerId::Hit1);
}

void OnHit11(Machine& m) {
  m.enable(TimerId::Hit12);
  m.stop(TimerId::Hit11);
}

void OnHit12(Machine& m) {
  if (!SameSymbol(m, 1, 0)) return;
  StopCentreReel(m);
  TakeLeftSymbol(m);
  m.stop(TimerId::Hit12);
  Resolve(m, slot::kNormalHit);
}

void OnHit2(Machine& m) {
  SlowCentreReel(m);
  m.enable(TimerId::Hit20);
  m.stop(TimerId::Hit2);
}

void OnHit20(Machine& m) {
  m.enable(TimerId::Hit21);
  m.stop(TimerId::Hit20);
}

void OnHit21(Machine& m) {
  if (m.form.Ind(1) != m.form.Ind(4)) return;
  StopCentreReel(m);  // it shows the drawn target
  m.enable(TimerId::Hit22);
  m.stop(TimerId::Hit21);
}

// When the drawn target is the winning symbol itself the reel already shows it: there is
// nothing to restart, but the presentation must still end in Resolve, or the reach and the
// jackpot would go uncounted and no next game would follow. Hit23 then shows the winner a
// second later without the reel spinning again.
void OnHit22(Machine& m) {
  if (!SameSymbol(m, 1, 0)) m.enable(TimerId::Timer2);
  m.enable(TimerId::Hit23);
  m.stop(TimerId::Hit22);
}

void OnHit23(Machine& m) {
  const Label& left = m.form.label(Waku(0));
  m.form.setCaption(Waku(1), left.caption);
  m.form.setFore(Waku(1), left.fore);
  m.stop(TimerId::Timer2);
  TakeLeftSymbol(m);
  m.stop(TimerId::Hit23);
  Resolve(m, slot::kNormalHit);
}

void OnOut1(Machine& m) {
  SlowCentreReel(m);
  m.enable(TimerId::Out11);
  m.stop(TimerId::Out1);
}

void OnOut11(Machine& m) {
  m.enable(TimerId::Out12);
  m.stop(TimerId::Out11);
}

void OnOut12(Machine& m) {
  if (m.form.Ind(1) != m.form.Ind(4)) return;
  StopCentreReel(m);  // the target is never the winning symbol
  m.stop(TimerId::Out12);
  Bump(m, slot::kNormalMiss, +1);
  m.enable(TimerId::Timer8);
}

}  // namespace quindaro
