#include "reels/reels.h"

#include <array>

#include "timers/roster.h"

namespace quindaro {

namespace {
// Pale variants of the two class colours, shown while the reels flash.
struct ColourPair {
  Colour full;
  Colour pale;
};
constexpr std::array<ColourPair, 2> kFlashPairs{
    {{colours::Green, colours::PaleGreen}, {colours::Magenta, colours::PaleMagenta}}};

}  // namespace

TimerId ReelTimer(int r) {
  static constexpr std::array<TimerId, kReelCount> kTimers{TimerId::Timer1, TimerId::Timer2,
                                                           TimerId::Timer3};
  return kTimers[static_cast<std::size_t>(r)];
}

int SpinInterval(int r) { return startInterval(ReelTimer(r)); }

void ShowSymbol(Machine& m, int r, int k) { m.form.showLike(Waku(r), Youso(k)); }

void StopAt(Machine& m, int r, int k) {
  m.stop(ReelTimer(r));
  m.form.setIndNumber(r, k);
  ShowSymbol(m, r, k);
  m.Pos(r) = k;
}

// Positions stay on the strip, but one set from outside need not be: modulo 14 all the same.
int OnStrip(std::int64_t position) {
  return static_cast<int>(((position % kStripLength) + kStripLength) % kStripLength);
}

void SpinTickFromOffStrip(Machine& m, int r) {
  m.Pos(r) = OnStrip(m.Pos(r));
  SpinTick(m, r);
}

void SpinTicks(Machine& m, int r, std::uint32_t count) {
  if (count == 0) return;
  // Each step shows the position and moves on by one, and a step shows nothing that the next
  // does not overwrite: the last one, count - 1 places on, is all that remains.
  std::int32_t& position = m.Pos(r);
  position = OnStrip(static_cast<std::int64_t>(position) + (count - 1));
  SpinTick(m, r);
}

bool SameSymbol(const Machine& m, int a, int b) {
  return m.form.label(Waku(a)).caption == m.form.label(Waku(b)).caption;
}

bool ShowsKakuhenSymbol(const Machine& m, int r) {
  return m.form.label(Waku(r)).fore != m.form.label(Youso(0)).fore;
}

void FlashWaku(Machine& m) {
  for (int r = 0; r < kReelCount; ++r) {
    const Colour c = m.form.label(Waku(r)).fore;
    for (const ColourPair& pair : kFlashPairs) {
      if (c == pair.full) m.form.setFore(Waku(r), pair.pale);
      if (c == pair.pale) m.form.setFore(Waku(r), pair.full);
    }
  }
}

void SettleWaku(Machine& m) {
  for (int r = 0; r < kReelCount; ++r) {
    const Colour c = m.form.label(Waku(r)).fore;
    for (const ColourPair& pair : kFlashPairs) {
      if (c == pair.pale) m.form.setFore(Waku(r), pair.full);
    }
  }
}

int IndNumber(const Machine& m, int i) { return static_cast<int>(m.form.indNumber(i)); }

void SetIndNumber(Machine& m, int i, int value) { m.form.setIndNumber(i, value); }

}  // namespace quindaro
