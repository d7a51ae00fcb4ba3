#include "game/spin_cycle.h"

#include "board/board.h"
#include "reels/reels.h"

namespace quindaro {

namespace {

// The stop pace of a game by its mode: start to left stop, left to right, right to centre.
struct Pace {
  int left;
  int right;
  int centre;
};
constexpr Pace kNormalPace{2000, 1000, 1000};
constexpr Pace kKakuhenPace{1000, 700, 700};

}  // namespace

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
  if (!kakuhen) Bump(m, slot::kEcoPoints, -11);
  const Pace& pace = kakuhen ? kKakuhenPace : kNormalPace;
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
  StopAt(m, 0, m.Draw(kStripLength));
  m.stop(TimerId::Timer4);
  m.enable(TimerId::Timer5);
}

void OnTimer5(Machine& m) {
  // The right reel favours the left symbol; the second draw only when the first is not 1.
  const int bias = m.kakuhen() ? m.Draw(3) : m.Draw(11);
  const int k = bias == 1 ? m.Pos0 : m.Draw(kStripLength);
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
  StopAt(m, 1, m.Draw(kStripLength));
  m.stop(TimerId::Timer6);
  m.enable(TimerId::Timer8);
}

void OnTimer7(Machine& m) {
  const int n = m.kakuhen() ? 3 : 9;
  m.enable(m.Draw(n) == 0 ? TimerId::Hit : TimerId::Out);
  m.stop(TimerId::Timer7);
}

}  // namespace quindaro
