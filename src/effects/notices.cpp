#include "effects/notices.h"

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

}  // namespace quindaro
