#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "timers/roster.h"
#include "timers/timer_id.h"

namespace quindaro {

// Milliseconds on the scheduler's clock: virtual in tests, monotonic in the program.
using Millis = std::int64_t;

// Receives each due tick; the scheduler knows timer ids, never handlers.
class TickSink {
 public:
  virtual void onTick(TimerId id) = 0;
  // `count` consecutive ticks of one timer computed when observed (see
  // Scheduler::computeWhenObserved), with now() at the first of them. Only a sink that lets
  // timers be computed so receives these; by default each tick is delivered on its own.
  // Returns how many of them were played: fewer only when the timer stopped itself partway,
  // and then the ticks after its stop never were. (The default cannot tell where a timer
  // stopped itself: a sink that lets such a timer be computed when observed plays its runs.)
  virtual std::uint32_t onTicks(TimerId id, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) onTick(id);
    return count;
  }

 protected:
  ~TickSink() = default;
};

// The machine window's 47 timers on one clock.
//
// Ticks are delivered one at a time in deadline order; equal deadlines go pollers first, then
// in the order the timers were armed.
//
// Logical time. While a tick runs, now() is its logical time, and a stage enabled from a
// handler counts its interval from there. The logical time of a tick is its deadline, held
// back by two bounds:
//   now = max(the logical time before it, its deadline, the real clock - kJitterTolerance)
// so that
// - jitter below the tolerance never accumulates along a chain: a tick late by up to 50 ms
//   keeps its deadline, the next stage is due where the chain puts it, and a game on the real
//   clock keeps the virtual clock's timeline to the millisecond;
// - logical time never lags the real clock by more than the tolerance, so however late a
//   tick is (a stopped process, a busy machine, a laptop waking), the pause from it to the
//   next stage it enables is never shorter than that stage's interval minus the tolerance:
//   a hiccup delays what follows and never squeezes it;
// - logical time never runs backwards, so two chains made late by one hiccup keep their order.
// On the virtual clock every tick runs at its deadline, so none of this shows there.
//
// No burst: after a stall each timer delivers one late tick, never the missed ones; a
// repeating timer whose next period would already be due goes on one interval after the
// real clock.
//
// Pollers (1 ms timers whose handler returns at once while its condition is false) only read
// what other handlers write. A poller that is still enabled after its tick is parked: it costs
// nothing until some other tick has run, and then becomes due 1 ms after that tick, exactly
// when a free-running 1 ms timer would next have seen the change. Because pollers go first
// among equal deadlines, a poller on any tick sees what the ticks of earlier milliseconds
// left and nothing of its own millisecond, so parked or not it acts on the same state at the
// same time as a poller ticking every millisecond.
//
// Ticks computed when observed. A host that shows nothing between ticks (the simulator) may
// mark repeating timers whose handler only moves state of its own: it then receives a run of
// such a timer's ticks in one call, onTicks(id, n), with now() at the first of them. The
// run's ticks come at the times they would have come one by one (each period from the last,
// the no-burst rule included) and count in ticksDelivered(); every timer that sees such a
// timer finds the state it would have found tick by tick. For this to hold, such a handler
// - enables, stops and re-times no timer but itself (it may stop itself) and reads no clock,
//   and
// - changes state (draws included) that only the timers said to see it read or write while
//   it runs (`seenBy`): it commutes with every other timer's handler.
// A run is then handed over before the first tick of a timer that sees it, when its timer is
// stopped, and when the clock's advance ends; nowhere else (a run handler is told only how
// many ticks it had, so re-timing its timer needs none). Two such timers one of which sees
// the other take turns at each other's ticks. Marked without a set, a timer is seen by every
// timer not computed when observed; a timer that may stop itself is to be marked so.
//
// On the virtual clock, pollers that do not see such a timer's ticks are not woken by them:
// their idle ticks, which change nothing, do not come and are not counted, and a poller still
// acts at the same moment as on every tick, 1 ms after the tick that changed what it polls.
// This holds while one poller at a time is enabled, as the game's chains have it: enabling a
// second while some poller does not see some such timer throws std::logic_error. (On the real
// clock every tick wakes them, since a host wakes when nextDeadline() says.) The window marks
// none: it paints every tick.
class Scheduler {
 public:
  Scheduler();

