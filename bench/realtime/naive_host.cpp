/*
 * Mirrors the scheduler's enabled timers onto real QTimers and runs each handler from its QTimer's
 * timeout. A timeout reports the tick to the timing before dispatching the handler, then rereads
 * the scheduler so that starts and stops take effect, and only afterwards updates the window. Once
 * halted, both paths return early.
 */
#include "realtime/naive_host.h"

#include "app/machine_window.h"
#include "game/game.h"

namespace quindaro::bench {

NaiveHost::NaiveHost(MachineHost& holder, MachineWindow& window, const SystemClock& clock,
                     TickTiming& timing)
    : holder_(holder), window_(window), clock_(clock), timing_(timing) {
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    timers_[i].setTimerType(Qt::PreciseTimer);
    connect(&timers_[i], &QTimer::timeout, this, [this, i] { onTimeout(i); });
  }
  // The click (and anything else the holder announces) may have started timers.
  connect(&holder_, &MachineHost::advanced, this, &NaiveHost::follow);
}

double NaiveHost::wallMs() const { return static_cast<double>(clock_.nanoseconds()) / 1e6; }

void NaiveHost::halt() {
  halted_ = true;
  for (QTimer& t : timers_) t.stop();
}

void NaiveHost::follow() {
  if (halted_) return;
  const Scheduler& s = holder_.game().machine().timers;
  for (std::size_t i = 0; i < kTimerCount; ++i) {
    const auto id = static_cast<TimerId>(i);
    const bool on = s.enabled(id);
    const std::uint64_t stamp = s.armStamp(id);
    // A changed stamp on a timer that stayed enabled counts as a restart; comparing the enabled
    // flags alone would miss a stop and start within one handler.
    if (on && (!enabled_[i] || stamp != stamps_[i])) {
      timers_[i].start(s.interval(id));
      due_[i] = wallMs() + s.interval(id);
    } else if (!on && enabled_[i]) {
      timers_[i].stop();
    }
    enabled_[i] = on;
    stamps_[i] = stamp;
  }
}

void NaiveHost::onTimeout(std::size_t i) {
  const auto id = static_cast<TimerId>(i);
  Machine& m = holder_.game().machine();
  if (halted_ || !m.timers.enabled(id)) return;
  const double wall = wallMs();
  timing_.beforeTick(id, wall, due_[i]);
  // Qt keeps a repeating timer's own phase; one that fell a whole period behind goes on from
  // now.
  due_[i] += m.timers.interval(id);
  // With an interval of 50, a due time of 100 and a wall time of 170, one period gives 150,
  // already past, so 220 is used.
  if (due_[i] <= wall) due_[i] = wall + m.timers.interval(id);
  Dispatch(m, id);
  follow();
  timing_.afterTick();
  window_.applyChanges();
}

}  // namespace quindaro::bench
