#include "app/machine_host.h"

#include <algorithm>

namespace quindaro {

namespace {

Drawer& programDraws(std::optional<std::uint64_t> seed,
                     std::unique_ptr<ClockReseededSource>& source,
                     std::unique_ptr<UniformDrawer>& draws, std::unique_ptr<SeededDrawer>& seeded) {
  if (seed) {
    seeded = std::make_unique<SeededDrawer>(seededProgramDraws(*seed));
    return *seeded;
  }
  source = std::make_unique<ClockReseededSource>();
  draws = std::make_unique<UniformDrawer>(*source);
  return *draws;
}

}  // namespace

SeededDrawer seededProgramDraws(std::uint64_t seed) { return SeededDrawer(sessionSeed(seed, 0)); }

MachineHost::MachineHost(std::optional<std::uint64_t> seed, Language language)
    : MachineHost(std::make_unique<SystemClock>(), seed, nullptr, nullptr, language) {}

MachineHost::MachineHost(Drawer& draws, HostClock* clock)
    : MachineHost(nullptr, std::nullopt, &draws, clock, Language::Japanese) {}

MachineHost::MachineHost(std::unique_ptr<HostClock> ownClock, std::optional<std::uint64_t> seed,
                         Drawer* draws, HostClock* clock, Language language)
    : ownClock_(std::move(ownClock)),
      game_(draws != nullptr ? *draws : programDraws(seed, source_, ownDraws_, seededDraws_)),
      clock_(ownClock_ ? ownClock_.get() : clock),
      narrator_(language) {
  if (clock_ != nullptr) connect(clock_, &HostClock::wake, this, &MachineHost::onWakeUp);
}

MachineHost::~MachineHost() {
  if (clock_ != nullptr) clock_->cancelWakeUp();
}

void MachineHost::clickStart() {
  if (halted_) return;
  // The click happens now: bring the clock here first, so the first game is timed from the
  // click and not from when the host was made.
  Machine& m = game_.machine();
  if (clock_ != nullptr) m.timers.advanceTo(clock_->now(), *this);
  game_.clickStart();
  emit advanced();
  arm();
}

void MachineHost::runFor(Millis span) { runUntil(game_.machine().timers.now() + span); }

void MachineHost::runUntil(Millis t) {
  if (halted_ || clock_ != nullptr) return;
  game_.machine().timers.runUntil(t, *this);
  emit advanced();
  speak(t);
}

void MachineHost::halt() {
  halted_ = true;
  if (clock_ != nullptr) clock_->cancelWakeUp();
}

void MachineHost::onTick(TimerId id) {
  if (observer_) observer_(id);
  Dispatch(game_.machine(), id);
  narrator_.afterTick(game_.machine(), id);
}

void MachineHost::onWakeUp() {
  if (halted_) return;
  const Millis now = clock_->now();
  game_.machine().timers.advanceTo(now, *this);
  emit advanced();
  speak(now);
  arm();
}

void MachineHost::speak(Millis now) {
  if (auto phrase = narrator_.take(now)) emit narrated(QString::fromStdString(phrase->text));
}

void MachineHost::arm() {
  if (halted_ || clock_ == nullptr) return;
  // The next tick or the next phrase, whichever comes first.
  const Millis next = std::min(game_.machine().timers.nextDeadline(), narrator_.nextDue());
  if (next == Scheduler::kNever) {
    clock_->cancelWakeUp();
    return;
  }
  clock_->wakeAt(next);
}

}  // namespace quindaro
