#include "timers/scheduler.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace quindaro {

// What every tick does is written out where it is used: a tick costs some tens of
// instructions, and calls between its small steps would weigh as much as the steps.
#define QUINDARO_HOT [[gnu::always_inline]] inline

QUINDARO_HOT bool Scheduler::Slot::goesOn() const {
  // The slot's bytes at `enabled` and `armed`, side by side: enabled, and not armed.
  std::uint16_t both = 0;
  std::memcpy(&both, reinterpret_cast<const unsigned char*>(this) + offsetof(Slot, enabled),
              sizeof both);
  return both == (std::endian::native == std::endian::little ? 0x0001 : 0x0100);
}

Scheduler::Scheduler() {
  for (const RosterEntry& entry : kRoster) {
    Slot& slot = slots_[index(entry.id)];
    slot.interval = entry.interval;
    slot.pattern = entry.pattern;
  }
  Slot& end = at(kOthersEnd);
  end.key = kNoKey;
  end.stamp = ~std::uint64_t{0};
  end.prev = kOthersEnd;
  end.next = kOthersEnd;
}

QUINDARO_HOT void Scheduler::link(Link self) {
  Slot& slot = at(self);
  const Link last = at(kOthersEnd).prev;
  if (slot.key < at(last).key) {
    linkBefore(self);
    return;
  }
  slot.prev = last;
  slot.next = kOthersEnd;
  at(last).next = self;
  at(kOthersEnd).prev = self;
  slot.armed = true;
  finger_ = self;
}

void Scheduler::linkBefore(Link self) {
  Slot& slot = at(self);
  const Slot& finger = at(finger_);
  Link before = finger.armed && finger.key <= slot.key ? finger_ : kOthersEnd;
  for (Link k = at(before).next; at(k).key <= slot.key; k = at(k).next) before = k;
  const Link after = at(before).next;
  slot.prev = before;
  slot.next = after;
  at(before).next = self;
  at(after).prev = self;
  slot.armed = true;
  finger_ = self;
}

QUINDARO_HOT void Scheduler::unlinkOther(Link self) {
  Slot& slot = at(self);
  at(slot.prev).next = slot.next;
  at(slot.next).prev = slot.prev;
  slot.armed = false;
}

QUINDARO_HOT void Scheduler::unlink(Link self) {
  if (at(self).observed) {
    removeArmedRun(idOf(self));
  } else {
    unlinkOther(self);
  }
}

void Scheduler::addArmedRun(std::size_t i) {
  at(linkOf(i)).armed = true;
  if (const std::uint64_t turns = conflicts_[i] & armedRuns_; turns != 0) {
    turnPairs_ += static_cast<std::uint32_t>(std::popcount(turns));
  }
  armedRuns_ |= bitOf(i);
}

void Scheduler::removeArmedRun(std::size_t i) {
  at(linkOf(i)).armed = false;
  armedRuns_ &= ~bitOf(i);
  if (const std::uint64_t turns = conflicts_[i] & armedRuns_; turns != 0) {
    turnPairs_ -= static_cast<std::uint32_t>(std::popcount(turns));
  }
}

Scheduler::Link Scheduler::firstRun() const {
  Link first = kOthersEnd;
  for (std::uint64_t runs = armedRuns_; runs != 0; runs &= runs - 1) {
    const Link k = linkOf(static_cast<std::size_t>(std::countr_zero(runs)));
    if (at(k).before(at(first))) first = k;
  }
  return first;
}

QUINDARO_HOT void Scheduler::arm(Link self, Millis deadline) {
  Slot& slot = at(self);
  if (slot.observed) {
    armRun(self, deadline);
    return;
  }
  if (slot.armed) unlinkOther(self);
  slot.key = dueKey(deadline, slot.pattern);
  slot.stamp = nextOrder_++;
  link(self);
}

void Scheduler::armRun(Link self, Millis deadline) {
  // The armed runs keep no order: the one due first is sought when it matters.
  Slot& slot = at(self);
  if (!slot.armed) addArmedRun(idOf(self));
  slot.key = dueKey(deadline, slot.pattern);
  slot.stamp = nextOrder_++;
}

QUINDARO_HOT void Scheduler::disarm(Link self) {
  Slot& slot = at(self);
  if (slot.armed) unlink(self);
  if (slot.parked) unpark(self);
}

