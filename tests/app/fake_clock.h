#pragma once

#include <algorithm>
#include <optional>

#include "app/host_clock.h"

namespace quindaro::apptest {

// A host clock the test moves by hand: it records the wake-up the host asks for and delivers
// it when told, on time or late, so the real-clock path runs deterministically.
class FakeClock final : public HostClock {
 public:
  Millis now() const override { return now_; }
  void wakeAt(Millis t) override { wakeAt_ = std::max(t, now_); }
  void cancelWakeUp() override { wakeAt_.reset(); }
  bool wakeUpPending() const override { return wakeAt_.has_value(); }

  // When the host asked to be woken, if it did.
  std::optional<Millis> wakeTime() const { return wakeAt_; }
  void set(Millis t) { now_ = std::max(now_, t); }
  // Delivers the pending wake-up `lateBy` ms after the moment asked for.
  void wakeLate(Millis lateBy) {
    set(*wakeAt_ + lateBy);
    wakeAt_.reset();
    emit wake();
  }

 private:
  Millis now_ = 0;
  std::optional<Millis> wakeAt_;
};

}  // namespace quindaro::apptest
