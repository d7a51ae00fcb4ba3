#pragma once

#include <cstdint>

#include "common/draw.h"
#include "machine/form.h"
#include "timers/scheduler.h"

namespace quindaro {

// The machine window's whole state: its controls, its 47 timers and the form-level integers.
// Which timers run is the control state of play; everything else lives in the controls.
class Machine {
 public:
  explicit Machine(Drawer& draws) : draws_(draws) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Form form;
  Scheduler timers;

  // `Pos0`, `Pos1`, `Pos2` — spin positions of the left, centre and right reel. Kept in
  // 0..13: a spin shows position modulo 14, so wrapping at 14 shows the same symbols and can
  // never overflow however long the machine plays.
  std::int32_t Pos0 = 0;
  std::int32_t Pos1 = 0;
  std::int32_t Pos2 = 0;
  // `TaiStep` — the title chase step, kept in 0..6 for the same reason.
  std::int32_t TaiStep = 0;
  // `HitSlot`, `OutSlot` — the board slots a super-kind reach will count its hit or miss on.
  std::int16_t HitSlot = 0;
  std::int16_t OutSlot = 0;

  std::int32_t& Pos(int r) { return r == 0 ? Pos0 : (r == 1 ? Pos1 : Pos2); }

  // One draw over n outcomes, 0 to n - 1.
  int Draw(int n) { return draws_.Draw(n); }

  // Kakuhen mode is on exactly while `Tkaku` runs.
  bool kakuhen() const { return timers.enabled(TimerId::Tkaku); }

  void enable(TimerId id) { timers.enable(id); }
  void stop(TimerId id) { timers.stop(id); }

 private:
  Drawer& draws_;
};

}  // namespace quindaro
