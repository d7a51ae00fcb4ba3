#include "app/host_clock.h"

#include <algorithm>
#include <limits>

namespace quindaro {

SystemClock::SystemClock() {
  elapsed_.start();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &HostClock::wake);
}

void SystemClock::wakeAfter(Millis delay) {
  timer_.start(static_cast<int>(std::clamp<Millis>(delay, 0, std::numeric_limits<int>::max())));
}

}  // namespace quindaro
