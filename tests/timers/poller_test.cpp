#include <gtest/gtest.h>

#include <vector>

#include "timers/scheduler.h"
#include "timers/tick_recorder.h"

namespace quindaro::timertest {
namespace {

// A poller whose condition is false is parked after its tick: nothing is due for it until
// another timer ticks, and then it is due exactly 1 ms after that tick.
TEST(SchedulerPoller, ParkedPollerWaitsForAnotherTickThenRunsOneMillisecondLater) {
  Scheduler s;
  TickRecorder r(s);
  r.on(Timer4, stage(Timer4));
  s.enable(Hit33);
  s.enable(Timer4);

  s.runUntil(1, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Hit33}}));
  EXPECT_EQ(s.nextDeadline(), 2000);  // the parked poller has none

  s.runUntil(10'000, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Hit33}, {2000, Timer4}, {2001, Hit33}}));
  EXPECT_TRUE(s.enabled(Hit33));
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
  EXPECT_EQ(s.ticksDelivered(), 3u);
}

TEST(SchedulerPoller, ParkedPollerOnTheRealClock) {
  Scheduler s;
  TickRecorder r(s);
  r.on(Timer4, stage(Timer4));
  s.enable(Hit33);
  s.enable(Timer4);
  for (Millis t = 1; t <= 2100; ++t) s.advanceTo(t, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Hit33}, {2000, Timer4}, {2001, Hit33}}));
}

// Stopped while parked it stays stopped, whatever ticks; enabled anew it ticks 1 ms later.
TEST(SchedulerPoller, StoppedWhileParkedStaysStopped) {
  Scheduler s;
  TickRecorder r(s);
  s.setInterval(Timer8, 100);
  s.setInterval(Timer4, 200);
  s.setInterval(Timer5, 300);
  r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.stop(Hit33); }));
  r.on(Timer4, stage(Timer4));
  r.on(Timer5, stage(Timer5, [](Scheduler& x) { x.enable(Hit33); }));
  for (TimerId id : {Hit33, Timer8, Timer4, Timer5}) s.enable(id);
  s.runUntil(1000, r);
  EXPECT_EQ(r.timesOf(Hit33), (std::vector<Millis>{1, 301}));
}

// A poller enabled while its condition already holds works on its first tick, 1 ms later,
// and is not called again.
TEST(SchedulerPoller, ConditionAlreadyTrueWorksOnTheFirstTick) {
  Scheduler s;
  TickRecorder r(s);
  s.setInterval(Timer8, 500);
  r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Hit33); }));
  r.on(Hit33, stage(Hit33, [](Scheduler& x) { x.enable(Hitiv1); }));
  r.on(Hitiv1, stage(Hitiv1));
  s.enable(Timer8);
  s.runUntil(5000, r);
  EXPECT_EQ(r.timesOf(Hit33), std::vector<Millis>{501});
  EXPECT_EQ(r.timesOf(Hitiv1), std::vector<Millis>{2001});
  EXPECT_FALSE(s.enabled(Hit33));
}

// A poller that does its work is a change like any other: the parked ones look again.
TEST(SchedulerPoller, WorkingPollerWakesTheParkedOnes) {
  Scheduler s;
  TickRecorder r(s);
  bool reelStopped = false;
  bool resolved = false;
  s.setInterval(Timer4, 100);
  r.on(Timer4, stage(Timer4, [&](Scheduler&) { reelStopped = true; }));
  r.on(Out23, [&](Scheduler& x) {
    if (!reelStopped) return;
    resolved = true;
    x.stop(Out23);
  });
  r.on(Hit33, [&](Scheduler& x) {
    if (resolved) x.stop(Hit33);
  });
  s.enable(Hit33);
  s.enable(Out23);
  s.enable(Timer4);
  s.runUntil(1000, r);
  EXPECT_EQ(r.ticks,
            (std::vector<Tick>{
                {1, Hit33}, {1, Out23}, {100, Timer4}, {101, Hit33}, {101, Out23}, {102, Hit33}}));
  EXPECT_FALSE(s.enabled(Hit33));
}

