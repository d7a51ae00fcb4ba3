#pragma once

#include "machine/machine.h"
#include "timers/timer_id.h"

namespace quindaro {

// What watches play without taking part in it: the narrator, the records, the sound. A host
// tells every watcher of each tick right after its handler has run, on whatever clock the host
// runs (the real one in the window and the page, the virtual one in tests and tools), so what
// a watcher makes of a seed's play is the same bytes everywhere. A watcher reads the machine
// and never changes it, draws nothing and arms no timer: with or without watchers, play is
// the same tick for tick.
class PlayWatcher {
 public:
  // After the handler of `id` ran, with the machine as it left it (its now() the tick's time).
  virtual void afterTick(const Machine& m, TimerId id) = 0;

  // The ticks since the machine was made were played again at once, headless, to bring a
  // session back to where it was left (see Host::resume): they happened long ago, so nothing
  // they gave is to be said or played now. What a watcher keeps of them (a count, a history)
  // stays. Called once, before the continued session's first tick.
  virtual void caughtUp(const Machine& m) { static_cast<void>(m); }

 protected:
  ~PlayWatcher() = default;
};

}  // namespace quindaro