void Scheduler::unpark(Link self) {
  // Closing the gap keeps the others in the order they parked, which is the order they wake.
  at(self).parked = false;
  std::size_t p = 0;
  while (parked_[p] != self) ++p;
  for (; p + 1 < parkedCount_; ++p) parked_[p] = parked_[p + 1];
  --parkedCount_;
}

namespace {
// The pollers of the roster, as a set.
constexpr std::uint64_t kPollers = [] {
  std::uint64_t bits = 0;
  for (const RosterEntry& entry : kRoster) {
    if (entry.pattern == Pattern::Poller) bits |= TimerSet::bit(entry.id);
  }
  return bits;
}();
}  // namespace

void Scheduler::refuseASecondPoller() {
  throw std::logic_error(
      "two pollers at once, while a timer computed when observed leaves pollers parked");
}

void Scheduler::enable(TimerId id) {
  const std::size_t i = index(id);
  const Link self = linkOf(i);
  Slot& slot = at(self);
  if (slot.enabled) return;
  if (quiet_ && slot.pattern == Pattern::Poller && (enabled_ & kPollers) != 0) {
    refuseASecondPoller();
  }
  slot.enabled = true;
  enabled_ |= bitOf(i);
  arm(self, now_ + slot.interval);
}

void Scheduler::stop(TimerId id) {
  const std::size_t i = index(id);
  // Its ticks not handed over yet came before the stop, and what stops a run may then write
  // what it changed.
  if ((pending_ & bitOf(i)) != 0) handOverOne(i);
  const Link self = linkOf(i);
  at(self).enabled = false;
  enabled_ &= ~bitOf(i);
  disarm(self);
}

void Scheduler::setInterval(TimerId id, int milliseconds) {
  // A run's pending ticks keep their count and their start: the new interval times the next.
  const Link self = linkOf(index(id));
  Slot& slot = at(self);
  slot.interval = static_cast<std::uint16_t>(
      std::clamp(milliseconds, static_cast<int>(kMinInterval), static_cast<int>(kMaxInterval)));
  // A timer whose tick is running is not armed (its tick was consumed) and re-arms itself with
  // the new interval when the tick ends; one that its own handler enabled anew is armed and
  // counts the new interval from now like any other. A parked poller is woken by the next
  // other tick whatever its interval.
  if (slot.enabled && slot.armed) arm(self, now_ + slot.interval);
}

Millis Scheduler::nextDeadline() const {
  const Link other = firstOther();
  const Link run = firstRun();
  const Link first = at(run).before(at(other)) ? run : other;
  return first == kOthersEnd ? kNever : at(first).deadline();
}

void Scheduler::computeWhenObserved(TimerId id) {
  computeWhenObserved(id, TimerSet{});
  runs_[index(id)].byAllOthers = true;
  updateSeers();
}

void Scheduler::computeWhenObserved(TimerId id, TimerSet seenBy) {
  const std::size_t i = index(id);
  const Link self = linkOf(i);
  Slot& slot = at(self);
  if (slot.pattern != Pattern::Repeating) {
    throw std::invalid_argument("only a repeating timer can be computed when observed");
  }
  runs_[i].declared = seenBy.bits() & ~bitOf(i);
  runs_[i].byAllOthers = false;
  if (!slot.observed) {
    // One already armed leaves the ring for the armed runs, keeping its deadline and stamp.
    const bool armed = slot.armed;
    if (armed) unlinkOther(self);
    if (finger_ == self) finger_ = kOthersEnd;
    slot.observed = true;
    observed_ |= bitOf(i);
    if (armed) {
      slot.armed = true;
      armedRuns_ |= bitOf(i);  // its pairs are counted below
    }
  }
  updateSeers();
}

void Scheduler::updateSeers() {
  sees_.fill(0);
  conflicts_.fill(0);
  quiet_ = false;
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    if ((observed_ & bitOf(i)) == 0) continue;
    Run& run = runs_[i];
    run.seenBy = run.byAllOthers ? TimerSet::all().bits() & ~observed_ : run.declared;
    if ((run.seenBy & kPollers) != kPollers) quiet_ = true;
    for (std::size_t k = 0; k < kTimerCount; ++k) {
      if ((run.seenBy & bitOf(k)) == 0) continue;
      sees_[k] |= bitOf(i);
      // Two runs one of which sees the other take turns, in both directions.
      if ((observed_ & bitOf(k)) != 0) {
        conflicts_[i] |= bitOf(k);
        conflicts_[k] |= bitOf(i);
      }
    }
  }
  // The armed runs, counted again with their pairs that take turns.
  const std::uint64_t armed = armedRuns_;
  armedRuns_ = 0;
  turnPairs_ = 0;
  for (std::uint64_t runs = armed; runs != 0; runs &= runs - 1) {
    addArmedRun(static_cast<std::size_t>(std::countr_zero(runs)));
  }
}

