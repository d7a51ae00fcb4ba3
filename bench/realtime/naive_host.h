#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

#include "app/host_clock.h"
#include "app/machine_host.h"
#include "realtime/tick_timing.h"

namespace quindaro {
class MachineWindow;
}

namespace quindaro::bench {

// The host a straightforward port would write: one QTimer (Qt::PreciseTimer) per timer of the
// roster, started and stopped as the handlers say, each interval counted from the moment it
// was started, and the handler run when its QTimer fires. It plays the game held by a
// virtual-clock MachineHost (which then never runs its own clock), in that host's window.
class NaiveHost final : public QObject {
  Q_OBJECT

 public:
  NaiveHost(MachineHost& holder, MachineWindow& window, const SystemClock& clock,
            TickTiming& timing);

  // Stops every QTimer: the run is over.
  void halt();

 private:
  double wallMs() const;
  // Brings the QTimers in line with the timers the handlers (re)started or stopped.
  void follow();
  void onTimeout(std::size_t i);

  MachineHost& holder_;
  MachineWindow& window_;
  const SystemClock& clock_;
  TickTiming& timing_;
  std::array<QTimer, kTimerCount> timers_;
  std::array<bool, kTimerCount> enabled_{};
  std::array<std::uint64_t, kTimerCount> stamps_{};
  std::array<double, kTimerCount> due_{};  // when each running QTimer fires next, wall ms
  bool halted_ = false;
};

}  // namespace quindaro::bench
