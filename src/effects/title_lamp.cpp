#include "effects/title_lamp.h"

namespace quindaro {

namespace {
constexpr int kChaseLetters = 7;  // Tai(0)..Tai(6); Tai(7) belongs to the lamp

void PaintTitle(Machine& m, Colour colour) {
  for (int i = 0; i < kChaseLetters; ++i) m.form.setFore(Tai(i), colour);
}
}  // namespace

void OnTtai(Machine& m) {
  PaintTitle(m, colours::Blue);
  const int step = ((m.TaiStep % kChaseLetters) + kChaseLetters) % kChaseLetters;
  m.form.setFore(Tai(step), colours::PaleCyan);
  m.TaiStep = (step + 1) % kChaseLetters;
}

void TtaiTicks(Machine& m, std::uint32_t count) {
  if (count == 0) return;
  // Each step paints the whole title and lights one letter on from the last: the last step,
  // count - 1 letters on, is all that remains.
  const std::int64_t step = (static_cast<std::int64_t>(m.TaiStep) + (count - 1)) % kChaseLetters;
  m.TaiStep = static_cast<std::int32_t>((step + kChaseLetters) % kChaseLetters);
  OnTtai(m);
}

void OnTtai2(Machine& m) {
  PaintTitle(m, m.form.label(Tai(0)).fore == colours::Blue ? colours::PaleCyan : colours::Blue);
}

void OnPre1(Machine& m) {
  m.enable(TimerId::Pre2);
  m.stop(TimerId::Pre1);
  m.form.setFill(Runp(0), colours::Red);
}

void OnPre2(Machine& m) {
  const bool grey = m.form.label(Tai(7)).fore == colours::LampGrey;
  m.form.setFore(Tai(7), grey ? colours::Yellow : colours::LampGrey);
  const bool black = m.form.circle(Runp(1)).fill == colours::Black;
  m.form.setFill(Runp(1), black ? colours::White : colours::Black);
}

void LampOff(Machine& m) {
  m.stop(TimerId::Pre2);
  m.form.setFore(Tai(7), colours::LampGrey);
  m.form.setFill(Runp(0), colours::Black);
  m.form.setFill(Runp(1), colours::Black);
}

}  // namespace quindaro
