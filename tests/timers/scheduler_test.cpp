#include "timers/scheduler.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "timers/tick_recorder.h"

namespace quindaro::timertest {
namespace {

// The three ways the scheduler is driven: the virtual clock of the tests, and the real clock
// of the program read either on time every millisecond or a little late at every deadline.
enum class Clock { Virtual, RealEveryMs, RealLate };

std::string clockName(Clock c) {
  switch (c) {
    case Clock::Virtual:
      return "Virtual";
    case Clock::RealEveryMs:
      return "RealEveryMs";
    case Clock::RealLate:
      break;
  }
  return "RealLate";
}

// Brings the clock to `until`. On the late real clock each batch is read 7 ms after the
// deadline that starts it: well inside the jitter a busy desktop shows, so logical times must
// come out as on the virtual clock.
void drive(Scheduler& s, TickSink& sink, Clock clock, Millis until) {
  switch (clock) {
    case Clock::Virtual:
      s.runUntil(until, sink);
      return;
    case Clock::RealEveryMs:
      for (Millis t = s.now() + 1; t <= until; ++t) s.advanceTo(t, sink);
      return;
    case Clock::RealLate:
      for (Millis d = s.nextDeadline(); d <= until; d = s.nextDeadline()) {
        s.advanceTo(std::min(d + 7, until), sink);
      }
      s.advanceTo(until, sink);
      return;
  }
}

class SchedulerClock : public ::testing::TestWithParam<Clock> {};

INSTANTIATE_TEST_SUITE_P(Scheduler, SchedulerClock,
                         ::testing::Values(Clock::Virtual, Clock::RealEveryMs, Clock::RealLate),
                         [](const auto& info) { return clockName(info.param); });

struct RuleCase {
  const char* name;
  std::function<void(Scheduler&, TickRecorder&)> setup;
  Millis until;
  std::vector<Tick> expected;
};

// Every repeating interval here is above the 7 ms lateness of the late real clock.
const std::vector<RuleCase>& ruleCases() {
  static const std::vector<RuleCase> cases{
      {"first tick one interval after enabling, then one per interval",
       [](Scheduler& s, TickRecorder&) { s.enable(Timer1); },
       100,
       {{30, Timer1}, {60, Timer1}, {90, Timer1}}},
      {"a timer enabled from a handler counts from that tick",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer8, 45);
         s.setInterval(Timer4, 100);
         r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Timer4); }));
         r.on(Timer4, stage(Timer4));
         s.enable(Timer8);
       },
       400,
       {{45, Timer8}, {145, Timer4}}},
      {"enabling a running timer keeps its period",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer8, 45);
         r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Timer1); }));
         s.enable(Timer1);
         s.enable(Timer8);
       },
       130,
       {{30, Timer1}, {45, Timer8}, {60, Timer1}, {90, Timer1}, {120, Timer1}}},
      {"stopping a timer whose tick is pending prevents it",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer4, 100);
         s.setInterval(Timer5, 150);
         r.on(Timer4, stage(Timer4, [](Scheduler& x) { x.stop(Timer5); }));
         s.enable(Timer4);
         s.enable(Timer5);
       },
       400,
       {{100, Timer4}}},
      {"stopping a timer due at the same deadline prevents its tick",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer4, 100);
         s.setInterval(Timer5, 100);
         r.on(Timer4, stage(Timer4, [](Scheduler& x) { x.stop(Timer5); }));
         s.enable(Timer4);
         s.enable(Timer5);
       },
       400,
       {{100, Timer4}}},
      {"a handler that stops its own timer is not called again",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer4, 100);
         r.on(Timer4, stage(Timer4));
         s.enable(Timer4);
       },
       1000,
       {{100, Timer4}}},
      {"stopped and enabled again in one handler: a fresh period",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer8, 45);
         r.on(Timer8, stage(Timer8, [](Scheduler& x) {
                x.stop(Timer1);
                x.enable(Timer1);
              }));
         s.enable(Timer1);
         s.enable(Timer8);
       },
       110,
       {{30, Timer1}, {45, Timer8}, {75, Timer1}, {105, Timer1}}},
      {"an interval set before the first enabling is used by it",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer5, 250);
         r.on(Timer5, stage(Timer5));
         s.enable(Timer5);
       },
       600,
       {{250, Timer5}}},
      {"an interval set on a stopped timer is used from its next enabling",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer4, 100);
         s.setInterval(Timer8, 300);
         r.on(Timer4, [](Scheduler& x) {
           x.stop(Timer4);
           x.setInterval(Timer4, 40);
         });
         r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Timer4); }));
         s.enable(Timer4);
         s.enable(Timer8);
       },
       500,
       {{100, Timer4}, {300, Timer8}, {340, Timer4}}},
      {"an interval set on a running timer governs its ticks from then",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer8, 45);
         r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.setInterval(Timer1, 100); }));
         s.enable(Timer1);
         s.enable(Timer8);
       },
       250,
       {{30, Timer1}, {45, Timer8}, {145, Timer1}, {245, Timer1}}},
      {"a handler that sets its own interval: the next tick uses it",
       [](Scheduler& s, TickRecorder& r) {
         r.on(Timer1, [n = 0](Scheduler& x) mutable {
           if (++n == 2) x.setInterval(Timer1, 100);
         });
         s.enable(Timer1);
       },
       270,
       {{30, Timer1}, {60, Timer1}, {160, Timer1}, {260, Timer1}}},
      {"a handler that enables itself anew and then sets its interval",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer4, 100);
         r.on(Timer4, [n = 0](Scheduler& x) mutable {
           x.stop(Timer4);
           if (++n > 1) return;
           x.enable(Timer4);
           x.setInterval(Timer4, 40);
         });
         s.enable(Timer4);
       },
       400,
       {{100, Timer4}, {140, Timer4}}},
      {"equal deadlines: every tick is delivered, in the order of arming",
       [](Scheduler& s, TickRecorder& r) {
         for (TimerId id : {Timer6, Timer4, Timer5}) {
           s.setInterval(id, 100);
           r.on(id, stage(id));
         }
         s.enable(Timer6);
         s.enable(Timer4);
         s.enable(Timer5);
       },
       300,
       {{100, Timer6}, {100, Timer4}, {100, Timer5}}},
      {"equal deadlines: the timer armed later goes later, whatever its id",
       [](Scheduler& s, TickRecorder& r) {
         s.setInterval(Timer5, 100);
         s.setInterval(Timer8, 50);
         s.setInterval(Timer4, 50);
         r.on(Timer5, stage(Timer5));
         r.on(Timer4, stage(Timer4));
         r.on(Timer8, stage(Timer8, [](Scheduler& x) { x.enable(Timer4); }));
         s.enable(Timer5);
         s.enable(Timer8);
       },
       300,
       {{50, Timer8}, {100, Timer5}, {100, Timer4}}},
  };
  return cases;
}

