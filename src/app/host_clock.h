#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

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
  // One wake-up `delay` ms from now (0: as soon as the event loop runs), replacing any
  // earlier request.
  virtual void wakeAfter(Millis delay) = 0;
  virtual void cancelWakeUp() = 0;
  virtual bool wakeUpPending() const = 0;

 signals:
  // The requested moment has come (or passed: a wake-up may be late, never early).
  void wake();
};

// The system's monotonic clock, counted from the clock's creation, and one precise
// single-shot QTimer for the wake-up.
class SystemClock final : public HostClock {
  Q_OBJECT

 public:
  SystemClock();

  Millis now() const override { return elapsed_.elapsed(); }
  // The same clock in nanoseconds (benchmarks measure lateness below a millisecond).
  qint64 nanoseconds() const { return elapsed_.nsecsElapsed(); }
  void wakeAfter(Millis delay) override;
  void cancelWakeUp() override { timer_.stop(); }
  bool wakeUpPending() const override { return timer_.isActive(); }

 private:
  QElapsedTimer elapsed_;
  QTimer timer_;
};

}  // namespace quindaro
