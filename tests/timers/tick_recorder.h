#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "timers/scheduler.h"

namespace quindaro {
inline void PrintTo(TimerId id, std::ostream* os) { *os << timerName(id); }
}  // namespace quindaro

namespace quindaro::testing {

// One delivered tick: the logical time the handler saw and the timer.
struct Tick {
  Millis time;
  TimerId id;
  friend bool operator==(const Tick&, const Tick&) = default;
};

inline void PrintTo(const Tick& t, std::ostream* os) { *os << timerName(t.id) << "@" << t.time; }

// A sink that records every tick at the scheduler's now() and runs the action scripted for
// the timer, so a test can play the part of any handler.
class TickRecorder final : public TickSink {
 public:
  using Action = std::function<void(Scheduler&)>;

  explicit TickRecorder(Scheduler& scheduler) : scheduler_(scheduler) {}

  void on(TimerId id, Action action) { actions_[id] = std::move(action); }

  void onTick(TimerId id) override {
    ticks.push_back({scheduler_.now(), id});
    if (const auto it = actions_.find(id); it != actions_.end()) it->second(scheduler_);
  }

  std::vector<Millis> timesOf(TimerId id) const {
    std::vector<Millis> times;
    for (const Tick& t : ticks) {
      if (t.id == id) times.push_back(t.time);
    }
    return times;
  }

  std::vector<Tick> ticks;

 private:
  Scheduler& scheduler_;
  std::map<TimerId, Action> actions_;
};

// An action for a one-shot stage: run `work`, then stop the timer itself.
inline TickRecorder::Action stage(TimerId self, std::function<void(Scheduler&)> work = {}) {
  return [self, work = std::move(work)](Scheduler& s) {
    if (work) work(s);
    s.stop(self);
  };
}

}  // namespace quindaro::testing

// Where the scheduler's tests are written: the recorder's names, and the timers by theirs.
namespace quindaro::timertest {
using testing::stage;
using testing::Tick;
using testing::TickRecorder;
using enum TimerId;
}  // namespace quindaro::timertest
