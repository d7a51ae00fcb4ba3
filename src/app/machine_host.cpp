#include "app/machine_host.h"

#include <algorithm>
#include <limits>

namespace quindaro {

namespace {

UniformDrawer& programDraws(std::unique_ptr<ClockReseededSource>& source,
                            std::unique_ptr<UniformDrawer>& draws) {
  source = std::make_unique<ClockReseededSource>();
  draws = std::make_unique<UniformDrawer>(*source);
  return *draws;
}

}  // namespace

MachineHost::MachineHost() : game_(programDraws(source_, ownDraws_)), clock_(Clock::Real) {
  startClock();
}

MachineHost::MachineHost(Drawer& draws, Clock clock) : game_(draws), clock_(clock) { startClock(); }

void MachineHost::startClock() {
  monotonic_.start();
  if (clock_ != Clock::Real) return;
  wakeUp_ = new QTimer(this);
  wakeUp_->setSingleShot(true);
  wakeUp_->setTimerType(Qt::PreciseTimer);
  connect(wakeUp_, &QTimer::timeout, this, &MachineHost::onWakeUp);
}

MachineHost::~MachineHost() = default;

void MachineHost::clickStart() {
  if (halted_) return;
  // The click happens now: bring the clock here first, so the first game is timed from the
  // click and not from when the host was made.
  if (clock_ == Clock::Real) game_.advanceTo(elapsed());
  game_.clickStart();
  emit advanced();
  arm();
}

void MachineHost::runFor(Millis span) { runUntil(game_.machine().timers.now() + span); }

void MachineHost::runUntil(Millis t) {
  if (halted_ || clock_ != Clock::Virtual) return;
  game_.runUntil(t);
  emit advanced();
}

void MachineHost::halt() {
  halted_ = true;
  if (wakeUp_ != nullptr) wakeUp_->stop();
}

void MachineHost::onWakeUp() {
  if (halted_) return;
  game_.advanceTo(elapsed());
  emit advanced();
  arm();
}

void MachineHost::arm() {
  if (halted_ || wakeUp_ == nullptr) return;
  const Millis next = game_.machine().timers.nextDeadline();
  if (next == Scheduler::kNever) {
    wakeUp_->stop();
    return;
  }
  const Millis wait = std::clamp<Millis>(next - elapsed(), 0, std::numeric_limits<int>::max());
  wakeUp_->start(static_cast<int>(wait));
}

}  // namespace quindaro
