// Timers computed when observed: a run of a repeating timer's ticks handed over in one call
// must leave every other tick where it was, and count as the ticks it stands for.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "timers/scheduler.h"
#include "timers/tick_recorder.h"

namespace quindaro {
namespace {

using enum TimerId;

// Four repeating timers that may be computed when observed; around them, stages, another
// repeating timer and pollers play a seeded random program of enables, stops and interval
// changes.
constexpr std::array<TimerId, 4> kRuns{Timer1, Timer2, Timer3, Sp};
constexpr std::array<TimerId, 12> kAll{Timer1, Timer2, Timer3, Sp,    Timer8, Timer4,
                                       Timer5, Hit1,   EcoT1,  Hit12, Hit21,  Out12};
constexpr TimerSet kPollers{Hit12, Hit21, Out12};

std::size_t runIndex(TimerId id) {
  for (std::size_t k = 0; k < kRuns.size(); ++k) {
    if (kRuns[k] == id) return k;
  }
  return kRuns.size();
}

// Which of them are computed when observed, and who sees each (every timer not computed so,
// when there is no set).
struct Marking {
  const char* name;
  std::array<bool, kRuns.size()> observed;
  std::array<std::optional<TimerSet>, kRuns.size()> seenBy;
};

// Who sees a run's ticks, as the marking has it: on every tick, only those see them too.
bool sees(const Marking& marking, TimerId id, std::size_t run) {
  if (!marking.observed[run]) return true;
  const std::optional<TimerSet>& seers = marking.seenBy[run];
  if (!seers) {
    for (std::size_t k = 0; k < kRuns.size(); ++k) {
      if (marking.observed[k] && kRuns[k] == id) return false;
    }
    return true;
  }
  return seers->contains(id);
}

// What the other handlers can see of the runs: how many ticks each they see has had, and a
// state that Timer3 and Sp both change, in an order that matters, where they see both.
struct Seen {
  Millis now;
  Millis deadline;
  TimerId id;
  std::array<std::uint64_t, kRuns.size()> runTicks;
  std::uint64_t shared;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << timerName(s.id) << "@" << s.now << " (due " << s.deadline << ") runs";
  for (const std::uint64_t n : s.runTicks) *os << " " << n;
  *os << " shared " << s.shared;
}

class RandomProgram final : public TickSink {
 public:
  RandomProgram(Scheduler& s, const Marking& marking, std::uint32_t seed)
      : s_(s), marking_(marking), random_(seed) {}

