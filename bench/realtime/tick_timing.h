#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "timers/scheduler.h"

namespace quindaro::bench {

// The kinds of tick, told apart because the two hosts deliver them differently: a naive host
// ticks its pollers every millisecond, the program's only when something may have changed.
enum class TickKind : std::uint8_t {
  Spin,    // the reels' spin steps, Timer1 to Timer3
  Effect,  // the other repeating timers: flashes, blinks, the title chase, the scroll
  Stage,   // one-shot stages
  Poller,  // 1 ms pollers
};
inline constexpr std::size_t kTickKinds = 4;
TickKind kindOf(TimerId id);
const char* kindName(TickKind kind);

// What runs of one host on the real clock looked like, tick by tick, pooled over its runs.
struct Samples {
  std::array<std::vector<double>, kTickKinds> lateness;  // ms, by kind
  std::vector<double> pauseErrors;                       // ms, stages only
  std::vector<double> drifts;                            // ms, one per run
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

// Order statistics of a set of samples, with how many there were: with n samples the p99 is
// the sample of rank round(0.99 (n - 1)) from the smallest, so below 100 samples it is one of
// the few largest.
struct Spread {
  std::size_t n = 0;
  double mean = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};
Spread spreadOf(std::vector<double> values);

// One run of one host on the real clock, tick by tick.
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
  explicit TickTiming(const Scheduler& timers) : timers_(timers) {}

  // The Start click, at a wall time in ms: the root of every road.
  void click(double wallMs);
  // A tick's handler is about to run: its timer, the wall time and its deadline, in ms.
  void beforeTick(TimerId id, double wallMs, double dueMs);
  // The handler (and what the host does after it) has run: see which timers it (re)started.
  void afterTick();

  // Called on every game start (a Timer8 tick), before its handler runs.
  std::function<void()> onGameStart;
  std::uint64_t gameStarts() const { return gameStarts_; }

  // Adds this run's samples, and the drift of its latest game start, to `into`.
  void addTo(Samples& into) const;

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
  double drift() const;

  const Scheduler& timers_;
  double clickWall_ = 0;
  std::vector<Tick> ticks_;
  std::array<std::vector<double>, kTickKinds> lateness_;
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
