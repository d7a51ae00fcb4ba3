#pragma once

#include "machine/machine.h"

namespace quindaro {

inline constexpr int kStripLength = ids::kYousoCount;
inline constexpr int kReelCount = ids::kWakuCount;

// `Waku(r)` takes the caption and colour of `Youso(k)`.
void ShowSymbol(Machine& m, int r, int k);
// Stops reel r on symbol k: its timer stops, `Ind(r)` and its position become k.
void StopAt(Machine& m, int r, int k);
// A position set from outside the strip, taken modulo 14.
int OnStrip(std::int64_t position);
// The spin step of a reel whose position lies off the strip: it is brought back, and steps.
[[gnu::cold]] void SpinTickFromOffStrip(Machine& m, int r);
// One spin step of reel r: show position modulo 14, record it in `Ind(r)`, move on by one.
// Written here for the compiler to see through: it is most of the ticks a game has.
inline void SpinTick(Machine& m, int r) {
  std::int32_t& position = m.Pos(r);
  const int k = position;
  if (k < 0 || k >= kStripLength) [[unlikely]] {
    SpinTickFromOffStrip(m, r);
    return;
  }
  m.form.setIndNumber(r, k);
  m.form.showLike(Waku(r), Youso(k));
  position = k + 1 < kStripLength ? k + 1 : 0;
}
// `count` spin steps of reel r with nothing in between, in one: only the last one shows.
void SpinTicks(Machine& m, int r, std::uint32_t count);

// Two reels show the same symbol exactly when their captions are equal as texts.
bool SameSymbol(const Machine& m, int a, int b);
// A reel shows a kakuhen symbol exactly when its colour differs from that of `Youso(0)`.
bool ShowsKakuhenSymbol(const Machine& m, int r);

// One step of the reel colour flash: each reel between its full and pale colour.
void FlashWaku(Machine& m);
// All three reels back to full colour.
void SettleWaku(Machine& m);

// The number in a hidden field, and writing one as decimal text.
int IndNumber(const Machine& m, int i);
void SetIndNumber(Machine& m, int i, int value);

// The reel's spin timer: `Timer1`, `Timer2`, `Timer3` for reels 0, 1, 2.
TimerId ReelTimer(int r);
// A reel's own pace, one symbol per 30 ms: its timer's interval as the window makes it, to
// which the presentations and the re-lottery return it.
int SpinInterval(int r);

}  // namespace quindaro