  void onTick(TimerId id) override {
    if (const std::size_t k = runIndex(id); k < kRuns.size()) {
      ++runTicks_[k];
      change(id);
      if (marking_.observed[k]) return;  // a run only moves its own state
    }
    std::array<std::uint64_t, kRuns.size()> seen{};
    std::uint64_t polled = written_;
    for (std::size_t k = 0; k < kRuns.size(); ++k) {
      if (!sees(marking_, id, k)) continue;
      seen[k] = runTicks_[k];
      polled = polled * 31 + runTicks_[k];
    }
    // A poller acts on what it sees, what the other handlers write and what it sees of the
    // runs, and mostly finds its condition false and returns at once.
    if (kPollers.contains(id) && polled % 4 != 0) {
      ++idlePollerTicks;
      return;
    }
    const bool seesShared =
        sees(marking_, id, runIndex(Timer3)) && sees(marking_, id, runIndex(Sp));
    seen_.push_back({s_.now(), s_.tickDeadline(), id, seen, seesShared ? shared_ : 0});
    ++written_;
    for (int k = pick(3); k > 0; --k) {
      const TimerId target = kAll[static_cast<std::size_t>(pick(kAll.size()))];
      switch (pick(3)) {
        case 0:
          // One poller at a time, as the game's chains have them.
          if (!kPollers.contains(target) || !anotherPollerThan(target)) s_.enable(target);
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
  std::uint32_t onTicks(TimerId id, std::uint32_t count) override {
    const std::size_t k = runIndex(id);
    EXPECT_TRUE(k < kRuns.size() && marking_.observed[k]) << timerName(id);
    EXPECT_GE(count, 1u);
    if (k < kRuns.size()) runTicks_[k] += count;
    for (std::uint32_t n = 0; n < count; ++n) change(id);
    return count;
  }

  const std::vector<Seen>& seen() const { return seen_; }
  std::uint64_t idlePollerTicks = 0;

 private:
  int pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }
  // Timer3's and Sp's ticks change the shared state so that their order shows.
  void change(TimerId id) {
    if (id == Timer3) shared_ = shared_ * 3 + 1;
    if (id == Sp) shared_ = (shared_ ^ 0x55) * 5;  // the two do not commute
  }
  bool anotherPollerThan(TimerId p) const {
    for (const TimerId q : {Hit12, Hit21, Out12}) {
      if (q != p && s_.enabled(q)) return true;
    }
    return false;
  }

  Scheduler& s_;
  const Marking& marking_;
  std::mt19937 random_;
  std::array<std::uint64_t, kRuns.size()> runTicks_{};
  std::uint64_t written_ = 0;  // what the handlers that act write, for the pollers to read
  std::uint64_t shared_ = 1;
  std::vector<Seen> seen_;
};

enum class Drive { VirtualInChunks, RealEveryMs, RealLate };

struct Played {
  std::vector<Seen> seen;
  std::uint64_t ticks = 0;  // less the idle ticks of pollers
  std::uint64_t sinkCalls = 0;
  Millis now = 0;
};

Played play(const Marking& marking, std::uint32_t seed, Drive drive, bool observed) {
  Scheduler s;
  for (std::size_t k = 0; k < kRuns.size() && observed; ++k) {
    if (!marking.observed[k]) continue;
    if (marking.seenBy[k]) {
      s.computeWhenObserved(kRuns[k], *marking.seenBy[k]);
    } else {
      s.computeWhenObserved(kRuns[k]);
    }
  }
  RandomProgram program(s, marking, seed);
  for (const TimerId id : kRuns) s.enable(id);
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
  return {program.seen(), s.ticksDelivered() - program.idlePollerTicks, s.sinkCalls(), s.now()};
}

// The spin steps seen by every other timer, as a host marks them that keeps every other tick;
// and the runs seen by a few timers each, two of them by pollers and two by each other (they
// share a state, which EcoT1 sees, and no poller sees them).
const Marking kMarkings[] = {
    {"seen by every other timer", {true, true, true, false}, {}},
    {"seen by a few",
     {true, true, true, true},
     {TimerSet{Timer8, Hit12}, TimerSet{Timer4, Hit21, Out12}, TimerSet{EcoT1, Sp},
      TimerSet{EcoT1, Timer5, Timer3}}},
};

TEST(SchedulerObserved, TheTicksThatSeeARunSeeExactlyWhatTheyWouldTickByTick) {
  for (const Marking& marking : kMarkings) {
    for (const Drive drive : {Drive::VirtualInChunks, Drive::RealEveryMs, Drive::RealLate}) {
      for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(std::string(marking.name) + ", drive " +
                     std::to_string(static_cast<int>(drive)) + ", seed " + std::to_string(seed));
        const Played every = play(marking, seed, drive, false);
        const Played observed = play(marking, seed, drive, true);
        ASSERT_GT(every.seen.size(), 100u);
        EXPECT_EQ(observed.seen, every.seen);
        EXPECT_EQ(observed.ticks, every.ticks);
        EXPECT_EQ(observed.now, every.now);
        // On the virtual clock runs form; on the real one a timer never ticks twice in one
        // advance, so there every run is a single tick, and only idle pollers left parked
        // save calls.
        if (drive == Drive::VirtualInChunks) {
          EXPECT_LT(observed.sinkCalls, every.sinkCalls);
        } else {
          EXPECT_LE(observed.sinkCalls, every.sinkCalls);
        }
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
    std::uint32_t onTicks(TimerId id, std::uint32_t n) override {
      calls.push_back({s.now(), id, n});
      return n;
    }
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

// What a sink is handed, in order: single ticks and runs, each with now() when it came.
struct Calls final : TickSink {
  explicit Calls(Scheduler& s) : s(s) {}
  struct Call {
    Millis now;
    TimerId id;
    std::uint32_t count;
    bool operator==(const Call&) const = default;
  };
  void onTick(TimerId id) override {
    calls.push_back({s.now(), id, 1});
    if (const auto it = actions.find(id); it != actions.end()) it->second();
  }
  std::uint32_t onTicks(TimerId id, std::uint32_t n) override {
    calls.push_back({s.now(), id, n});
    return id == stopsItselfAfter.first ? std::min(n, stopsItselfAfter.second) : n;
  }
  Scheduler& s;
  std::vector<Call> calls;
  std::map<TimerId, std::function<void()>> actions;
  std::pair<TimerId, std::uint32_t> stopsItselfAfter{TimerId::kCount, 0};
};

void PrintTo(const Calls::Call& c, std::ostream* os) {
  *os << timerName(c.id) << "@" << c.now << " x" << c.count;
}

// Seen by no one, a run is handed over when a stage stops its timer, inside that stage's
// handler and before what it does next, with now() at the run's first tick.
TEST(SchedulerObserved, ARunSeenByNoOneIsHandedOverWhereItsTimerStops) {
  Scheduler s;
  s.computeWhenObserved(Timer1, TimerSet{});
  Calls c(s);
  c.actions[Timer4] = [&] {
    s.stop(Timer1);
    c.calls.push_back({s.now(), Timer5, 0});  // what the stage writes after the stop
    s.stop(Timer4);
  };
  s.setInterval(Timer4, 300);
  s.enable(Timer1);
  s.enable(Timer4);
  s.setInterval(Timer8, 100);
  s.enable(Timer8);  // ticks in between that do not see the run
  c.actions[Timer8] = [&] {};
  s.runUntil(1000, c);
  using Call = Calls::Call;
  EXPECT_EQ(c.calls, (std::vector<Call>{{100, Timer8, 1},
                                        {200, Timer8, 1},
                                        {300, Timer4, 1},
                                        {30, Timer1, 9},
                                        {300, Timer5, 0},
                                        {300, Timer8, 1},
                                        {400, Timer8, 1},
                                        {500, Timer8, 1},
                                        {600, Timer8, 1},
                                        {700, Timer8, 1},
                                        {800, Timer8, 1},
                                        {900, Timer8, 1},
                                        {1000, Timer8, 1}}));
  EXPECT_EQ(s.ticksDelivered(), 20u);
}

// A run whose timer stopped itself partway had only the ticks it played: it is not armed
// again, and the ticks after its stop are not counted.
TEST(SchedulerObserved, ARunThatStopsItselfCountsTheTicksItPlayed) {
  Scheduler s;
  s.computeWhenObserved(Gungo);
  Calls c(s);
  c.stopsItselfAfter = {Gungo, 4};
  c.actions[Timer8] = [&] { s.stop(Timer8); };
  s.enable(Gungo);
  s.setInterval(Timer8, 95);
  s.enable(Timer8);
  // The run's sink stops the timer, as a handler stopping itself would.
  struct Stopping final : TickSink {
    Calls& c;
    Scheduler& s;
    Stopping(Calls& c, Scheduler& s) : c(c), s(s) {}
    void onTick(TimerId id) override { c.onTick(id); }
    std::uint32_t onTicks(TimerId id, std::uint32_t n) override {
      const std::uint32_t played = c.onTicks(id, n);
      if (played < n) s.stop(id);
      return played;
    }
  } sink(c, s);
  s.runUntil(200, sink);
  using Call = Calls::Call;
  EXPECT_EQ(c.calls, (std::vector<Call>{{10, Gungo, 9}, {95, Timer8, 1}}));
  EXPECT_FALSE(s.enabled(Gungo));
  EXPECT_EQ(s.ticksDelivered(), 4u + 1u);
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
}

// On the virtual clock a poller that does not see a run stays parked through its ticks and
// looks 1 ms after a tick it does see, as it would have acted on every tick; one poller at a
// time, or the scheduler refuses.
TEST(SchedulerObserved, PollersStayParkedThroughTheRunsTheyDoNotSee) {
  Scheduler s;
  s.computeWhenObserved(Ttai2, TimerSet{});        // every 100 ms, seen by no one
  s.computeWhenObserved(Timer2, TimerSet{Hit12});  // every 30 ms, seen by the poller
  Calls c(s);
  c.actions[Hit12] = [] {};  // finds nothing
  s.enable(Ttai2);
  s.enable(Hit12);
  s.runUntil(250, c);
  using Call = Calls::Call;
  EXPECT_EQ(c.calls, (std::vector<Call>{{1, Hit12, 1}, {100, Ttai2, 2}}));
  s.enable(Timer2);  // at 250
  s.runUntil(320, c);
  EXPECT_EQ(c.calls, (std::vector<Call>{{1, Hit12, 1},
                                        {100, Ttai2, 2},
                                        {280, Timer2, 1},
                                        {281, Hit12, 1},
                                        {310, Timer2, 1},
                                        {311, Hit12, 1},
                                        {300, Ttai2, 1}}));  // seen by no one: at the end
  EXPECT_THROW(s.enable(Out12), std::logic_error);
  s.stop(Hit12);
  EXPECT_NO_THROW(s.enable(Out12));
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