  // Rule 1: the first tick comes one interval after the timer turns on.
  // Rule 2: enabling a running timer leaves it as it is.
  void enable(TimerId id);
  // Rule 3: a stopped timer delivers nothing, also a tick that was already due.
  void stop(TimerId id);
  // Rule 4: used from the next enabling; on a running timer it restarts the period from now.
  // Values are clamped to the timer's range of 1 to 65535 ms.
  void setInterval(TimerId id, int milliseconds);

  bool enabled(TimerId id) const { return slots_[index(id)].enabled; }
  int interval(TimerId id) const { return slots_[index(id)].interval; }

  // The logical time: the running tick's (see above), otherwise the clock's last reading.
  Millis now() const { return now_; }
  // While a tick runs: the deadline it was due at. now() is later only for a tick found later
  // than the jitter tolerance; the difference is how far the timeline gave way.
  Millis tickDeadline() const { return tickDeadline_; }

  // The earliest deadline of a timer that will tick without anything else happening first,
  // or kNever. Parked pollers wait for another tick, so they have none.
  Millis nextDeadline() const;
  static constexpr Millis kNever = INT64_MAX;

  // Real clock: delivers every tick due at or before t, then the clock reads t.
  void advanceTo(Millis t, TickSink& sink);
  // Virtual clock: the same, with the clock stepping to each deadline, so no tick is late.
  void runUntil(Millis t, TickSink& sink);

  // Changes whenever the timer's next tick is scheduled anew: enabling, an interval change
  // while it runs, each new period, a parked poller woken. Compared before and after a
  // handler, it tells which timers that handler (re)started (benchmarks measure pauses so).
  std::uint64_t armStamp(TimerId id) const { return slots_[index(id)].stamp; }

  // Lets the timer's ticks be computed when observed, as above (a repeating timer only):
  // seen by every timer not computed so, or only by those of `seenBy`.
  void computeWhenObserved(TimerId id);
  void computeWhenObserved(TimerId id, TimerSet seenBy);
  bool computedWhenObserved(TimerId id) const { return slots_[index(id)].observed; }
  // For a timer computed when observed, the timers that see its ticks.
  TimerSet seenBy(TimerId id) const { return TimerSet::fromBits(runs_[index(id)].seenBy); }

  // How many ticks have been delivered since construction (benchmarks and tests).
  std::uint64_t ticksDelivered() const { return ticks_; }
  // How many calls the sink has had for them: fewer where runs were computed when observed.
  std::uint64_t sinkCalls() const { return ticks_ - runTicks_ + runCalls_; }

  // How far logical time may trail the real clock: desktop scheduling jitter.
  static constexpr Millis kJitterTolerance = 50;

 private:
  // Due order: the deadline, then pollers before the rest, in one number (twice the deadline,
  // plus one for a timer that is not a poller), then the count of armings when it was armed,
  // so that among equal keys the one armed first is due first. Deadlines are never negative.
  using DueKey = std::uint64_t;
  static constexpr DueKey kNoKey = ~DueKey{0};
  // Within one millisecond pollers look first, so a poller sees what the ticks before that
  // millisecond left, never a change made in it: the same on its first tick, when it is woken
  // 1 ms after a change, and when another timer is due in the same millisecond.
  static constexpr DueKey dueKey(Millis deadline, Pattern pattern) {
    return (static_cast<DueKey>(deadline) << 1) | (pattern == Pattern::Poller ? 0 : 1);
  }

