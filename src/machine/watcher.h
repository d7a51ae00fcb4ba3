#pragma once

#include <cstdint>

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

// Where one game ends and the next begins, as a watcher sees it tick by tick: a game begins at
// its `Timer8` tick, and ends at the tick that schedules the next game (enables `Timer8`
// again: the centre stop, a miss's last stage, a celebration's end). So a game's end comes
// after its payout, and a game cut short by the window's closing never ends.
class GameBounds {
 public:
  enum class Step { None, Began, Ended };

  // What the tick just run did to the game in play.
  Step afterTick(const Machine& m, TimerId id) {
    if (id == TimerId::Timer8) {
      inPlay_ = true;
      return Step::Began;
    }
    if (!inPlay_ || !m.timers.enabled(TimerId::Timer8)) return Step::None;
    inPlay_ = false;
    ++ended_;
    return Step::Ended;
  }

  bool inPlay() const { return inPlay_; }
  // Games played to their end.
  std::uint64_t ended() const { return ended_; }

 private:
  bool inPlay_ = false;
  std::uint64_t ended_ = 0;
};

}  // namespace quindaro