TEST_P(SchedulerClock, FollowsTheTimerRules) {
  for (const RuleCase& c : ruleCases()) {
    SCOPED_TRACE(c.name);
    Scheduler s;
    TickRecorder r(s);
    c.setup(s, r);
    drive(s, r, GetParam(), c.until);
    EXPECT_EQ(r.ticks, c.expected);
  }
}

// Enabling `Tkaku` while kakuhen mode is already on, from another handler or from its own
// tick, must neither stop it nor disturb its blink period.
TEST_P(SchedulerClock, EnablingTkakuWhileItRunsKeepsItTicking) {
  Scheduler s;
  TickRecorder r(s);
  s.setInterval(Tkaku2, 2500);
  r.on(Tkaku2, stage(Tkaku2, [](Scheduler& x) { x.enable(Tkaku); }));
  r.on(Tkaku, [n = 0](Scheduler& x) mutable {
    if (++n == 3) x.enable(Tkaku);
  });
  s.enable(Tkaku);
  s.enable(Tkaku2);
  drive(s, r, GetParam(), 5000);
  EXPECT_EQ(r.timesOf(Tkaku), (std::vector<Millis>{1000, 2000, 3000, 4000, 5000}));
  EXPECT_EQ(r.timesOf(Tkaku2), std::vector<Millis>{2500});
  EXPECT_TRUE(s.enabled(Tkaku));
}

