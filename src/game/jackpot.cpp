/*
 * Carries a won reach from its counters to the next game through timer handlers that hand over to
 * one another. Resolve starts the celebration at Hitiv1 directly, or sends the reels through
 * Resel1 and Resel2 first, and both routes meet at Hitiv1. Hitiv2 then flashes until Hitiv3 pays
 * out and enables Timer8.
 */
#include "game/jackpot.h"

#include "board/board.h"
#include "effects/title_lamp.h"
#include "machine/rules.h"
#include "reels/reels.h"

namespace quindaro {

void Resolve(Machine& m, int slot) {
  if (ShowsKakuhenSymbol(m, 0)) {
    m.enable(TimerId::Hitiv1);
    Bump(m, slot::kKakuhenJackpots, +1);
    Bump(m, slot, +1);
    m.enable(TimerId::Tkaku2);
    return;
  }
  // Without a kakuhen symbol on the left reel, one outcome of this draw still promotes the
  // jackpot.
  if (m.Draw(rules::kRelotteryDraw) != rules::kPromotionOutcome) {
    m.enable(TimerId::Hitiv1);
    Bump(m, slot::kNormalJackpots, +1);
    Bump(m, slot, +1);
    m.stop(TimerId::Tkaku);  // kakuhen mode ends now
    m.form.setVisible(Kaku(), false);
    return;
  }
  // The promoted jackpot is counted before the reels show it; Hitiv1 is left to OnResel2, so the
  // celebration waits for the re-lottery spin.
  m.enable(TimerId::Resel1);
  Bump(m, slot::kKakuhenJackpots, +1);
  Bump(m, slot, +1);
  m.enable(TimerId::Tkaku2);
  Bump(m, slot::kRelottery, +1);
}

void OnTkaku2(Machine& m) {
  m.enable(TimerId::Tkaku);  // stays on if already on
  m.stop(TimerId::Tkaku2);
}

void OnTkaku(Machine& m) { m.form.setVisible(Kaku(), !m.form.label(Kaku()).visible); }

void OnResel1(Machine& m) {
  for (int r = 0; r < kReelCount; ++r) {
    m.enable(ReelTimer(r));
    m.timers.setInterval(ReelTimer(r), rules::kRelotterySpin);
  }
  m.enable(TimerId::Resel2);
  m.stop(TimerId::Resel1);
}

void OnResel2(Machine& m) {
  for (int r = 0; r < kReelCount; ++r) {
    m.stop(ReelTimer(r));
    // OnTimer8 enables the reel timers without setting their intervals, so the normal ones must be
    // back before the next game.
    m.timers.setInterval(ReelTimer(r), SpinInterval(r));
  }
  m.stop(TimerId::Resel2);
  // Fields and positions keep the last spin tick's values: the next game spins on from there.
  const int k = rules::kRelotterySymbols[static_cast<std::size_t>(
      m.Draw(static_cast<int>(rules::kRelotterySymbols.size())))];
  for (int r = 0; r < kReelCount; ++r) ShowSymbol(m, r, k);
  m.enable(TimerId::Hitiv1);
}

void OnHitiv1(Machine& m) {
  m.enable(TimerId::Hitiv2);
  m.enable(TimerId::Hitiv3);
  m.stop(TimerId::Hitiv1);
}

void OnHitiv2(Machine& m) { FlashWaku(m); }

void OnHitiv3(Machine& m) {
  m.stop(TimerId::Hitiv2);
  ResetCurrentRun(m);
  Bump(m, slot::kEcoPoints, +rules::kJackpotPayout);
  SettleWaku(m);
  LampOff(m);
  m.enable(TimerId::Timer8);
  m.stop(TimerId::Hitiv3);
}

}  // namespace quindaro