void Scheduler::handOverOne(std::size_t i) {
  Run& run = runs_[i];
  const std::uint32_t count = run.pending;
  run.pending = 0;
  pending_ &= ~bitOf(i);
  if (sink_ == nullptr) throw std::logic_error("ticks left pending outside an advance");
  const Millis now = now_;
  const Millis deadline = tickDeadline_;
  now_ = run.from;
  tickDeadline_ = run.fromDeadline;
  ++runCalls_;
  const std::uint32_t played = sink_->onTicks(static_cast<TimerId>(i), count);
  // A timer that stopped itself partway had no ticks after that.
  const std::uint32_t unplayed = count - std::min(played, count);
  ticks_ -= unplayed;
  runTicks_ -= unplayed;
  now_ = now;
  tickDeadline_ = deadline;
}

void Scheduler::handOver(std::uint64_t timers) {
  // They commute (runs that do not take turns), so any order will do.
  while (timers != 0) {
    const auto i = static_cast<std::size_t>(std::countr_zero(timers));
    timers &= timers - 1;
    if ((pending_ & bitOf(i)) != 0) handOverOne(i);
  }
}

bool Scheduler::wakesParked(std::uint64_t seenBy) const {
  for (std::size_t p = 0; p < parkedCount_; ++p) {
    if ((seenBy & bitOf(idOf(parked_[p]))) != 0) return true;
  }
  return false;
}

QUINDARO_HOT void Scheduler::begin(Link self, Millis clock) {
  const Millis deadline = at(self).deadline();
  tickDeadline_ = deadline;
  now_ = std::max(std::max(now_, deadline), clock - kJitterTolerance);
  // The tick is consumed now: a handler that re-enables its own timer after stopping it arms
  // a fresh period (rule 1), and one that only stops it ends it (rule 3).
  unlinkOther(self);
}

QUINDARO_HOT void Scheduler::wakeParked() {
  // Due 1 ms on, a poller goes before every armed timer but those due in this millisecond and
  // the pollers armed for the next before it: mostly it is simply the first. It is linked in
  // there, not re-armed through the lists, and it keeps its place among the parked in waking.
  const DueKey key = dueKey(now_ + 1, Pattern::Poller);
  for (std::size_t p = 0; p < parkedCount_; ++p) {
    const Link self = parked_[p];
    Slot& slot = at(self);
    slot.parked = false;
    slot.key = key;
    slot.stamp = nextOrder_++;
    const Link first = at(kOthersEnd).next;
    if (key < at(first).key) {
      slot.prev = kOthersEnd;
      slot.next = first;
      at(kOthersEnd).next = self;
      at(first).prev = self;
      slot.armed = true;
    } else {
      link(self);
    }
  }
  parkedCount_ = 0;
}

QUINDARO_HOT void Scheduler::finish(Link self, Millis last, Millis clock) {
  Slot& slot = at(self);
  const bool continues = slot.goesOn();
  if (continues && slot.poller()) {
    slot.parked = true;
    parked_[parkedCount_++] = self;
    return;
  }
  // This tick's handler may have changed what the parked pollers wait for.
  if (parkedCount_ != 0) wakeParked();
  if (continues) rearm(self, last, clock);
}

QUINDARO_HOT void Scheduler::rearm(Link self, Millis last, Millis clock) {
  const Millis interval = at(self).interval;
  Millis next = last + interval;
  if (next <= clock) next = clock + interval;  // at most one pending tick per timer
  arm(self, next);
}

QUINDARO_HOT void Scheduler::deliver(Link self, Millis clock, TickSink& sink) {
  begin(self, clock);
  ++ticks_;
  sink.onTick(static_cast<TimerId>(idOf(self)));
  finish(self, now_, clock);
}

