// Timers computed when observed: a run of a repeating timer's ticks handed over in one call
// must leave every other tick where it was, and count as the ticks it stands for.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "timers/scheduler.h"
#include "timers/tick_recorder.h"

namespace quindaro {
namespace {

using enum TimerId;

// The spin steps stand for the observed timers; around them, stages, other repeating timers
// and pollers play a seeded random program of enables, stops and interval changes.
constexpr std::array<TimerId, 3> kObserved{Timer1, Timer2, Timer3};
constexpr std::array<TimerId, 12> kAll{Timer1, Timer2, Timer3, Timer8, Timer4, Timer5,
                                       Hit1,   Sp,     EcoT1,  Hit12,  Hit21,  Out12};

bool isObserved(TimerId id) { return id == Timer1 || id == Timer2 || id == Timer3; }

// What the other handlers can see of the observed timers: how many ticks each has had.
struct Seen {
  Millis now;
  Millis deadline;
  TimerId id;
  std::array<std::uint64_t, 3> observedTicks;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << timerName(s.id) << "@" << s.now << " (due " << s.deadline << ") spins "
      << s.observedTicks[0] << "/" << s.observedTicks[1] << "/" << s.observedTicks[2];
}

class RandomProgram final : public TickSink {
 public:
  RandomProgram(Scheduler& s, std::uint32_t seed) : s_(s), random_(seed) {}

  void onTick(TimerId id) override {
    if (isObserved(id)) {
      ++observed_[static_cast<std::size_t>(index(id) - index(Timer1))];
      return;
    }
    seen.push_back({s_.now(), s_.tickDeadline(), id, observed_});
    const bool poller = id == Hit12 || id == Hit21 || id == Out12;
    // A poller mostly finds its condition false and returns at once.
    if (poller && pick(4) != 0) return;
    for (int k = pick(3); k > 0; --k) {
      const TimerId target = kAll[static_cast<std::size_t>(pick(kAll.size()))];
      switch (pick(3)) {
        case 0:
          s_.enable(target);
          break;
        case 1:
          s_.stop(target);
          break;
        default:
          s_.setInterval(target, 1 + pick(120));
          break;
      }
    }
    // Stages and pollers that acted mostly end themselves.
    if (id != Sp && id != EcoT1 && pick(3) != 0) s_.stop(id);
    // Keep something going.
    s_.enable(Timer8);
  }
  void onTicks(TimerId id, std::uint32_t count) override {
    ASSERT_TRUE(isObserved(id)) << timerName(id);
    ASSERT_GE(count, 1u);
    observed_[static_cast<std::size_t>(index(id) - index(Timer1))] += count;
  }

  std::vector<Seen> seen;

 private:
  int pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

