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
  for (const std::uint8_t end : {kOthersEnd, kObservedEnd}) {
    slots_[end].rank = kNoRank;
    slots_[end].prev = end;
    slots_[end].next = end;
  }
}

QUINDARO_HOT void Scheduler::link(std::size_t i) {
  Slot& slot = slots_[i];
  const std::uint8_t end = endOf(slot);
  std::uint8_t before = slots_[end].prev;
  if (slot.rank < slots_[before].rank) {
    before = end;
    for (std::uint8_t k = slots_[end].next; slots_[k].rank < slot.rank; k = slots_[k].next) {
      before = k;
    }
  }
  const std::uint8_t after = slots_[before].next;
  slot.prev = before;
  slot.next = after;
  slots_[before].next = static_cast<std::uint8_t>(i);
  slots_[after].prev = static_cast<std::uint8_t>(i);
  slot.armed = true;
}

QUINDARO_HOT void Scheduler::unlink(std::size_t i) {
  Slot& slot = slots_[i];
  slots_[slot.prev].next = slot.next;
  slots_[slot.next].prev = slot.prev;
  slot.armed = false;
}

QUINDARO_HOT void Scheduler::arm(std::size_t i, Millis deadline) {
  Slot& slot = slots_[i];
  if (slot.armed) unlink(i);
  slot.rank = (static_cast<Rank>(dueKey(deadline, slot.pattern)) << 64) | nextOrder_++;
  link(i);
}

void Scheduler::disarm(std::size_t i) {
  Slot& slot = slots_[i];
  if (slot.armed) unlink(i);
  if (slot.parked) {
    // Closing the gap keeps the others in the order they parked, which is the order they wake.
    slot.parked = false;
    std::size_t p = 0;
    while (parked_[p] != i) ++p;
    for (; p + 1 < parkedCount_; ++p) parked_[p] = parked_[p + 1];
    --parkedCount_;
  }
}

void Scheduler::enable(TimerId id) {
  const std::size_t i = index(id);
  Slot& slot = slots_[i];
  if (slot.enabled) return;
  slot.enabled = true;
  ++slot.generation;
  arm(i, now_ + slot.interval);
}

void Scheduler::stop(TimerId id) {
  const std::size_t i = index(id);
  slots_[i].enabled = false;
  disarm(i);
}

void Scheduler::setInterval(TimerId id, int milliseconds) {
  const std::size_t i = index(id);
  Slot& slot = slots_[i];
  slot.interval = static_cast<std::uint16_t>(
      std::clamp(milliseconds, static_cast<int>(kMinInterval), static_cast<int>(kMaxInterval)));
  // A timer whose tick is running is not armed (its tick was consumed) and re-arms itself with
  // the new interval when the tick ends; one that its own handler enabled anew is armed and
  // counts the new interval from now like any other. A parked poller is woken by the next
  // other tick whatever its interval.
  if (slot.enabled && slot.armed) arm(i, now_ + slot.interval);
}

Millis Scheduler::nextDeadline() const {
  const std::size_t i = first();
  return i >= kNoSlot ? kNever : slots_[i].deadline();
}

void Scheduler::computeWhenObserved(TimerId id) {
  const std::size_t i = index(id);
  Slot& slot = slots_[i];
  if (slot.pattern != Pattern::Repeating) {
    throw std::invalid_argument("only a repeating timer can be computed when observed");
  }
  if (slot.observed) return;
  // One already armed moves among the others computed so, in its place in due order.
  const bool armed = slot.armed;
  if (armed) unlink(i);
  slot.observed = true;
  if (armed) link(i);
}

QUINDARO_HOT std::uint32_t Scheduler::begin(std::size_t i, Millis clock) {
  Slot& slot = slots_[i];
  const Millis deadline = slot.deadline();
  tickDeadline_ = deadline;
  now_ = std::max(std::max(now_, deadline), clock - kJitterTolerance);
  // The tick is consumed now: a handler that re-enables its own timer after stopping it arms
  // a fresh period (rule 1), and one that only stops it ends it (rule 3).
  unlink(i);
  return slot.generation;
}

QUINDARO_HOT void Scheduler::wakeParked() {
  // Due 1 ms on, a poller goes before every armed timer but those due in this millisecond and
  // the pollers armed for the next before it: mostly it is simply the first. It is linked in
  // there, not re-armed through the lists, and it keeps its place among the parked in waking.
  const DueKey key = dueKey(now_ + 1, Pattern::Poller);
  for (std::size_t p = 0; p < parkedCount_; ++p) {
    const std::uint8_t i = parked_[p];
    Slot& slot = slots_[i];
    slot.parked = false;
    slot.rank = (static_cast<Rank>(key) << 64) | nextOrder_++;
    const std::uint8_t first = slots_[kOthersEnd].next;
    if (slot.rank < slots_[first].rank) {
      slot.prev = kOthersEnd;
      slot.next = first;
      slots_[kOthersEnd].next = i;
      slots_[first].prev = i;
      slot.armed = true;
    } else {
      link(i);
    }
  }
  parkedCount_ = 0;
}

QUINDARO_HOT void Scheduler::finish(std::size_t i, std::uint32_t generation, Millis last,
                                    Millis clock) {
  Slot& slot = slots_[i];
  const bool continues = slot.enabled && !slot.armed && slot.generation == generation;
  const bool idlePoller = continues && slot.pattern == Pattern::Poller;
  if (idlePoller) {
    slot.parked = true;
    parked_[parkedCount_++] = static_cast<std::uint8_t>(i);
    return;
  }
  // This tick's handler may have changed what the parked pollers wait for.
  if (parkedCount_ != 0) wakeParked();
  if (continues) {
    Millis next = last + slot.interval;
    if (next <= clock) next = clock + slot.interval;  // at most one pending tick per timer
    arm(i, next);
  }
}

QUINDARO_HOT void Scheduler::deliver(std::size_t i, Millis clock, TickSink& sink) {
  const std::uint32_t generation = begin(i, clock);
  ++ticks_;
  ++sinkCalls_;
  sink.onTick(static_cast<TimerId>(i));
  finish(i, generation, now_, clock);
}

template <typename ClockFor>
void Scheduler::deliverRun(std::size_t i, Millis t, TickSink& sink, ClockFor clockFor) {
  Slot& slot = slots_[i];
  Millis clock = clockFor(slot.deadline());
  const std::uint32_t generation = begin(i, clock);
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
  const std::size_t other = firstOther();
  Millis bound = t;
  if (other < kNoSlot) bound = std::min(bound, slots_[other].deadline() - 1);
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
  sink.onTicks(static_cast<TimerId>(i), count);
  finish(i, generation, last, clock);
}

template <typename ClockFor>
void Scheduler::deliverDue(Millis t, TickSink& sink, ClockFor clockFor) {
  for (std::size_t i = first(); i < kNoSlot; i = first()) {
    const Millis deadline = slots_[i].deadline();
    if (deadline > t) break;
    if (slots_[i].observed) {
      deliverRun(i, t, sink, clockFor);
    } else {
      deliver(i, clockFor(deadline), sink);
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