template <bool kVirtual>
QUINDARO_HOT void Scheduler::deliverEach(Millis t, TickSink& sink) {
  // Due by t exactly when its key is at most this; the end's key is above every other.
  const DueKey dueBy = dueKey(t, Pattern::Stage);
  for (;;) {
    const Link self = at(kOthersEnd).next;
    Slot& slot = at(self);
    if (slot.key > dueBy) break;
    const Millis deadline = slot.deadline();
    tickDeadline_ = deadline;
    // On the virtual clock no deadline lies before the logical time.
    now_ = kVirtual ? deadline : std::max(std::max(now_, deadline), t - kJitterTolerance);
    // The first in its ring: its previous is the end.
    at(kOthersEnd).next = slot.next;
    at(slot.next).prev = kOthersEnd;
    slot.armed = false;
    ++ticks_;
    sink.onTick(static_cast<TimerId>(idOf(self)));
    // Its key still is the tick's: a poller's is even.
    if (!slot.goesOn() || slot.poller()) {
      finish(self, now_, clockAt<kVirtual>(deadline, t));
      continue;
    }
    // The commonest step, a timer that goes on: finish() and arm() written out for it, with
    // its ring known (every timer is in the others') and its key one that is no poller's.
    if (parkedCount_ != 0) wakeParked();
    const Millis interval = slot.interval;
    Millis next = now_ + interval;
    if (!kVirtual && next <= t) next = t + interval;  // at most one pending tick per timer
    const DueKey key = dueKey(next, Pattern::Stage);
    slot.key = key;
    slot.stamp = nextOrder_++;
    Link before = at(kOthersEnd).prev;
    if (key < at(before).key) {
      const Slot& finger = at(finger_);
      before = finger.armed && finger.key <= key ? finger_ : kOthersEnd;
      for (Link k = at(before).next; at(k).key <= key; k = at(k).next) before = k;
    }
    const Link after = at(before).next;
    slot.prev = before;
    slot.next = after;
    at(before).next = self;
    at(after).prev = self;
    slot.armed = true;
    finger_ = self;
  }
  now_ = std::max(now_, t);
}

template <bool kVirtual>
QUINDARO_HOT void Scheduler::addRun(std::size_t i, Millis first, Millis bound, Millis t) {
  // Each later tick of the run comes one period after the one before, as finish() would arm
  // it, and belongs to the run while it is due by `bound`. On the real clock a timer never
  // ticks twice in one advance (the no-burst rule puts the next period after the clock), so a
  // run there is its first tick; on the virtual clock every tick is at its deadline, so the
  // run's ticks are whole periods apart and can be counted at once.
  Slot& slot = at(linkOf(i));
  const Millis deadline = slot.deadline();
  const Millis clock = clockAt<kVirtual>(deadline, t);
  const Millis interval = slot.interval;
  Millis next = first + interval;
  if (!kVirtual && next <= clock) next = clock + interval;
  Millis last = first;
  Millis lastClock = clock;
  std::uint32_t count = 1;
  if (next <= bound) {
    constexpr Millis kMostMore = std::numeric_limits<std::uint32_t>::max() / 4;
    const Millis more = std::min((bound - next) / interval + 1, kMostMore);
    count += static_cast<std::uint32_t>(more);
    last = next + (more - 1) * interval;
    lastClock = clockAt<kVirtual>(last, t);
  }
  ticks_ += count;
  runTicks_ += count;
  Run& run = runs_[i];
  if (run.pending == 0) {
    run.from = first;
    run.fromDeadline = deadline;
    pending_ |= bitOf(i);
  } else if (run.pending > std::numeric_limits<std::uint32_t>::max() / 2) {
    handOverOne(i);  // before its count could overflow: the rest starts a new run
    run.from = first;
    run.fromDeadline = deadline;
    pending_ |= bitOf(i);
  }
  run.pending += count;
  // Re-armed one period after its last tick, in place: as finish() would, with a new stamp.
  Millis after = last + interval;
  if (after <= lastClock) after = lastClock + interval;
  slot.key = dueKey(after, Pattern::Repeating);
  slot.stamp = nextOrder_++;
}

template <bool kVirtual>
QUINDARO_HOT Millis Scheduler::firstTickOf(Link self, Millis t) const {
  // Its first tick's logical time, as begin() reckons it; on the virtual clock no deadline lies
  // before the logical time, so that is the deadline. A run needs no logical time of its own
  // until it is handed over, and the next tick reckons its own.
  const Millis deadline = at(self).deadline();
  return kVirtual ? deadline
                  : std::max(std::max(now_, deadline),
                             clockAt<kVirtual>(deadline, t) - kJitterTolerance);
}

