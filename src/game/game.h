#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"
#include "timers/scheduler.h"

namespace quindaro {

// The handlers bound to the timers, in roster order (handlers.cpp binds them).
using Handler = void (*)(Machine&);
extern const std::array<Handler, kTimerCount> kHandlers;
// Runs the handler bound to a timer.
inline void Dispatch(Machine& m, TimerId id) { kHandlers[index(id)](m); }
// Runs `count` consecutive ticks of a timer, in one step where its handler allows; returns how
// many were played (fewer only when the timer stopped itself).
std::uint32_t DispatchTicks(Machine& m, TimerId id, std::uint32_t count);
// For a host that shows nothing between ticks: the display-only repeating timers, whose runs
// of ticks can be played in one step (the reels' spin steps and flashes, the title's chase and
// blink, the kakuhen caption's blink, the premium lamp's, the notices), are computed when
// observed from now on, each seen only by the timers whose handlers read or write what it
// changes. What those handlers see, draw and do is as it would be tick by tick.
void ComputeUnseenTicksWhenObserved(Machine& m);

// The machine with its handlers bound: what the window drives and the tests play.
class Game final : public TickSink {
 public:
  explicit Game(Drawer& draws) : machine_(draws) {}

  Machine& machine() { return machine_; }
  const Machine& machine() const { return machine_; }

  void clickStart();
  // The virtual clock: every tick exactly at its deadline, up to t.
  void runUntil(Millis t) { machine_.timers.runUntil(t, *this); }
  // The virtual clock, by a span of milliseconds from now.
  void runFor(Millis span) { runUntil(machine_.timers.now() + span); }

  void onTick(TimerId id) override { Dispatch(machine_, id); }
  std::uint32_t onTicks(TimerId id, std::uint32_t count) override {
    return DispatchTicks(machine_, id, count);
  }

 private:
  Machine machine_;
};

}  // namespace quindaro