// One millisecond short of a deadline nothing fires; at it, the tick does. Also for a stage
// enabled by the tick before it, and when the clock jumps straight to the boundary.
TEST_P(SchedulerClock, FiresAtTheDeadlineAndNotOneMillisecondBefore) {
  Scheduler s;
  TickRecorder r(s);
  r.on(Timer4, stage(Timer4, [](Scheduler& x) { x.enable(Timer5); }));
  r.on(Timer5, stage(Timer5));
  s.enable(Timer4);
  EXPECT_EQ(s.nextDeadline(), 2000);

  const auto jumpTo = [&](Millis t) {
    if (GetParam() == Clock::Virtual) {
      s.runUntil(t, r);
    } else {
      s.advanceTo(t, r);
    }
  };
  jumpTo(1999);
  EXPECT_TRUE(r.ticks.empty());
  jumpTo(2000);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{2000, Timer4}}));
  EXPECT_EQ(s.nextDeadline(), 3000);
  jumpTo(2999);
  EXPECT_EQ(r.ticks.size(), 1u);
  jumpTo(3000);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{2000, Timer4}, {3000, Timer5}}));
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
}

TEST(SchedulerInterval, IsClampedToOneToMaximum) {
  struct Case {
    int requested;
    int stored;
  };
  const Case cases[] = {{INT_MIN, 1},   {-5, 1},        {0, 1},         {1, 1},          {2, 2},
                        {65535, 65535}, {65536, 65535}, {70000, 65535}, {INT_MAX, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    Scheduler s;
    s.setInterval(Timer4, c.requested);
    EXPECT_EQ(s.interval(Timer4), c.stored);
  }
}

TEST(SchedulerInterval, ClampedIntervalsTimeTheTicks) {
  Scheduler s;
  TickRecorder r(s);
  s.setInterval(Timer4, 0);
  s.setInterval(Timer5, 1'000'000);
  r.on(Timer4, stage(Timer4));
  r.on(Timer5, stage(Timer5));
  s.enable(Timer4);
  s.enable(Timer5);
  s.runUntil(65534, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Timer4}}));
  s.runUntil(65535, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Timer4}, {65535, Timer5}}));
}