  struct Slot {
    DueKey key = 0;           // its due order while armed
    std::uint64_t stamp = 0;  // the count of armings when it was armed: armStamp
    std::uint16_t interval = 1;
    bool enabled = false;
    bool armed = false;
    bool parked = false;    // an idle poller waiting for another tick
    bool observed = false;  // computed when observed
    Pattern pattern = Pattern::Stage;
    std::uint16_t prev = 0;  // its neighbours in the ring (Link)
    std::uint16_t next = 0;

    // A poller's key is even: its due order among the timers due in the same millisecond.
    bool poller() const { return (key & 1) == 0; }
    // Enabled and not armed, in one test of the two flags side by side: a timer whose handler
    // left it on and did not arm it again goes on.
    bool goesOn() const;
    Millis deadline() const { return static_cast<Millis>(key >> 1); }
    bool before(const Slot& other) const {
      return key < other.key || (key == other.key && stamp < other.stamp);
    }
  };
  static_assert(sizeof(Slot) == 32, "a power of two: a timer's slot is found by one shift");
  static_assert(offsetof(Slot, armed) == offsetof(Slot, enabled) + 1, "side by side for goesOn");

  // The armed timers not computed when observed are linked in due order in a ring through its
  // end: the end's next is the one due first and its previous the one due last. Taking a tick
  // and stopping a timer unlink it; arming links it in after every timer due no later, for one
  // armed now was armed after all of them: so the ring's order keeps who was armed first among
  // equal keys, and finding the place compares keys alone. The place is sought from the last
  // when it is due last (a stage, seconds on), else from the timer linked just before when
  // that is due no later (a reel behind its two siblings, re-armed one after another), else
  // from the first (a poller, woken 1 ms on, passes none). Nothing moves in memory but the
  // links, and as the end ranks after every armed timer no step tests for it.
  //
  // The armed timers computed when observed are a set, in no order: before each other tick
  // each has its ticks up to that tick counted on its own, as they commute; only where two of
  // them take turns or one wakes a parked poller are they taken one by one in due order.
  //
  // A link is a slot's place in bytes from the first slot, so that following one is a single
  // addition; the timers' own functions below take their slot so.
  using Link = std::uint16_t;
  static constexpr Link linkOf(std::size_t i) { return static_cast<Link>(i * sizeof(Slot)); }
  static constexpr std::size_t idOf(Link link) { return link / sizeof(Slot); }
  Slot& at(Link link) {
    return *reinterpret_cast<Slot*>(reinterpret_cast<char*>(slots_.data()) + link);
  }
  const Slot& at(Link link) const {
    return *reinterpret_cast<const Slot*>(reinterpret_cast<const char*>(slots_.data()) + link);
  }
  // The ring's end, kept among the slots after the timers, never armed and ranked after every
  // armed one.
  static constexpr Link kOthersEnd = kTimerCount * sizeof(Slot);
  // The common steps are written out where they are used; the rarer ones have calls of their
  // own, so that the common ones keep their registers.
  void arm(Link self, Millis deadline);
  [[gnu::noinline]] void armRun(Link self, Millis deadline);
  void disarm(Link self);
  [[gnu::noinline]] void unpark(Link self);
  [[gnu::noinline, noreturn]] static void refuseASecondPoller();
  // Links a timer just armed into the ring (after the last, or before it), and takes one out of
  // it or out of the armed runs.
  void link(Link self);
  [[gnu::noinline]] void linkBefore(Link self);
  void unlinkOther(Link self);
  void unlink(Link self);
  [[gnu::noinline]] void addArmedRun(std::size_t i);
  [[gnu::noinline]] void removeArmedRun(std::size_t i);
  // The armed run due first, or the end for none.
  Link firstRun() const;
  Link firstOther() const { return at(kOthersEnd).next; }
  // Starts the tick of the armed timer due first: logical time, the tick consumed.
  void begin(Link self, Millis clock);
  // After its handler: parked pollers woken, the timer re-armed one period after the logical
  // time `last` of its (last) tick, or parked. It goes on where its handler left it enabled
  // and did not arm it: a handler that stopped and enabled it again armed a fresh period.
  void finish(Link self, Millis last, Millis clock);
  void rearm(Link self, Millis last, Millis clock);
  void wakeParked();
  void deliver(Link self, Millis clock, TickSink& sink);
  // Every tick to the sink, when no timer is computed when observed: the ring of the others
  // alone, each tick's steps written out in one loop.
  template <bool kVirtual>
  void deliverEach(Millis t, TickSink& sink);
  // The clock's reading for a tick due at `deadline` in an advance to t: the deadline itself on
  // the virtual clock, t on the real one.
  template <bool kVirtual>
  static Millis clockAt(Millis deadline, Millis t) {
    return kVirtual ? deadline : t;
  }
  // Runs: a run's ticks from the first, due by `bound`, added to those of its timer not yet
  // handed over, and the timer armed one period after the last; the first tick's logical time;
  // one run in due order, bounded by all that must come after it; and every armed run brought
  // up to the next other tick.
  template <bool kVirtual>
  void addRun(std::size_t i, Millis first, Millis bound, Millis t);
  template <bool kVirtual>
  Millis firstTickOf(Link self, Millis t) const;
  template <bool kVirtual>
  void computeRun(Link self, Millis t);
  template <bool kVirtual>
  void catchUp(Millis t);
  template <bool kVirtual>
  void deliverDue(Millis t, TickSink& sink);

