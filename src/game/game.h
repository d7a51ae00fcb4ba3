#pragma once

#include "machine/machine.h"
#include "timers/scheduler.h"

namespace quindaro {

// Runs the handler bound to a timer.
void Dispatch(Machine& m, TimerId id);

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

 private:
  Machine machine_;
};

}  // namespace quindaro