// A game's road as stages, with the reels spinning meanwhile, driven on the real clock that
// is read `jitter` ms after every deadline. Each stage must run at the sum of the pauses
// before it, so lateness never adds up along the chain.
TEST(SchedulerRealClock, ChainKeepsExactLogicalTimesUnderJitter) {
  for (const Millis jitter : {0, 1, 7, 23, 49, 50}) {
    SCOPED_TRACE(jitter);
    Scheduler s;
    TickRecorder r(s);
    r.on(Timer8, stage(Timer8, [](Scheduler& x) {
           for (TimerId id : {Timer1, Timer2, Timer3, Timer4}) x.enable(id);
         }));
    r.on(Timer4, stage(Timer4, [](Scheduler& x) {
           x.stop(Timer1);
           x.enable(Timer5);
         }));
    r.on(Timer5, stage(Timer5, [](Scheduler& x) {
           x.stop(Timer3);
           x.enable(Timer7);
         }));
    r.on(Timer7, stage(Timer7, [](Scheduler& x) { x.enable(Hit); }));
    r.on(Hit, stage(Hit, [](Scheduler& x) { x.enable(Hit3); }));
    r.on(Hit3, stage(Hit3, [](Scheduler& x) {
           x.setInterval(Timer2, 500);
           x.enable(Hit32);
         }));
    r.on(Hit32, stage(Hit32, [](Scheduler& x) { x.enable(Hit33); }));
    r.on(Hit33, stage(Hit33, [](Scheduler& x) {
           x.stop(Timer2);
           x.enable(Hitiv1);
         }));
    r.on(Hitiv1, stage(Hitiv1));
    s.enable(Timer8);

    Millis clock = 0;
    for (Millis d = s.nextDeadline(); d != Scheduler::kNever; d = s.nextDeadline()) {
      clock = d + jitter;
      s.advanceTo(clock, r);
    }

    std::vector<Tick> stages;
    for (const Tick& t : r.ticks) {
      if (t.id != Timer1 && t.id != Timer2 && t.id != Timer3) stages.push_back(t);
    }
    EXPECT_EQ(stages, (std::vector<Tick>{{1500, Timer8},
                                         {3500, Timer4},
                                         {4500, Timer5},
                                         {4501, Timer7},
                                         {4502, Hit},
                                         {6502, Hit3},
                                         {9502, Hit32},
                                         {9503, Hit33},
                                         {11003, Hitiv1}}));
    EXPECT_EQ(clock, 11003 + jitter);
    EXPECT_EQ(s.now(), clock);
  }
}

