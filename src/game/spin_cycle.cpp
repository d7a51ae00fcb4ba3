/*
 * Plays a game as a chain of timers: Timer8 starts the reels, Timer4 stops the left one and Timer5
 * the right. Differing outer symbols lead through Timer6 back to Timer8; equal ones lead to
 * Timer7, which draws hit or miss. The left reel must stop first, because the right stop may copy
 * its position.
 */
#include "game/spin_cycle.h"

#include "board/board.h"
#include "machine/rules.h"
#include "reels/reels.h"

namespace quindaro {

void ClickStart(Machine& m) {
  if (!m.form.button(ButtonId::Start).enabled) return;
  m.enable(TimerId::Timer8);
  m.form.setButtonEnabled(ButtonId::Start, false);
}

void OnTimer8(Machine& m) {
  Bump(m, slot::kGames, +1);
  Bump(m, slot::kCurrentRun, +1);
  // The cost and the pace are decided here, at the game's start.
  const bool kakuhen = m.kakuhen();
  if (!kakuhen) Bump(m, slot::kEcoPoints, -rules::kGameCost);
  const rules::Pace& pace = kakuhen ? rules::kKakuhenPace : rules::kNormalPace;
  m.timers.setInterval(TimerId::Timer4, pace.left);
  m.timers.setInterval(TimerId::Timer5, pace.right);
  m.timers.setInterval(TimerId::Timer6, pace.centre);
  m.enable(TimerId::Timer1);
  m.enable(TimerId::Timer2);
  m.enable(TimerId::Timer3);
  m.enable(TimerId::Timer4);
  m.stop(TimerId::Timer8);
  m.enable(TimerId::Ttai);
  m.stop(TimerId::Ttai2);
}

void OnTimer4(Machine& m) {
  StopAt(m, 0, m.Draw(rules::kSymbolDraw));
  m.stop(TimerId::Timer4);
  m.enable(TimerId::Timer5);
}

void OnTimer5(Machine& m) {
  // The right reel favours the left symbol; the second draw only when the first is not 1.
  const int bias = m.Draw(m.kakuhen() ? rules::kKakuhenBiasDraw : rules::kNormalBiasDraw);
  // The free draw can land on the left symbol too, so a reach comes up more often than the bias
  // draw alone would give.
  const int k = bias == rules::kBiasCopies ? m.Pos0 : m.Draw(rules::kSymbolDraw);
  StopAt(m, 2, k);
  if (SameSymbol(m, 0, 2)) {
    m.enable(TimerId::Timer7);
    m.stop(TimerId::Timer5);
    m.enable(TimerId::Ttai2);
    m.stop(TimerId::Ttai);
  } else {
    m.enable(TimerId::Timer6);
    m.stop(TimerId::Timer5);
  }
}

void OnTimer6(Machine& m) {
  // Left and right already differ here, so this draw cannot complete a line, whatever it gives.
  StopAt(m, 1, m.Draw(rules::kSymbolDraw));
  m.stop(TimerId::Timer6);
  m.enable(TimerId::Timer8);
}

void OnTimer7(Machine& m) {
  const int n = m.kakuhen() ? rules::kKakuhenHitDraw : rules::kNormalHitDraw;
  m.enable(m.Draw(n) == rules::kHitOutcome ? TimerId::Hit : TimerId::Out);
  m.stop(TimerId::Timer7);
}

}  // namespace quindaro
