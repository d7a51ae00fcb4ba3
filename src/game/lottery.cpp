#include "game/lottery.h"

#include <array>

#include "board/board.h"
#include "machine/rules.h"
#include "reels/reels.h"

namespace quindaro {

namespace {

using rules::LotteryRow;
using rules::Notice;
using rules::ReachKind;
using rules::StopTarget;

template <std::size_t N>
const LotteryRow& RowFor(const std::array<LotteryRow, N>& rows, int c) {
  for (const LotteryRow& row : rows) {
    if (c <= row.last) return row;
  }
  return rows.back();
}

// The board slot a super or group reach is counted under when it resolves; a normal reach's
// presentation names its own slot, so nothing is written for it.
int HitSlotOf(ReachKind kind) {
  return kind == ReachKind::Super   ? slot::kSuperHit
         : kind == ReachKind::Group ? slot::kGroupHit
                                    : 0;
}
int OutSlotOf(ReachKind kind) {
  return kind == ReachKind::Super   ? slot::kSuperMiss
         : kind == ReachKind::Group ? slot::kGroupMiss
                                    : 0;
}

void Announce(Machine& m, Notice notice) {
  if (notice == Notice::EcoOneInThree && m.Draw(rules::kNoticeDraw) != rules::kNoticeShown) return;
  if (notice == Notice::Group) {
    m.enable(TimerId::Gungo);
    return;
  }
  m.enable(TimerId::EcoT1);
  m.enable(TimerId::EcoT2);
}

// Drawn after the notice: the order decides which draw of the sequence each use receives.
void Aim(Machine& m, StopTarget target) {
  switch (target) {
    case StopTarget::Winner:
      return;
    case StopTarget::Drawn:
      SetIndNumber(m, kStopTarget, m.Draw(rules::kSymbolDraw));
      return;
    case StopTarget::DrawnNotLeft: {
      // Never the left symbol, and always on the strip.
      int t = m.Draw(rules::kSymbolDraw);
      const int left = IndNumber(m, 0);
      if (t == left) t = left != 0 ? left - 1 : 1;
      SetIndNumber(m, kStopTarget, t);
      return;
    }
    case StopTarget::Neighbour:
      SetIndNumber(
          m, kStopTarget,
          rules::kNeighbourOffsets[static_cast<std::size_t>(m.Draw(rules::kNeighbourDraw))]);
      return;
  }
}

}  // namespace

void OnHit(Machine& m) {
  // The lamp is drawn before the kind, independently of it: 4 draws in 15 light it, each
  // after its own delay.
  const int lamp = m.Draw(rules::kLampDraw);
  for (const rules::LampOutcome& entry : rules::kLampOutcomes) {
    if (entry.draw != lamp) continue;
    m.timers.setInterval(TimerId::Pre1, entry.delay);
    m.enable(TimerId::Pre1);
  }

  const LotteryRow& row = RowFor(rules::kHitRows, m.Draw(rules::kKindDraw));
  Announce(m, row.notice);
  Aim(m, row.target);
  if (const int counted = HitSlotOf(row.kind); counted != 0)
    m.HitSlot = static_cast<std::int16_t>(counted);
  m.enable(row.chain);
  m.stop(TimerId::Hit);
}

void OnOut(Machine& m) {
  const LotteryRow& row = RowFor(rules::kMissRows, m.Draw(rules::kKindDraw));
  Announce(m, row.notice);
  Aim(m, row.target);
  if (const int counted = OutSlotOf(row.kind); counted != 0)
    m.OutSlot = static_cast<std::int16_t>(counted);
  m.enable(row.chain);
  m.stop(TimerId::Out);
}

}  // namespace quindaro