// A stall of many periods (the process stopped, the machine swapped): each timer delivers one
// late tick, at a logical time that trails the clock by the jitter tolerance; a repeating
// timer goes on at its period from the real time, and pollers look again 1 ms later, as they
// would after any tick.
TEST(SchedulerRealClock, StallDeliversOneLateTickPerTimer) {
  Scheduler s;
  TickRecorder r(s);
  r.on(Timer4, stage(Timer4, [](Scheduler& x) { x.enable(Timer5); }));
  r.on(Timer5, stage(Timer5));
  s.enable(Timer1);
  s.enable(Timer4);
  s.enable(Hit33);  // a poller whose condition never holds
  s.advanceTo(31, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{1, Hit33}, {30, Timer1}, {31, Hit33}}));
  s.enable(Out23);  // a second poller, its first tick due when the stall begins
  r.ticks.clear();

  s.advanceTo(10'031, r);
  EXPECT_EQ(r.ticks,
            (std::vector<Tick>{
                {9'981, Out23}, {9'981, Timer1}, {9'981, Timer4}, {9'982, Hit33}, {9'982, Out23}}));
  EXPECT_EQ(s.now(), 10'031);
  r.ticks.clear();

  for (Millis t = 10'032; t <= 11'031; ++t) s.advanceTo(t, r);
  std::vector<Millis> expectedTimer1;
  for (Millis t = 10'061; t <= 11'031; t += 30) expectedTimer1.push_back(t);
  EXPECT_EQ(r.timesOf(Timer1), expectedTimer1);
  // The stage after the late one: its whole interval less the tolerance, from the real time.
  EXPECT_EQ(r.timesOf(Timer5), std::vector<Millis>{10'981});
  EXPECT_EQ(r.timesOf(Hit33).front(), 10'062);
}

// A 2 s stage (Timer4, enabling the 1 s stage Timer5) is found late by `late` ms, together
// with an independent 10 ms stage (Hit1, enabling the 1 s stage Hit11) due 5 ms before it.
// Within the tolerance both keep their timelines; beyond it logical time trails the clock by
// the tolerance, so the next stages still get their pause (never less than the interval
// minus the tolerance) and the two chains keep their order.
TEST(SchedulerRealClock, LateTicksKeepTheTimelineOrGiveTheNextStageItsPause) {
  struct Case {
    Millis late;
    Millis timer5;  // when the stage after the 2 s stage runs
    Millis hit11;   // when the stage after the 10 ms stage runs
  };
  const Case cases[] = {
      {0, 3000, 2995},    {1, 3000, 2995},          {49, 3000, 2999},   {50, 3000, 3000},
      {51, 3001, 3001},   {1900, 4850, 4850},       {1999, 4949, 4949}, {2000, 4950, 4950},
      {2001, 4951, 4951}, {10'000, 12'950, 12'950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    Scheduler s;
    TickRecorder r(s);
    s.setInterval(Hit1, 10);
    s.setInterval(Hit11, 1000);
    r.on(Timer4, stage(Timer4, [](Scheduler& x) { x.enable(Timer5); }));
    r.on(Hit1, stage(Hit1, [](Scheduler& x) { x.enable(Hit11); }));
    r.on(Timer5, stage(Timer5));
    r.on(Hit11, stage(Hit11));
    s.enable(Timer4);
    s.advanceTo(1985, r);
    s.enable(Hit1);

    const Millis woke = 2000 + c.late;  // one reading of the clock after the hiccup
    s.advanceTo(woke, r);
    for (Millis t = woke + 1; t <= 15'000; ++t) s.advanceTo(t, r);

    EXPECT_EQ(r.timesOf(Timer5), std::vector<Millis>{c.timer5});
    EXPECT_EQ(r.timesOf(Hit11), std::vector<Millis>{c.hit11});
    // The pause from the late tick's real time: whole but for the tolerance, never less.
    EXPECT_GE(c.timer5 - woke, 1000 - Scheduler::kJitterTolerance);
    EXPECT_GE(c.hit11 - std::max<Millis>(woke, 1995), 1000 - Scheduler::kJitterTolerance);
    // The chains run in their order, and logical time never steps back.
    std::vector<TimerId> order;
    for (std::size_t i = 0; i < r.ticks.size(); ++i) {
      order.push_back(r.ticks[i].id);
      if (i > 0) {
        EXPECT_LE(r.ticks[i - 1].time, r.ticks[i].time) << "tick " << i;
      }
    }
    EXPECT_EQ(order, (std::vector<TimerId>{Hit1, Timer4, Hit11, Timer5}));
  }
}

// A repeating timer (Timer1, every 30 ms, first due at 30) found late by `late` ms at one
// reading of the clock: one tick, never two, however late; while the next deadline is still
// ahead of the clock the period holds, and from the moment it is not (exactly one period
// late, and beyond) the next tick comes a whole period after the clock.
TEST(SchedulerRealClock, ALateRepeatingTimerTicksOnceAndKeepsAWholePeriodAhead) {
  struct Case {
    Millis late;
    Millis tick;  // the logical time of its one tick
    Millis next;  // its next deadline
  };
  const Case cases[] = {
      // The next deadline is still ahead of the clock: the period holds.
      {0, 30, 60},
      {29, 30, 60},
      // Exactly one period late the next deadline is the clock itself: not due again at once.
      {30, 30, 90},
      {31, 30, 91},
      {45, 30, 105},
      {50, 30, 110},
      // Beyond the jitter tolerance the tick trails the clock by the tolerance.
      {60, 40, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.late);
    Scheduler s;
    TickRecorder r(s);
    s.enable(Timer1);
    s.advanceTo(30 + c.late, r);
    EXPECT_EQ(r.ticks, (std::vector<Tick>{{c.tick, Timer1}}));
    EXPECT_EQ(s.nextDeadline(), c.next);
  }
}

// A click comes between ticks: a timer it enables counts from the clock's last reading.
TEST(SchedulerRealClock, EnablingOutsideAHandlerCountsFromTheClock) {
  Scheduler s;
  TickRecorder r(s);
  s.advanceTo(500, r);
  s.enable(Timer8);
  EXPECT_EQ(s.nextDeadline(), 2000);
  s.advanceTo(2000, r);
  EXPECT_EQ(r.ticks, (std::vector<Tick>{{2000, Timer8}}));
}

}  // namespace
}  // namespace quindaro::timertest
