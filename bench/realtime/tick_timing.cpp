#include "realtime/tick_timing.h"

#include <algorithm>
#include <numeric>

#include "timers/roster.h"

namespace quindaro::bench {

namespace {

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

bool isPoller(TimerId id) { return kRoster[index(id)].pattern == Pattern::Poller; }

}  // namespace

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
  afterTick();
  const std::size_t i = index(id);
  Cause cause = causes_[i];
  // A poller acts on what the last other tick left; a host may have woken it for that.
  if (isPoller(id) && lastOther_ > cause.tick) cause = {lastOther_, 1};
  const double causeWall = cause.tick < 0 ? clickWall_ : ticks_[cause.tick].wall;
  ticks_.push_back({id, wallMs, cause.tick, cause.intended});
  lateness_.push_back(wallMs - dueMs);
  if (kRoster[i].pattern == Pattern::Stage) {
    pauseErrors_.push_back(wallMs - causeWall - cause.intended);
  }
  current_ = static_cast<int>(ticks_.size()) - 1;
  if (!isPoller(id)) lastOther_ = current_;
  // A repeating timer's next tick is one period after this one, unless its handler or its
  // host starts it anew (afterTick() sees that).
  if (kRoster[i].pattern == Pattern::Repeating) {
    causes_[i] = {current_, static_cast<double>(timers_.interval(id))};
  }
  if (id == TimerId::Timer8) {
    lastGameStart_ = current_;
    ++gameStarts_;
  }
  snapshot();
  pending_ = true;
}

TickTiming::Summary TickTiming::summary() const {
  Summary s;
  s.ticks = ticks_.size();
  s.stages = pauseErrors_.size();
  s.latenessP50 = quantile(lateness_, 0.50);
  s.latenessP99 = quantile(lateness_, 0.99);
  s.latenessMax = lateness_.empty() ? 0 : *std::max_element(lateness_.begin(), lateness_.end());
  if (!pauseErrors_.empty()) {
    s.pauseErrorMean = std::accumulate(pauseErrors_.begin(), pauseErrors_.end(), 0.0) /
                       static_cast<double>(pauseErrors_.size());
    s.pauseErrorP99 = quantile(pauseErrors_, 0.99);
    s.pauseErrorMax = *std::max_element(pauseErrors_.begin(), pauseErrors_.end());
  }
  double drift = 0;
  for (int t = lastGameStart_; t >= 0; t = ticks_[t].cause) {
    const Tick& tick = ticks_[t];
    const double causeWall = tick.cause < 0 ? clickWall_ : ticks_[tick.cause].wall;
    drift += tick.wall - causeWall - tick.intended;
  }
  s.driftMs = drift;
  return s;
}

}  // namespace quindaro::bench