template <bool kVirtual>
void Scheduler::computeRun(Link self, Millis t) {
  const std::size_t i = idOf(self);
  // The runs it takes turns with have had their ticks before its first: those come first.
  if (const std::uint64_t turns = pending_ & conflicts_[i]; turns != 0) handOver(turns);
  const Millis first = firstTickOf<kVirtual>(self, t);
  // Its first tick wakes the parked pollers that see it, as any tick but an idle poller's
  // wakes them on every tick; woken, they are due 1 ms on and end the run there. On the
  // virtual clock those that do not see it stay parked: what they poll has not changed. On
  // the real clock every tick wakes them, for a host wakes up when nextDeadline() says, and a
  // late host's readings of the clock then stay what they would be.
  if (parkedCount_ != 0 && (!kVirtual || wakesParked(runs_[i].seenBy))) {
    now_ = first;
    wakeParked();
  }
  // The run's ticks come before every other armed timer not computed when observed (at an
  // equal deadline the other one goes first, armed before this period was), before the next
  // tick of a run it takes turns with, and before the first tick of a run that wakes pollers
  // still parked (they look 1 ms after it). No handler runs in between, so nothing else can be
  // armed meanwhile. The ring's end ranks after every armed timer, so its deadline bounds
  // nothing.
  Millis bound = std::min(t, at(firstOther()).deadline() - 1);
  for (std::uint64_t runs = armedRuns_ & ~bitOf(i); runs != 0; runs &= runs - 1) {
    const auto j = static_cast<std::size_t>(std::countr_zero(runs));
    const Millis deadline = at(linkOf(j)).deadline();
    if ((conflicts_[i] & bitOf(j)) != 0) bound = std::min(bound, deadline - 1);
    if (parkedCount_ != 0 && wakesParked(runs_[j].seenBy)) bound = std::min(bound, deadline);
  }
  addRun<kVirtual>(i, first, bound, t);
}

template <bool kVirtual>
QUINDARO_HOT void Scheduler::catchUp(Millis t) {
  // The armed runs' ticks before the next tick of a timer not computed when observed, and by
  // t. Where none take turns and none wakes a parked poller (on the real clock every tick
  // wakes them), they commute and each is counted up to that tick on its own, in any order;
  // else one by one in due order, each up to the next tick of any timer that must come after
  // it.
  bool oneByOne = turnPairs_ != 0 || (!kVirtual && parkedCount_ != 0);
  if (!oneByOne && parkedCount_ != 0) {
    for (std::uint64_t runs = armedRuns_; runs != 0 && !oneByOne; runs &= runs - 1) {
      oneByOne = wakesParked(runs_[static_cast<std::size_t>(std::countr_zero(runs))].seenBy);
    }
  }
  if (!oneByOne) {
    const Slot& other = at(firstOther());
    const Millis bound = std::min(t, other.deadline() - 1);
    for (std::uint64_t runs = armedRuns_; runs != 0; runs &= runs - 1) {
      const auto i = static_cast<std::size_t>(std::countr_zero(runs));
      const Link self = linkOf(i);
      const Slot& slot = at(self);
      if (slot.deadline() > t || !slot.before(other)) continue;
      addRun<kVirtual>(i, firstTickOf<kVirtual>(self, t), bound, t);
    }
    return;
  }
  for (;;) {
    const Link self = firstRun();
    if (self == kOthersEnd) return;
    const Slot& slot = at(self);
    if (slot.deadline() > t || !slot.before(at(firstOther()))) return;
    computeRun<kVirtual>(self, t);
  }
}

template <bool kVirtual>
void Scheduler::deliverDue(Millis t, TickSink& sink) {
  if (observed_ == 0) {
    deliverEach<kVirtual>(t, sink);
    return;
  }
  // Runs are handed over to this sink, also from stop() and setInterval() in its handlers.
  sink_ = &sink;
  struct Reset {
    TickSink*& sink;
    ~Reset() { sink = nullptr; }
  } reset{sink_};
  const DueKey dueBy = dueKey(t, Pattern::Stage);
  for (;;) {
    catchUp<kVirtual>(t);
    const Link self = firstOther();
    if (at(self).key > dueBy) break;
    // The runs this tick sees are handed over before it.
    if (const std::uint64_t seen = pending_ & sees_[idOf(self)]; seen != 0) handOver(seen);
    deliver(self, clockAt<kVirtual>(at(self).deadline(), t), sink);
  }
  if (pending_ != 0) handOver(pending_);
  now_ = std::max(now_, t);
}

void Scheduler::advanceTo(Millis t, TickSink& sink) { deliverDue<false>(t, sink); }

void Scheduler::runUntil(Millis t, TickSink& sink) { deliverDue<true>(t, sink); }

}  // namespace quindaro
