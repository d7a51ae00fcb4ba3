#include "effects/notices.h"

#include <algorithm>

#include "machine/layout.h"

namespace quindaro {

namespace {
constexpr int kScrollStep = 170;

void HideEcoWords(Machine& m) {
  for (int i = 0; i < ids::kEcoCount; ++i) m.form.setVisible(Eco(i), false);
}
}  // namespace

void OnEcoT1(Machine& m) {
  HideEcoWords(m);
  m.form.setVisible(Eco(m.Draw(5)), true);
}

std::uint32_t EcoT1Ticks(Machine& m, std::uint32_t count) {
  if (count == 0) return 0;
  for (std::uint32_t k = 1; k < count; ++k) m.Draw(5);  // places no one sees
  OnEcoT1(m);
  return count;
}

void OnEcoT2(Machine& m) {
  m.stop(TimerId::EcoT1);
  HideEcoWords(m);
  m.stop(TimerId::EcoT2);
}

// The scroll ends when `Gun(4)` has passed wholly beyond the left edge. The test is made
// afresh for every word against `Gun(4)` as it stands, and `Gun(4)` itself moves at i = 4, so
// the last tick moves words 0 to 4 and then puts all six back.
void OnGungo(Machine& m) {
  for (int i = 0; i < ids::kGunCount; ++i) {
    const Rect& leader = m.form.label(Gun(4)).rect;
    if (leader.left > -leader.width) {
      m.form.setVisible(Gun(i), true);
      m.form.setLeft(Gun(i), m.form.label(Gun(i)).rect.left - kScrollStep);
    } else {
      for (int j = 0; j < ids::kGunCount; ++j) m.form.setLeft(Gun(j), layout::gunStartLeft(j));
      m.stop(TimerId::Gungo);
    }
  }
}

std::uint32_t GungoTicks(Machine& m, std::uint32_t count) {
  std::uint32_t played = 0;
  while (played < count) {
    // While Gun(4) stays short of the edge after its own step, a step moves all six words and
    // shows them: that many steps at once. The step after them is played as it is.
    const Rect& leader = m.form.label(Gun(4)).rect;
    const std::int64_t whole = (std::int64_t{leader.left} + leader.width - 1) / kScrollStep;
    if (whole > 0) {
      const auto steps = static_cast<std::uint32_t>(std::min<std::int64_t>(whole, count - played));
      for (int i = 0; i < ids::kGunCount; ++i) {
        m.form.setVisible(Gun(i), true);
        m.form.setLeft(Gun(i),
                       m.form.label(Gun(i)).rect.left - kScrollStep * static_cast<int>(steps));
      }
      played += steps;
      continue;
    }
    OnGungo(m);
    ++played;
    if (!m.timers.enabled(TimerId::Gungo)) break;
  }
  return played;
}

}  // namespace quindaro