TEST(SchedulerPoller, NextDeadlineIsNeverWithNothingArmed) {
  Scheduler s;
  TickRecorder r(s);
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
  s.enable(Hit12);
  EXPECT_EQ(s.nextDeadline(), 1);
  s.runUntil(1, r);
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);  // parked, still enabled
  EXPECT_TRUE(s.enabled(Hit12));
  s.stop(Hit12);
  s.enable(Timer1);
  s.stop(Timer1);
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
}

// What a poller does must be what a free-running 1 ms poller would do: it ticks every
// millisecond and, on each tick, sees what every tick before that millisecond left.
//
// The scenario: a reel stepping every 30 ms (`Timer1`), a one-off jump of 7 steps at 151 ms
// (`Timer4`, 1 ms after a reel step), and a poller enabled at `enableAt` that waits for the
// reel to show `target`; when it does, it stops the reel and itself.
struct PollOutcome {
  Millis workAt = -1;
  int valueSeen = -1;
  friend bool operator==(const PollOutcome&, const PollOutcome&) = default;
};

void PrintTo(const PollOutcome& o, std::ostream* os) {
  *os << "work at " << o.workAt << " seeing " << o.valueSeen;
}

constexpr Millis kJumpAt = 151;
constexpr Millis kLimit = 3000;

PollOutcome freeRunning(Millis enableAt, int target) {
  int value = 0;
  bool reel = true;
  bool poller = false;
  for (Millis t = 1; t <= kLimit; ++t) {
    if (poller && value % 14 == target) return {t, value};
    if (reel && t % 30 == 0) ++value;
    if (t == kJumpAt) value += 7;
    if (t == enableAt) poller = true;  // first tick at enableAt + 1
  }
  return {};
}

PollOutcome scheduled(Millis enableAt, int target) {
  Scheduler s;
  TickRecorder r(s);
  int value = 0;
  PollOutcome outcome;
  r.on(Timer1, [&value](Scheduler&) { ++value; });
  s.setInterval(Timer4, static_cast<int>(kJumpAt));
  r.on(Timer4, stage(Timer4, [&value](Scheduler&) { value += 7; }));
  s.setInterval(Timer8, static_cast<int>(enableAt));
  r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Hit33); }));
  r.on(Hit33, [&](Scheduler& x) {
    if (value % 14 != target) return;
    outcome = {x.now(), value};
    x.stop(Timer1);
    x.stop(Hit33);
  });
  s.enable(Timer1);
  s.enable(Timer4);
  s.enable(Timer8);
  s.runUntil(kLimit, r);
  // Parked between changes: far fewer poller ticks than milliseconds waited.
  EXPECT_LE(r.timesOf(Hit33).size(), r.timesOf(Timer1).size() + 3);
  return outcome;
}

TEST(SchedulerPoller, WorksWhenAFreeRunningPollerWould) {
  struct Case {
    Millis enableAt;
    int target;
  };
  const Case cases[] = {
      {100, 3},   // already showing it: works on the first tick
      {100, 4},   // the next reel step
      {100, 2},   // after a wrap of the strip
      {1, 0},     // from the very start
      {29, 1},    // first poller tick falls on a reel step
      {30, 1},    // enabled at the reel step that shows it
      {89, 3},    // first poller tick falls on a reel step
      {120, 5},   // shown for 1 ms only, between the step at 150 and the jump at 151
      {120, 12},  // shown by the jump
      {150, 5},   // enabled in the millisecond the state is shown
      {250, 13},  // long wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "enableAt " << c.enableAt << " target " << c.target);
    const PollOutcome reference = freeRunning(c.enableAt, c.target);
    ASSERT_GE(reference.workAt, 0);
    EXPECT_EQ(scheduled(c.enableAt, c.target), reference);
  }
}

}  // namespace
}  // namespace quindaro::timertest
