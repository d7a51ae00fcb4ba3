/*
 * Turns a run's ticks into a chain of causes and takes lateness, pause errors and drift from it.
 * The timers' state is copied before each handler and compared afterwards, and a timer found newly
 * armed gets that handler's tick as its cause. A run begins with the click, followed by a before
 * and an after call around each handler.
 */
#include "realtime/tick_timing.h"

#include <algorithm>
#include <numeric>

#include "timers/roster.h"

namespace quindaro::bench {

namespace {

bool isPoller(TimerId id) { return kRoster[index(id)].pattern == Pattern::Poller; }

}  // namespace

TickKind kindOf(TimerId id) {
  if (id == TimerId::Timer1 || id == TimerId::Timer2 || id == TimerId::Timer3) {
    return TickKind::Spin;
  }
  switch (kRoster[index(id)].pattern) {
    case Pattern::Stage:
      return TickKind::Stage;
    case Pattern::Poller:
      return TickKind::Poller;
    case Pattern::Repeating:
      break;
  }
  return TickKind::Effect;
}

const char* kindName(TickKind kind) {
  switch (kind) {
    case TickKind::Spin:
      return "spin steps";
    case TickKind::Effect:
      return "effects";
    case TickKind::Stage:
      return "stages";
    case TickKind::Poller:
      return "pollers";
  }
  return "";
}

Spread spreadOf(std::vector<double> values) {
  Spread s;
  s.n = values.size();
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    // Adding 0.5 before truncation rounds to the nearest rank: with 10 values, p50 gives index 5,
    // the sixth smallest, and p99 gives 9.41, so index 9, the largest.
    const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
  };
  s.mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(s.n);
  s.p50 = at(0.50);
  s.p99 = at(0.99);
  s.max = values.back();
  return s;
}

void TickTiming::snapshot() {
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    const auto id = static_cast<TimerId>(i);
    enabled_[i] = timers_.enabled(id);
    stamps_[i] = timers_.armStamp(id);
  }
}

void TickTiming::click(double wallMs) {
  clickWall_ = wallMs;
  current_ = -1;
  snapshot();
  pending_ = true;  // the click's own work (enabling the first game) is seen by afterTick()
}

void TickTiming::afterTick() {
  // With no handler outstanding there is no tick to charge, so repeated calls leave the causes
  // alone.
  if (!pending_) return;
  pending_ = false;
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    const auto id = static_cast<TimerId>(i);
    const bool on = timers_.enabled(id);
    const std::uint64_t stamp = timers_.armStamp(id);
    if (on && (!enabled_[i] || stamp != stamps_[i])) {
      causes_[i] = {current_, static_cast<double>(timers_.interval(id))};
    }
    enabled_[i] = on;
    stamps_[i] = stamp;
  }
}

void TickTiming::beforeTick(TimerId id, double wallMs, double dueMs) {
  // Settles a handler whose host has not yet called afterTick(), while current_ still names its
  // tick; later, its restarts would be charged to the new one.
  afterTick();
  const std::size_t i = index(id);
  Cause cause = causes_[i];
  // A poller acts on what the last other tick left; a host may have woken it for that.
  if (isPoller(id) && lastOther_ > cause.tick) cause = {lastOther_, 1};
  const double causeWall = cause.tick < 0 ? clickWall_ : ticks_[cause.tick].wall;
  ticks_.push_back({id, wallMs, cause.tick, cause.intended});
  lateness_[static_cast<std::size_t>(kindOf(id))].push_back(wallMs - dueMs);
  if (kRoster[i].pattern == Pattern::Stage) {
    // Counts from when the cause's handler really started, not from its deadline, so that tick's
    // own lateness is left out.
    pauseErrors_.push_back(wallMs - causeWall - cause.intended);
  }
  current_ = static_cast<int>(ticks_.size()) - 1;
  if (!isPoller(id)) lastOther_ = current_;
  // A repeating timer's next tick is one period after this one, unless its handler or its
  // host starts it anew (afterTick() sees that).
  if (kRoster[i].pattern == Pattern::Repeating) {
    causes_[i] = {current_, static_cast<double>(timers_.interval(id))};
  }
  snapshot();
  pending_ = true;
  if (id == TimerId::Timer8) {
    // Updated before the callback, so gameStarts() already includes this game there.
    lastGameStart_ = current_;
    ++gameStarts_;
    if (onGameStart) onGameStart();
  }
}

double TickTiming::drift() const {
  double drift = 0;
  // A cause is recorded before the tick it leads to, so indices fall until -1 ends the walk. For a
  // click at 0, a 100 ms pause ending at 103 and a 50 ms pause ending at 154, the drift is 1 + 3 =
  // 4 ms. Without a game start it is 0.
  for (int t = lastGameStart_; t >= 0; t = ticks_[t].cause) {
    const Tick& tick = ticks_[t];
    const double causeWall = tick.cause < 0 ? clickWall_ : ticks_[tick.cause].wall;
    drift += tick.wall - causeWall - tick.intended;
  }
  return drift;
}

void TickTiming::addTo(Samples& into) const {
  for (std::size_t k = 0; k < kTickKinds; ++k) {
    into.lateness[k].insert(into.lateness[k].end(), lateness_[k].begin(), lateness_[k].end());
  }
  into.pauseErrors.insert(into.pauseErrors.end(), pauseErrors_.begin(), pauseErrors_.end());
  into.drifts.push_back(drift());
}

}  // namespace quindaro::bench