  // Timers computed when observed: who sees their ticks, and those not handed over yet.
  struct Run {
    std::uint64_t declared = 0;  // the set it was marked with
    bool byAllOthers = false;    // marked without one
    std::uint64_t seenBy = 0;    // the timers that see its ticks, as it stands
    std::uint32_t pending = 0;   // ticks computed and not handed over
    Millis from = 0;             // the logical time of the first of them
    Millis fromDeadline = 0;     // and its deadline
  };
  // Works out who sees whom whenever a timer is marked.
  void updateSeers();
  // Hands the pending runs of these timers over to the sink, with now() at each one's start.
  void handOver(std::uint64_t timers);
  void handOverOne(std::size_t i);
  // Whether a tick seen by `seenBy` wakes the parked pollers: one of them sees it.
  bool wakesParked(std::uint64_t seenBy) const;
  static constexpr std::uint64_t bitOf(std::size_t i) { return std::uint64_t{1} << i; }

  // The timers, then the ring's end.
  std::array<Slot, kTimerCount + 1> slots_{};
  std::array<Link, kTimerCount> parked_{};  // idle pollers, in the order they parked
  std::size_t parkedCount_ = 0;
  Millis now_ = 0;
  Millis tickDeadline_ = 0;
  std::uint64_t nextOrder_ = 1;  // 0 is no arming yet
  Link finger_ = kOthersEnd;     // the timer linked last
  std::uint64_t ticks_ = 0;
  std::uint64_t runTicks_ = 0;  // of those, the ticks that came in runs, and their calls
  std::uint64_t runCalls_ = 0;

  std::array<Run, kTimerCount> runs_{};
  std::array<std::uint64_t, kTimerCount> sees_{};       // by timer: the runs it sees
  std::array<std::uint64_t, kTimerCount> conflicts_{};  // by run: the runs it takes turns with
  std::uint64_t observed_ = 0;                          // the timers computed when observed
  std::uint64_t armedRuns_ = 0;                         // those armed
  std::uint32_t turnPairs_ = 0;                         // pairs of armed runs that take turns
  std::uint64_t pending_ = 0;                           // those with ticks not handed over
  std::uint64_t enabled_ = 0;
  bool quiet_ = false;        // some poller does not see some run: it may stay parked through it
  TickSink* sink_ = nullptr;  // during an advance, for handing runs over
};

}  // namespace quindaro
