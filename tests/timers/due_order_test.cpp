// The scheduler keeps its armed timers in linked rings and parks idle pollers; whatever the
// handlers do, the ticks must come exactly as from the plainest reading of the rules: of all
// armed timers, the one with the earliest deadline, pollers first, then the one armed first.
// Seeded handlers enable, stop and re-time timers at random (many timers at once, equal
// deadlines, stops of timers in the middle of the order, re-armed pollers), and the two must
// deliver the same ticks at the same times, with the same arming counts and next deadlines.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/draw.h"
#include "timers/scheduler.h"
#include "timers/tick_recorder.h"

namespace quindaro {
namespace {

using testing::Tick;

// The rules read plainly: every armed timer searched for the next, on the virtual clock.
class PlainScheduler {
 public:
  PlainScheduler() {
    for (const RosterEntry& e : kRoster) {
      timers_[index(e.id)].interval = e.interval;
      timers_[index(e.id)].poller = e.pattern == Pattern::Poller;
    }
  }

  void enable(TimerId id) {
    Timer& t = timers_[index(id)];
    if (t.enabled) return;
    t.enabled = true;
    ++t.generation;
    arm(t, now_ + t.interval);
  }
  void stop(TimerId id) {
    Timer& t = timers_[index(id)];
    t.enabled = false;
    t.armed = false;
    std::erase(parked_, index(id));
  }
  void setInterval(TimerId id, int ms) {
    Timer& t = timers_[index(id)];
    t.interval = std::clamp(ms, 1, 65535);
    if (t.enabled && t.armed) arm(t, now_ + t.interval);
  }
  std::uint64_t armStamp(TimerId id) const { return timers_[index(id)].order; }
  Millis now() const { return now_; }
  Millis nextDeadline() const {
    const Timer* t = next();
    return t == nullptr ? Scheduler::kNever : t->deadline;
  }

  template <typename Handler>
  void runUntil(Millis until, Handler handler) {
    for (const Timer* due = next(); due != nullptr && due->deadline <= until; due = next()) {
      const auto id = static_cast<std::size_t>(due - timers_.data());
      Timer& t = timers_[id];
      now_ = std::max(now_, t.deadline);
      t.armed = false;
      const std::uint32_t generation = t.generation;
      handler(static_cast<TimerId>(id));
      const bool continues = t.enabled && !t.armed && t.generation == generation;
      if (continues && t.poller) {
        parked_.push_back(id);
        continue;
      }
      const std::vector<std::size_t> woken = std::exchange(parked_, {});
      for (const std::size_t p : woken) arm(timers_[p], now_ + 1);
      if (continues) arm(t, now_ + t.interval);
    }
    now_ = std::max(now_, until);
  }

 private:
  struct Timer {
    bool enabled = false;
    bool armed = false;
    bool poller = false;
    int interval = 1;
    Millis deadline = 0;
    std::uint64_t order = 0;
    std::uint32_t generation = 0;
  };

  void arm(Timer& t, Millis deadline) {
    t.armed = true;
    t.deadline = deadline;
    t.order = nextOrder_++;
  }
  const Timer* next() const {
    const Timer* best = nullptr;
    const auto before = [](const Timer& a, const Timer& b) {
      if (a.deadline != b.deadline) return a.deadline < b.deadline;
      if (a.poller != b.poller) return a.poller;
      return a.order < b.order;
    };
    for (const Timer& t : timers_) {
      if (t.armed && (best == nullptr || before(t, *best))) best = &t;
    }
    return best;
  }

  std::array<Timer, kTimerCount> timers_{};
  std::vector<std::size_t> parked_;
  Millis now_ = 0;
  std::uint64_t nextOrder_ = 1;
};

// What a seeded handler does on a tick, the same for both schedulers.
template <typename S>
void act(S& s, TimerId self, Pcg32& random) {
  const auto pick = [&] { return static_cast<TimerId>(random.nextWord() % kTimerCount); };
  const std::uint32_t roll = random.nextWord() % 16;
  if (roll < 3) s.stop(self);      // a stage ends itself
  if (roll < 6) s.enable(pick());  // and starts another
  if (roll == 6) s.stop(pick());   // stops one, maybe armed in the middle
  if (roll == 7) s.setInterval(pick(), 1 + static_cast<int>(random.nextWord() % 40));
  if (roll == 8) {
    s.stop(self);
    s.enable(self);  // a fresh period of its own
  }
}

TEST(SchedulerDueOrder, TicksComeAsTheRulesReadPlainly) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    Scheduler fast;
    PlainScheduler plain;
    Pcg32 fastRandom(seed);
    Pcg32 plainRandom(seed);
    std::vector<Tick> plainTicks;
    testing::TickRecorder recorder(fast);
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      const auto id = static_cast<TimerId>(i);
      recorder.on(id, [&, id](Scheduler& s) { act(s, id, fastRandom); });
    }
    // Short intervals for all, so that many are armed at once and deadlines often coincide.
    Pcg32 setup(seed + 1000);
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      const auto id = static_cast<TimerId>(i);
      const int ms = 1 + static_cast<int>(setup.nextWord() % 30);
      fast.setInterval(id, ms);
      plain.setInterval(id, ms);
      if (setup.nextWord() % 3 == 0) {
        fast.enable(id);
        plain.enable(id);
      }
    }
    for (Millis until = 7; until <= 3000; until += 7) {
      fast.runUntil(until, recorder);
      plain.runUntil(until, [&](TimerId id) {
        plainTicks.push_back({plain.now(), id});
        act(plain, id, plainRandom);
      });
      ASSERT_EQ(recorder.ticks, plainTicks) << "by " << until;
      ASSERT_EQ(fast.nextDeadline(), plain.nextDeadline()) << "at " << until;
      for (std::size_t i = 0; i < kTimerCount; ++i) {
        const auto id = static_cast<TimerId>(i);
        ASSERT_EQ(fast.armStamp(id), plain.armStamp(id)) << timerName(id) << " at " << until;
      }
    }
    EXPECT_GT(recorder.ticks.size(), 3000u);  // the handlers kept plenty armed
  }
}

}  // namespace
}  // namespace quindaro
