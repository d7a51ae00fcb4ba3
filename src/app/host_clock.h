#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "timers/scheduler.h"

namespace quindaro {

// The real world as the machine's host sees it: a monotonic clock in milliseconds, and one
// wake-up at a time. The program uses the system's; tests drive a fake one, so the real-clock
// path (the moment of a click, arming the wake-up, waking late) is tested to the millisecond.
class HostClock : public QObject {
  Q_OBJECT

 public:
  // Milliseconds on a monotonic clock: never steps back, whatever the wall clock does.
  virtual Millis now() const = 0;
  // One wake-up when the clock reads `t` (as soon as the event loop runs if it already
  // does), replacing any earlier request.
  virtual void wakeAt(Millis t) = 0;
  virtual void cancelWakeUp() = 0;
  virtual bool wakeUpPending() const = 0;

 signals:
  // The requested moment has come (or passed: a wake-up may be late, never early).
  void wake();
};

// The system's monotonic clock, counted from the clock's creation. The wake-up is a timer on
// that same clock set for the absolute moment, so it comes within microseconds of the
// deadline rather than up to a millisecond after it (as a timer armed with a whole number of
// milliseconds from an arbitrary moment would).
class SystemClock final : public HostClock {
  Q_OBJECT

 public:
  SystemClock();
  ~SystemClock() override;

  Millis now() const override { return nanoseconds() / 1'000'000; }
  // The same clock in nanoseconds (benchmarks measure lateness below a millisecond).
  std::int64_t nanoseconds() const;
  void wakeAt(Millis t) override;
  void cancelWakeUp() override;
  bool wakeUpPending() const override { return pending_; }

 private:
  void expired();

  std::int64_t origin_ = 0;  // the monotonic clock's reading at creation, ns
  int timerFd_ = -1;         // an absolute-time timer on the monotonic clock
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer fallback_;  // where no such timer can be made: whole milliseconds, rounded up
  bool pending_ = false;
};

}  // namespace quindaro
