#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "game/game.h"
#include "timers/scheduler.h"

namespace quindaro::testing {

// Plays a game on the virtual clock and writes down every tick it delivers: which timer, and
// when. Timelines are then asserted on the exact tick times. An optional hook runs after each
// handler, for tests that look at the machine right after a particular tick.
class TickLog final : public TickSink {
 public:
  struct Tick {
    Millis at;
    TimerId id;
  };

  explicit TickLog(Game& game) : game_(game) {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    const Millis at = m.timers.now();
    Dispatch(m, id);
    ticks_.push_back({at, id});
    if (afterTick) afterTick(id, at);
  }

  void runUntil(Millis t) { game_.machine().timers.runUntil(t, *this); }
  void runFor(Millis span) { runUntil(game_.machine().timers.now() + span); }

  // The times of every tick of `id` in [from, to).
  std::vector<Millis> times(TimerId id, Millis from = 0, Millis to = Scheduler::kNever) const {
    std::vector<Millis> out;
    for (const Tick& t : ticks_) {
      if (t.id == id && t.at >= from && t.at < to) out.push_back(t.at);
    }
    return out;
  }
  // The first tick of `id` at or after `from`, or -1.
  Millis first(TimerId id, Millis from = 0) const {
    for (const Tick& t : ticks_) {
      if (t.id == id && t.at >= from) return t.at;
    }
    return -1;
  }
  // The last tick of `id`, or -1.
  Millis last(TimerId id) const {
    for (auto it = ticks_.rbegin(); it != ticks_.rend(); ++it) {
      if (it->id == id) return it->at;
    }
    return -1;
  }
  std::size_t count(TimerId id) const {
    return static_cast<std::size_t>(
        std::count_if(ticks_.begin(), ticks_.end(), [id](const Tick& t) { return t.id == id; }));
  }
  const std::vector<Tick>& ticks() const { return ticks_; }

  std::function<void(TimerId, Millis)> afterTick;

 private:
  Game& game_;
  std::vector<Tick> ticks_;
};

// Evenly spaced times: from, from + step, ... while below `to`.
inline std::vector<Millis> Every(Millis from, Millis step, Millis to) {
  std::vector<Millis> out;
  for (Millis t = from; t < to; t += step) out.push_back(t);
  return out;
}

}  // namespace quindaro::testing
