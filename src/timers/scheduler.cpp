#include "timers/scheduler.h"

#include <algorithm>

namespace quindaro {

Scheduler::Scheduler() {
  for (const RosterEntry& entry : kRoster) {
    Slot& slot = slots_[index(entry.id)];
    slot.interval = entry.interval;
    slot.pattern = entry.pattern;
  }
  armed_.reserve(kTimerCount);
  parked_.reserve(kTimerCount);
}

void Scheduler::arm(std::size_t i, Millis deadline) {
  Slot& slot = slots_[i];
  slot.deadline = deadline;
  slot.order = nextOrder_++;
  if (!slot.armed) {
    slot.armed = true;
    armed_.push_back(static_cast<std::uint8_t>(i));
  }
}

void Scheduler::disarm(std::size_t i) {
  Slot& slot = slots_[i];
  if (slot.armed) {
    slot.armed = false;
    armed_.erase(std::find(armed_.begin(), armed_.end(), static_cast<std::uint8_t>(i)));
  }
  if (slot.parked) {
    slot.parked = false;
    parked_.erase(std::find(parked_.begin(), parked_.end(), static_cast<std::uint8_t>(i)));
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

bool Scheduler::dueBefore(const Slot& a, const Slot& b) {
  if (a.deadline != b.deadline) return a.deadline < b.deadline;
  // Within one millisecond pollers look first, so a poller sees what the ticks before that
  // millisecond left, never a change made in it: the same on its first tick, when it is woken
  // 1 ms after a change, and when another timer is due in the same millisecond.
  const bool aPolls = a.pattern == Pattern::Poller;
  const bool bPolls = b.pattern == Pattern::Poller;
  if (aPolls != bPolls) return aPolls;
  return a.order < b.order;
}

int Scheduler::nextDue() const {
  int best = -1;
  for (const std::uint8_t i : armed_) {
    if (best < 0 || dueBefore(slots_[i], slots_[best])) best = i;
  }
  return best;
}

Millis Scheduler::nextDeadline() const {
  const int i = nextDue();
  return i < 0 ? kNever : slots_[i].deadline;
}

void Scheduler::deliver(std::size_t i, Millis clock, TickSink& sink) {
  Slot& slot = slots_[i];
  tickDeadline_ = slot.deadline;
  now_ = std::max({now_, slot.deadline, clock - kJitterTolerance});

  const std::uint32_t generation = slot.generation;
  // The tick is consumed now: a handler that re-enables its own timer after stopping it arms
  // a fresh period (rule 1), and one that only stops it ends it (rule 3).
  slot.armed = false;
  armed_.erase(std::find(armed_.begin(), armed_.end(), static_cast<std::uint8_t>(i)));
  ++ticks_;
  sink.onTick(static_cast<TimerId>(i));

  const bool continues = slot.enabled && !slot.armed && slot.generation == generation;
  const bool idlePoller = continues && slot.pattern == Pattern::Poller;
  if (!idlePoller) {
    // This handler may have changed what the parked pollers wait for.
    for (const std::uint8_t p : parked_) {
      slots_[p].parked = false;
      arm(p, now_ + 1);
    }
    parked_.clear();
  }
  if (idlePoller) {
    slot.parked = true;
    parked_.push_back(static_cast<std::uint8_t>(i));
  } else if (continues) {
    Millis next = now_ + slot.interval;
    if (next <= clock) next = clock + slot.interval;  // at most one pending tick per timer
    arm(i, next);
  }
}

void Scheduler::advanceTo(Millis t, TickSink& sink) {
  for (int i = nextDue(); i >= 0 && slots_[i].deadline <= t; i = nextDue()) {
    deliver(static_cast<std::size_t>(i), t, sink);
  }
  now_ = std::max(now_, t);
}

void Scheduler::runUntil(Millis t, TickSink& sink) {
  for (int i = nextDue(); i >= 0 && slots_[i].deadline <= t; i = nextDue()) {
    deliver(static_cast<std::size_t>(i), slots_[i].deadline, sink);
  }
  now_ = std::max(now_, t);
}

}  // namespace quindaro
