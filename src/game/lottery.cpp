#include "game/lottery.h"

#include <array>

#include "reels/reels.h"

namespace quindaro {

namespace {

void StartEcoNotice(Machine& m) {
  m.enable(TimerId::EcoT1);
  m.enable(TimerId::EcoT2);
}

// The Eco notice with 1 chance in 3.
void MaybeEcoNotice(Machine& m) {
  if (m.Draw(3) == 1) StartEcoNotice(m);
}

// A neighbour stop's offset from the left symbol.
void DrawNeighbourOffset(Machine& m) { m.form.setInd(4, m.Draw(2) == 0 ? "-1" : "1"); }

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

  const int c = m.Draw(20);
  if (c <= 1) {
    MaybeEcoNotice(m);
    m.enable(TimerId::Hit1);
  } else if (c == 2) {
    MaybeEcoNotice(m);  // drawn before the target
    SetIndNumber(m, 4, m.Draw(14));
    m.enable(TimerId::Hit2);
  } else if (c <= 6) {
    StartEcoNotice(m);
    m.HitSlot = 16;
    m.enable(TimerId::Hit3);
  } else if (c <= 8) {
    StartEcoNotice(m);
    DrawNeighbourOffset(m);
    m.HitSlot = 16;
    m.enable(TimerId::Hit4);
  } else if (c <= 16) {
    m.enable(TimerId::Gungo);
    m.HitSlot = 18;
    m.enable(TimerId::Hit3);
  } else {
    m.enable(TimerId::Gungo);
    DrawNeighbourOffset(m);
    m.HitSlot = 18;
    m.enable(TimerId::Hit4);
  }
  m.stop(TimerId::Hit);
}

void OnOut(Machine& m) {
  const int c = m.Draw(20);
  if (c <= 12) {
    MaybeEcoNotice(m);
    // The target is never the left symbol, and always on the strip.
    int t = m.Draw(14);
    const int left = IndNumber(m, 0);
    if (t == left) t = left != 0 ? left - 1 : 1;
    SetIndNumber(m, 4, t);
    m.enable(TimerId::Out1);
  } else if (c <= 17) {
    StartEcoNotice(m);
    DrawNeighbourOffset(m);
    m.OutSlot = 17;
    m.enable(TimerId::Out2);
  } else {
    m.enable(TimerId::Gungo);
    DrawNeighbourOffset(m);
    m.OutSlot = 19;
    m.enable(TimerId::Out2);
  }
  m.stop(TimerId::Out);
}

}  // namespace quindaro
