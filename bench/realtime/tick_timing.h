#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "timers/scheduler.h"

namespace quindaro::bench {

// What one host's run on the real clock looked like, tick by tick.
//
// - Lateness: the wall time at which a tick's handler starts, minus the deadline it was due
//   at on that host's own schedule.
// - Pause error of a stage (a one-shot timer): the wall time from the tick that enabled it to
//   its own tick, minus its interval.
// - Drift: how far the last game's start has moved from where the timeline puts it: the sum
//   of the pause errors along the road that led to it. Every tick has one cause: the tick
//   whose handler (re)started its timer (a stage's enabler, a repeating timer's previous
//   tick, an interval change), or, for a poller, the last tick of another timer (what it was
//   waiting to see), with the pause that cause intends (the interval; 1 ms for a poller).
//   Following causes back from the last game start to the click and adding up (actual pause
//   minus intended pause) gives its displacement from the ideal timeline.
class TickTiming {
 public:
  struct Summary {
    std::uint64_t ticks = 0;
    std::uint64_t stages = 0;
    double latenessP50 = 0;
    double latenessP99 = 0;
    double latenessMax = 0;
    double pauseErrorMean = 0;
    double pauseErrorP99 = 0;
    double pauseErrorMax = 0;
    double driftMs = 0;
  };

  explicit TickTiming(const Scheduler& timers) : timers_(timers) {}

  // The Start click, at a wall time in ms: the root of every road.
  void click(double wallMs);
  // A tick's handler is about to run: its timer, the wall time and its deadline, in ms.
  void beforeTick(TimerId id, double wallMs, double dueMs);
  // The handler (and what the host does after it) has run: see which timers it (re)started.
  void afterTick();

  std::uint64_t gameStarts() const { return gameStarts_; }
  // Statistics over the run, with the drift of the latest game start.
  Summary summary() const;

 private:
  struct Tick {
    TimerId id;
    double wall;
    int cause;        // index into ticks_, -1 for the click
    double intended;  // ms from the cause to this tick
  };
  struct Cause {
    int tick = -1;
    double intended = 0;
  };

  void snapshot();

  const Scheduler& timers_;
  double clickWall_ = 0;
  std::vector<Tick> ticks_;
  std::vector<double> lateness_;
  std::vector<double> pauseErrors_;
  std::array<Cause, kTimerCount> causes_{};
  std::array<bool, kTimerCount> enabled_{};
  std::array<std::uint64_t, kTimerCount> stamps_{};
  int current_ = -1;    // the tick whose handler ran last; -1: the click
  int lastOther_ = -1;  // the last tick of a timer that is not a poller
  int lastGameStart_ = -1;
  std::uint64_t gameStarts_ = 0;
  bool pending_ = false;  // a handler ran and afterTick() has not seen it yet
};

}  // namespace quindaro::bench