  Scheduler& s_;
  std::mt19937 random_;
  std::array<std::uint64_t, 3> observed_{};
};

enum class Drive { VirtualInChunks, RealEveryMs, RealLate };

struct Played {
  std::vector<Seen> seen;
  std::uint64_t ticks = 0;
  std::uint64_t sinkCalls = 0;
  Millis now = 0;
};

Played play(std::uint32_t seed, Drive drive, bool observed) {
  Scheduler s;
  if (observed) {
    for (const TimerId id : kObserved) s.computeWhenObserved(id);
  }
  RandomProgram program(s, seed);
  for (const TimerId id : kObserved) s.enable(id);
  s.setInterval(Timer8, 7);
  s.enable(Timer8);
  s.enable(Hit12);
  constexpr Millis kUntil = 20'000;
  switch (drive) {
    case Drive::VirtualInChunks:
      for (Millis t = 0; t < kUntil; t += 997) s.runUntil(t, program);
      break;
    case Drive::RealEveryMs:
      for (Millis t = 1; t <= kUntil; ++t) s.advanceTo(t, program);
      break;
    case Drive::RealLate:
      for (Millis d = s.nextDeadline(); d <= kUntil; d = s.nextDeadline()) {
        s.advanceTo(d + 7 + d % 61, program);
      }
      break;
  }
  return {program.seen, s.ticksDelivered(), s.sinkCalls(), s.now()};
}

TEST(SchedulerObserved, OtherTicksSeeExactlyWhatTheyWouldTickByTick) {
  for (const Drive drive : {Drive::VirtualInChunks, Drive::RealEveryMs, Drive::RealLate}) {
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE("drive " + std::to_string(static_cast<int>(drive)) + ", seed " +
                   std::to_string(seed));
      const Played every = play(seed, drive, false);
      const Played observed = play(seed, drive, true);
      ASSERT_GT(every.seen.size(), 100u);
      EXPECT_EQ(observed.seen, every.seen);
      EXPECT_EQ(observed.ticks, every.ticks);
      EXPECT_EQ(observed.now, every.now);
      EXPECT_EQ(every.sinkCalls, every.ticks);
      // On the virtual clock runs form; on the real one a timer never ticks twice in one
      // advance, so every run is a single tick.
      if (drive == Drive::VirtualInChunks) {
        EXPECT_LT(observed.sinkCalls, every.sinkCalls);
      } else {
        EXPECT_EQ(observed.sinkCalls, every.sinkCalls);
      }
    }
  }
}

// A run of a lone spin timer between two stages: one call, as many ticks as fit before the
// next other tick (one due at the same moment goes first), the next period where it belongs.
TEST(SchedulerObserved, RunEndsBeforeTheNextOtherTickAndAtTheAdvancesEnd) {
  struct Calls final : TickSink {
    explicit Calls(Scheduler& s) : s(s) {}
    void onTick(TimerId id) override {
      calls.push_back({s.now(), id, 1});
      if (id == Timer4) s.stop(Timer4);
    }
    void onTicks(TimerId id, std::uint32_t n) override { calls.push_back({s.now(), id, n}); }
    struct Call {
      Millis now;
      TimerId id;
      std::uint32_t count;
      bool operator==(const Call&) const = default;
    };
    Scheduler& s;
    std::vector<Call> calls;
  };
  Scheduler s;
  s.computeWhenObserved(Timer1);
  Calls c(s);
  s.setInterval(Timer4, 300);  // due with Timer1's tenth tick
  s.enable(Timer1);
  s.enable(Timer4);
  s.runUntil(400, c);
  using Call = Calls::Call;
  EXPECT_EQ(c.calls, (std::vector<Call>{{30, Timer1, 9}, {300, Timer4, 1}, {300, Timer1, 4}}));
  s.runUntil(1000, c);
  EXPECT_EQ(c.calls.back(), (Call{420, Timer1, 20}));
  EXPECT_EQ(s.nextDeadline(), 1020);
  EXPECT_EQ(s.ticksDelivered(), 34u);
}

// Marked while armed, a timer keeps its place in due order, also against the timers on the
// other side of the mark: at equal deadlines they still come in the order they were armed.
TEST(SchedulerObserved, MarkedWhileArmedKeepsItsPlace) {
  Scheduler s;
  quindaro::testing::TickRecorder r(s);
  for (const TimerId id : {Timer2, Timer3, Timer1}) s.enable(id);  // all due at 30
  s.computeWhenObserved(Timer1);
  s.computeWhenObserved(Timer2);
  s.runUntil(30, r);
  EXPECT_EQ(r.ticks,
            (std::vector<quindaro::testing::Tick>{{30, Timer2}, {30, Timer3}, {30, Timer1}}));
}

TEST(SchedulerObserved, OnlyARepeatingTimerCanBeComputedWhenObserved) {
  Scheduler s;
  EXPECT_THROW(s.computeWhenObserved(Timer4), std::invalid_argument);  // a stage
  EXPECT_THROW(s.computeWhenObserved(Hit33), std::invalid_argument);   // a poller
  EXPECT_FALSE(s.computedWhenObserved(Timer1));
  s.computeWhenObserved(Timer1);
  EXPECT_TRUE(s.computedWhenObserved(Timer1));
}

}  // namespace
}  // namespace quindaro
