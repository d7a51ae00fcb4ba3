#include "timers/scheduler.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

namespace quindaro {

// What every tick does is written out where it is used: a tick costs some tens of
// instructions, and calls between its small steps would weigh as much as the steps.
#define QUINDARO_HOT [[gnu::always_inline]] inline

Scheduler::Scheduler() {
  for (const RosterEntry& entry : kRoster) {
    Slot& slot = slots_[index(entry.id)];
    slot.interval = entry.interval;
    slot.pattern = entry.pattern;
  }
  for (const Link end : {kOthersEnd, kObservedEnd}) {
    at(end).rank = kNoRank;
    at(end).prev = end;
    at(end).next = end;
  }
}

QUINDARO_HOT void Scheduler::link(Link self) {
  Slot& slot = at(self);
  const Link end = endOf(slot);
  Link before = at(end).prev;
  if (slot.rank < at(before).rank) {
    before = end;
    for (Link k = at(end).next; at(k).rank < slot.rank; k = at(k).next) before = k;
  }
  const Link after = at(before).next;
  slot.prev = before;
  slot.next = after;
  at(before).next = self;
  at(after).prev = self;
  slot.armed = true;
}

QUINDARO_HOT void Scheduler::unlink(Link self) {
  Slot& slot = at(self);
  at(slot.prev).next = slot.next;
  at(slot.next).prev = slot.prev;
  slot.armed = false;
}

QUINDARO_HOT void Scheduler::arm(Link self, Millis deadline) {
  Slot& slot = at(self);
  if (slot.armed) unlink(self);
  slot.rank = (static_cast<Rank>(dueKey(deadline, slot.pattern)) << 64) | nextOrder_++;
  link(self);
}

void Scheduler::disarm(Link self) {
  Slot& slot = at(self);
  if (slot.armed) unlink(self);
  if (slot.parked) {
    // Closing the gap keeps the others in the order they parked, which is the order they wake.
    slot.parked = false;
    std::size_t p = 0;
    while (parked_[p] != self) ++p;
    for (; p + 1 < parkedCount_; ++p) parked_[p] = parked_[p + 1];
    --parkedCount_;
  }
}

void Scheduler::enable(TimerId id) {
  const Link self = linkOf(index(id));
  Slot& slot = at(self);
  if (slot.enabled) return;
  slot.enabled = true;
  ++slot.generation;
  arm(self, now_ + slot.interval);
}

void Scheduler::stop(TimerId id) {
  const Link self = linkOf(index(id));
  at(self).enabled = false;
  disarm(self);
}

void Scheduler::setInterval(TimerId id, int milliseconds) {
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
  const Link first = this->first();
  return first >= kOthersEnd ? kNever : at(first).deadline();
}

void Scheduler::computeWhenObserved(TimerId id) {
  const Link self = linkOf(index(id));
  Slot& slot = at(self);
  if (slot.pattern != Pattern::Repeating) {
    throw std::invalid_argument("only a repeating timer can be computed when observed");
  }
  if (slot.observed) return;
  // One already armed moves among the others computed so, in its place in due order.
  const bool armed = slot.armed;
  if (armed) unlink(self);
  slot.observed = true;
  if (armed) link(self);
}

QUINDARO_HOT std::uint32_t Scheduler::begin(Link self, Millis clock) {
  Slot& slot = at(self);
  const Millis deadline = slot.deadline();
  tickDeadline_ = deadline;
  now_ = std::max(std::max(now_, deadline), clock - kJitterTolerance);
  // The tick is consumed now: a handler that re-enables its own timer after stopping it arms
  // a fresh period (rule 1), and one that only stops it ends it (rule 3).
  unlink(self);
  return slot.generation;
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
    slot.rank = (static_cast<Rank>(key) << 64) | nextOrder_++;
    const Link first = at(kOthersEnd).next;
    if (slot.rank < at(first).rank) {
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

QUINDARO_HOT void Scheduler::finish(Link self, std::uint32_t generation, Millis last,
                                    Millis clock) {
  Slot& slot = at(self);
  const bool continues = slot.enabled && !slot.armed && slot.generation == generation;
  const bool idlePoller = continues && slot.pattern == Pattern::Poller;
  if (idlePoller) {
    slot.parked = true;
    parked_[parkedCount_++] = self;
    return;
  }
  // This tick's handler may have changed what the parked pollers wait for.
  if (parkedCount_ != 0) wakeParked();
  if (continues) {
    Millis next = last + slot.interval;
    if (next <= clock) next = clock + slot.interval;  // at most one pending tick per timer
    arm(self, next);
  }
}

QUINDARO_HOT void Scheduler::deliver(Link self, Millis clock, TickSink& sink) {
  const std::uint32_t generation = begin(self, clock);
  ++ticks_;
  ++sinkCalls_;
  sink.onTick(static_cast<TimerId>(idOf(self)));
  finish(self, generation, now_, clock);
}

template <typename ClockFor>
void Scheduler::deliverRun(Link self, Millis t, TickSink& sink, ClockFor clockFor) {
  Slot& slot = at(self);
  Millis clock = clockFor(slot.deadline());
  const std::uint32_t generation = begin(self, clock);
  // The first tick wakes the parked pollers, as any tick but an idle poller's does; woken,
  // they are due 1 ms on and end the run there.
  if (parkedCount_ != 0) wakeParked();
  // Each later tick of the run comes one period after the one before, as finish() would arm
  // it, and belongs to the run while it is due by t and before every other armed timer (at an
  // equal deadline the other one goes first, armed before this period was). No handler runs
  // in between, so nothing else can be armed meanwhile. On the real clock a timer never ticks
  // twice in one advance (the no-burst rule puts the next period after the clock), so a run
  // there is its first tick; on the virtual clock every tick is at its deadline, so the run's
  // ticks are whole periods apart and can be counted at once. The run's later ticks leave
  // now() as it is: other runs due before the next other timer start from their own first
  // ticks, which may come before this run's last.
  Millis next = now_ + slot.interval;
  if (next <= clock) next = clock + slot.interval;
  const Link other = firstOther();
  Millis bound = t;
  if (other < kOthersEnd) bound = std::min(bound, at(other).deadline() - 1);
  Millis last = now_;
  std::uint32_t count = 1;
  if (next <= bound) {
    constexpr Millis kMostMore = std::numeric_limits<std::uint32_t>::max() - 1;
    const Millis more = std::min((bound - next) / slot.interval + 1, kMostMore);
    count += static_cast<std::uint32_t>(more);
    last = next + (more - 1) * slot.interval;
    clock = clockFor(last);
  }
  ticks_ += count;
  ++sinkCalls_;
  sink.onTicks(static_cast<TimerId>(idOf(self)), count);
  finish(self, generation, last, clock);
}

template <typename ClockFor>
void Scheduler::deliverDue(Millis t, TickSink& sink, ClockFor clockFor) {
  // The ends lie after every timer's slot: a first at or past them is none.
  for (Link self = first(); self < kOthersEnd; self = first()) {
    const Millis deadline = at(self).deadline();
    if (deadline > t) break;
    if (at(self).observed) {
      deliverRun(self, t, sink, clockFor);
    } else {
      deliver(self, clockFor(deadline), sink);
    }
  }
  now_ = std::max(now_, t);
}

void Scheduler::advanceTo(Millis t, TickSink& sink) {
  deliverDue(t, sink, [t](Millis) { return t; });
}

void Scheduler::runUntil(Millis t, TickSink& sink) {
  deliverDue(t, sink, [](Millis deadline) { return deadline; });
}

}  // namespace quindaro
