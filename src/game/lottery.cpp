#include "game/lottery.h"

#include <array>

#include "board/board.h"
#include "reels/reels.h"

namespace quindaro {

namespace {

// How a reach is announced.
enum class Notice : std::uint8_t {
  EcoOneInThree,  // the Eco notice with 1 chance in 3
  Eco,            // the Eco notice
  Group,          // the group notice
};

// What the centre reel is to stop on, written to `Ind(4)`.
enum class Target : std::uint8_t {
  Unchanged,  // the winning symbol: the field is not written
  Drawn,      // an absolute index, drawn over 14 (the restart hit)
  Miss,       // an absolute index drawn over 14, moved off the left symbol (the normal miss)
  Neighbour,  // an offset from the left symbol, -1 or 1 by a draw over 2
};

// One row of a lottery's table: the kinds drawn over 20 up to `last`, and what they do.
struct Kind {
  int last;
  Notice notice;
  Target target;
  std::int16_t slot;  // the HitSlot or OutSlot written, 0 for none
  TimerId chain;      // the presentation started
};

constexpr std::array<Kind, 6> kHitKinds{{
    {1, Notice::EcoOneInThree, Target::Unchanged, 0, TimerId::Hit1},
    {2, Notice::EcoOneInThree, Target::Drawn, 0, TimerId::Hit2},
    {6, Notice::Eco, Target::Unchanged, slot::kSuperHit, TimerId::Hit3},
    {8, Notice::Eco, Target::Neighbour, slot::kSuperHit, TimerId::Hit4},
    {16, Notice::Group, Target::Unchanged, slot::kGroupHit, TimerId::Hit3},
    {19, Notice::Group, Target::Neighbour, slot::kGroupHit, TimerId::Hit4},
}};

constexpr std::array<Kind, 3> kOutKinds{{
    {12, Notice::EcoOneInThree, Target::Miss, 0, TimerId::Out1},
    {17, Notice::Eco, Target::Neighbour, slot::kSuperMiss, TimerId::Out2},
    {19, Notice::Group, Target::Neighbour, slot::kGroupMiss, TimerId::Out2},
}};

template <std::size_t N>
const Kind& KindFor(const std::array<Kind, N>& kinds, int c) {
  for (const Kind& kind : kinds) {
    if (c <= kind.last) return kind;
  }
  return kinds.back();
}

void Announce(Machine& m, Notice notice) {
  if (notice == Notice::EcoOneInThree && m.Draw(3) != 1) return;
  if (notice == Notice::Group) {
    m.enable(TimerId::Gungo);
    return;
  }
  m.enable(TimerId::EcoT1);
  m.enable(TimerId::EcoT2);
}

// Drawn after the notice: the order decides which draw of the sequence each use receives.
void Aim(Machine& m, Target target) {
  switch (target) {
    case Target::Unchanged:
      return;
    case Target::Drawn:
      SetIndNumber(m, kStopTarget, m.Draw(kStripLength));
      return;
    case Target::Miss: {
      // Never the left symbol, and always on the strip.
      int t = m.Draw(kStripLength);
      const int left = IndNumber(m, 0);
      if (t == left) t = left != 0 ? left - 1 : 1;
      SetIndNumber(m, kStopTarget, t);
      return;
    }
    case Target::Neighbour:
      m.form.setInd(kStopTarget, m.Draw(2) == 0 ? "-1" : "1");
      return;
  }
}

// The lamp draws that light the premium lamp, and the delay after which it lights.
struct LampDraw {
  int draw;
  int delay;  // ms
};
constexpr std::array<LampDraw, 4> kLampDraws{{{1, 100}, {5, 1000}, {9, 3000}, {13, 5000}}};

}  // namespace

void OnHit(Machine& m) {
  // The lamp is drawn before the kind, independently of it: 4 draws in 15 light it, each
  // after its own delay.
  const int lamp = m.Draw(15);
  for (const LampDraw& entry : kLampDraws) {
    if (entry.draw != lamp) continue;
    m.timers.setInterval(TimerId::Pre1, entry.delay);
    m.enable(TimerId::Pre1);
  }

  const Kind& kind = KindFor(kHitKinds, m.Draw(20));
  Announce(m, kind.notice);
  Aim(m, kind.target);
  if (kind.slot != 0) m.HitSlot = kind.slot;
  m.enable(kind.chain);
  m.stop(TimerId::Hit);
}

void OnOut(Machine& m) {
  const Kind& kind = KindFor(kOutKinds, m.Draw(20));
  Announce(m, kind.notice);
  Aim(m, kind.target);
  if (kind.slot != 0) m.OutSlot = kind.slot;
  m.enable(kind.chain);
  m.stop(TimerId::Out);
}

}  // namespace quindaro
