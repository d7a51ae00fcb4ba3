#pragma once

#include <array>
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
  virtual void onTicks(TimerId id, std::uint32_t count) {
    for (std::uint32_t k = 0; k < count; ++k) onTick(id);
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
// mark repeating timers whose handler only moves state of its own, that nothing but another
// handler reads: it then receives a run of such a timer's ticks in one call, onTicks(id, n),
// when the run is over, that is when the next other timer is due or the clock's advance ends.
// The run's ticks come at the times they would have come one by one (each period from the
// last, the no-burst rule included) and count in ticksDelivered(); the ticks of other timers
// see the state they would have seen. For this to hold, such a handler
// - enables, stops and re-times no timer and draws nothing, and
// - commutes with the other timers computed when observed (they change disjoint state),
// so that only the order against the other timers matters, and that is kept: a run ends
// before the first tick of another timer, parked pollers woken by its first tick included.
// The window marks none: it paints every tick.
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
  std::uint64_t armStamp(TimerId id) const {
    return static_cast<std::uint64_t>(slots_[index(id)].rank);
  }

  // Lets the timer's ticks be computed when observed, as above (a repeating timer only).
  void computeWhenObserved(TimerId id);
  bool computedWhenObserved(TimerId id) const { return slots_[index(id)].observed; }

  // How many ticks have been delivered since construction (benchmarks and tests).
  std::uint64_t ticksDelivered() const { return ticks_; }
  // How many calls the sink has had for them: fewer where runs were computed when observed.
  std::uint64_t sinkCalls() const { return sinkCalls_; }

  // How far logical time may trail the real clock: desktop scheduling jitter.
  static constexpr Millis kJitterTolerance = 50;

 private:
  // Due order as one number that compares in one step: the deadline, then pollers before the
  // rest (twice the deadline, plus one for a timer that is not a poller) in the high half, and
  // the count of armings when it was armed in the low, so that among equal keys the one armed
  // first is due first. Deadlines are never negative.
  using DueKey = std::uint64_t;
  __extension__ typedef unsigned __int128 Rank;
  static constexpr Rank kNoRank = ~static_cast<Rank>(0);
  // Within one millisecond pollers look first, so a poller sees what the ticks before that
  // millisecond left, never a change made in it: the same on its first tick, when it is woken
  // 1 ms after a change, and when another timer is due in the same millisecond.
  static constexpr DueKey dueKey(Millis deadline, Pattern pattern) {
    return (static_cast<DueKey>(deadline) << 1) | (pattern == Pattern::Poller ? 0 : 1);
  }

  struct Slot {
    Rank rank = 0;                 // its due order while armed; the low half is armStamp
    std::uint32_t generation = 0;  // bumped whenever the timer turns on
    std::uint16_t interval = 1;
    bool enabled = false;
    bool armed = false;
    bool parked = false;    // an idle poller waiting for another tick
    bool observed = false;  // computed when observed
    Pattern pattern = Pattern::Stage;
    std::uint16_t prev = 0;  // its neighbours among the armed timers of its kind (Link)
    std::uint16_t next = 0;

    Millis deadline() const {
      return static_cast<Millis>(static_cast<std::uint64_t>(rank >> 64) >> 1);
    }
  };
  static_assert(sizeof(Slot) == 32, "a power of two: a timer's slot is found by one shift");

  // The armed timers of one kind are linked in due order in a ring through its end: the end's
  // next is the one due first and its previous the one due last. Taking a tick and stopping a
  // timer unlink it; arming links it in after those due before it, found from the last when it
  // is due last (a stage, seconds on) and else from the first (a poller, woken 1 ms on, passes
  // none, a reel its two siblings). Nothing moves in memory but the links, and as the end ranks
  // after every armed timer no step tests for it.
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
  // The ends of the two rings, kept among the slots after the timers, never armed and ranked
  // after every armed one.
  static constexpr Link kOthersEnd = kTimerCount * sizeof(Slot);
  static constexpr Link kObservedEnd = (kTimerCount + 1) * sizeof(Slot);
  static Link endOf(const Slot& slot) { return slot.observed ? kObservedEnd : kOthersEnd; }
  void arm(Link self, Millis deadline);
  void disarm(Link self);
  void link(Link self);
  void unlink(Link self);
  // The timer due first, or an end (at or past kOthersEnd) for none; the same among those not
  // computed when observed.
  Link first() const {
    const Link other = at(kOthersEnd).next;
    const Link observed = at(kObservedEnd).next;
    return at(observed).rank < at(other).rank ? observed : other;
  }
  Link firstOther() const { return at(kOthersEnd).next; }
  // Starts the tick of the armed timer due first: logical time, the tick consumed.
  std::uint32_t begin(Link self, Millis clock);
  // After its handler: parked pollers woken, the timer re-armed one period after the logical
  // time `last` of its (last) tick, or parked.
  void finish(Link self, std::uint32_t generation, Millis last, Millis clock);
  void wakeParked();
  void deliver(Link self, Millis clock, TickSink& sink);
  // A timer computed when observed: its run of ticks up to the next other timer's or t.
  template <typename ClockFor>
  void deliverRun(Link self, Millis t, TickSink& sink, ClockFor clockFor);
  template <typename ClockFor>
  void deliverDue(Millis t, TickSink& sink, ClockFor clockFor);

  // The timers, then the ends of two rings: pollers and the timers not computed when
  // observed, and those that are, so that a run's end is found at once.
  std::array<Slot, kTimerCount + 2> slots_{};
  std::array<Link, kTimerCount> parked_{};  // idle pollers, in the order they parked
  std::size_t parkedCount_ = 0;
  Millis now_ = 0;
  Millis tickDeadline_ = 0;
  std::uint64_t nextOrder_ = 1;  // 0 is no arming yet
  std::uint64_t ticks_ = 0;
  std::uint64_t sinkCalls_ = 0;
};

}  // namespace quindaro
