#include "timers/scheduler.h"

#include <algorithm>

namespace quindaro {

Scheduler::Scheduler() {
  for (const RosterEntry& entry : kRoster) {
    Slot& slot = slots_[index(entry.id)];
    slot.interval = entry.interval;
    slot.pattern = entry.pattern;
  }
}

void Scheduler::arm(std::size_t i, Millis deadline) {
  Slot& slot = slots_[i];
  if (slot.armed) unlist(i);
  slot.armed = true;
  slot.deadline = deadline;
  slot.order = nextOrder_++;
  // Within one millisecond pollers look first, so a poller sees what the ticks before that
  // millisecond left, never a change made in it: the same on its first tick, when it is woken
  // 1 ms after a change, and when another timer is due in the same millisecond.
  const DueKey key =
      (static_cast<DueKey>(deadline) << 1) | (slot.pattern == Pattern::Poller ? 0 : 1);
  // From the soonest end, past every timer due before this one or with it, armed earlier.
  std::size_t p = dueCount_++;
  for (; p > 0 && due_[p - 1].key <= key; --p) due_[p] = due_[p - 1];
  due_[p] = {key, static_cast<std::uint8_t>(i)};
}

void Scheduler::unlist(std::size_t i) {
  slots_[i].armed = false;
  std::size_t p = dueCount_ - 1;
  while (due_[p].slot != i) --p;
  for (; p + 1 < dueCount_; ++p) due_[p] = due_[p + 1];
  --dueCount_;
}

void Scheduler::disarm(std::size_t i) {
  Slot& slot = slots_[i];
  if (slot.armed) unlist(i);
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
  const int p = nextDue();
  return p < 0 ? kNever : static_cast<Millis>(due_[static_cast<std::size_t>(p)].key >> 1);
}

void Scheduler::deliver(std::size_t i, Millis clock, TickSink& sink) {
  Slot& slot = slots_[i];
  tickDeadline_ = slot.deadline;
  now_ = std::max({now_, slot.deadline, clock - kJitterTolerance});

  const std::uint32_t generation = slot.generation;
  // The tick is consumed now: a handler that re-enables its own timer after stopping it arms
  // a fresh period (rule 1), and one that only stops it ends it (rule 3).
  unlist(i);
  ++ticks_;
  sink.onTick(static_cast<TimerId>(i));

  const bool continues = slot.enabled && !slot.armed && slot.generation == generation;
  const bool idlePoller = continues && slot.pattern == Pattern::Poller;
  if (!idlePoller) {
    // This handler may have changed what the parked pollers wait for.
    for (std::size_t p = 0; p < parkedCount_; ++p) {
      slots_[parked_[p]].parked = false;
      arm(parked_[p], now_ + 1);
    }
    parkedCount_ = 0;
  }
  if (idlePoller) {
    slot.parked = true;
    parked_[parkedCount_++] = static_cast<std::uint8_t>(i);
  } else if (continues) {
    Millis next = now_ + slot.interval;
    if (next <= clock) next = clock + slot.interval;  // at most one pending tick per timer
    arm(i, next);
  }
}

template <typename ClockFor>
void Scheduler::deliverDue(Millis t, TickSink& sink, ClockFor clockFor) {
  for (int p = nextDue(); p >= 0; p = nextDue()) {
    const Due& due = due_[static_cast<std::size_t>(p)];
    const auto deadline = static_cast<Millis>(due.key >> 1);
    if (deadline > t) break;
    deliver(due.slot, clockFor(deadline), sink);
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
