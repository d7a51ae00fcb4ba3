/*
 * Counts time on the monotonic clock from the object's creation and delivers one wake-up at a
 * time. A request is armed on a kernel timer watched by the event loop, or on a Qt timer if the
 * kernel one cannot be made or set. Both end in the same handler, which signals only while a
 * request is pending.
 */
#include "app/host_clock.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace quindaro {

namespace {

std::int64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

SystemClock::SystemClock() : origin_(monotonicNanoseconds()) {
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SystemClock::expired);
  }
  fallback_.setSingleShot(true);
  fallback_.setTimerType(Qt::PreciseTimer);
  connect(&fallback_, &QTimer::timeout, this, &SystemClock::expired);
}

SystemClock::~SystemClock() {
  // The notifier goes first, so the event loop never watches a descriptor that is already closed.
  notifier_.reset();
  if (timerFd_ >= 0) close(timerFd_);
}

std::int64_t SystemClock::nanoseconds() const { return monotonicNanoseconds() - origin_; }

void SystemClock::wakeAt(Millis t) {
  pending_ = true;
  // Never 0: to the timer that means "disarm". A moment already past fires at once.
  const std::int64_t at = std::max<std::int64_t>(origin_ + t * 1'000'000, 1);
  if (timerFd_ >= 0) {
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
    if (timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &when, nullptr) == 0) return;
  }
  // Rounded up so the timer is not set short: 1,200,000 ns left becomes 2 ms. A past moment gives
  // 0.
  const std::int64_t wait = (at - monotonicNanoseconds() + 999'999) / 1'000'000;
  fallback_.start(
      static_cast<int>(std::clamp<std::int64_t>(wait, 0, std::numeric_limits<int>::max())));
}

void SystemClock::cancelWakeUp() {
  pending_ = false;
  fallback_.stop();
  if (timerFd_ >= 0) {
    const itimerspec disarm{};
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &disarm, nullptr);
  }
}

void SystemClock::expired() {
  if (timerFd_ >= 0) {
    std::uint64_t expirations = 0;
    // Drains the expiry so the notifier goes quiet; nothing to do if it was already read.
    [[maybe_unused]] const ssize_t n = read(timerFd_, &expirations, sizeof expirations);
  }
  // An expiry can still be delivered after cancelWakeUp; it ends here.
  if (!pending_) return;
  // Cleared before the signal, so a slot that calls wakeAt at once keeps its new request.
  pending_ = false;
  emit wake();
}

}  // namespace quindaro
