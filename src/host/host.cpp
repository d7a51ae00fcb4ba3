#include "host/host.h"

#include <algorithm>

namespace quindaro {

// The draws a host makes for itself: the program's (a source and a drawer over it), or a
// seed's. Only the one that is there is drawn from.
struct Host::OwnDraws {
  std::unique_ptr<ClockReseededSource> source;
  std::unique_ptr<UniformDrawer> program;
  std::unique_ptr<SeededDrawer> seeded;

  Drawer& drawer() { return program ? static_cast<Drawer&>(*program) : *seeded; }

  static std::unique_ptr<OwnDraws> choose(std::optional<std::uint64_t> seed) {
    auto d = std::make_unique<OwnDraws>();
    if (seed) {
      d->seeded = std::make_unique<SeededDrawer>(seededDraws(*seed));
    } else {
      d->source = std::make_unique<ClockReseededSource>();
      d->program = std::make_unique<UniformDrawer>(*d->source);
    }
    return d;
  }
};

SeededDrawer seededDraws(std::uint64_t seed) { return SeededDrawer(sessionSeed(seed, 0)); }

Host::Host(std::optional<std::uint64_t> seed) : Host(OwnDraws::choose(seed)) {}

Host::Host(std::unique_ptr<OwnDraws> own) : own_(std::move(own)), game_(own_->drawer()) {}

Host::Host(Drawer& draws) : game_(draws) {}

Host::~Host() = default;

void Host::clickStart(Millis now) {
  if (halted_) return;
  advanceTo(now);
  game_.clickStart();
}

void Host::advanceTo(Millis now) {
  if (halted_) return;
  machine().timers.advanceTo(now, *this);
}

void Host::runUntil(Millis t) {
  if (halted_) return;
  machine().timers.runUntil(t, *this);
}

Millis Host::nextWake() const {
  if (halted_) return Scheduler::kNever;
  return std::min(machine().timers.nextDeadline(), narrator_.nextDue());
}

std::optional<Utterance> Host::takePhrase(Millis now) {
  if (halted_) return std::nullopt;
  return narrator_.take(now);
}

void Host::watch(PlayWatcher& watcher) {
  if (std::find(watchers_.begin(), watchers_.end(), &watcher) == watchers_.end()) {
    watchers_.push_back(&watcher);
  }
}

void Host::unwatch(PlayWatcher& watcher) {
  watchers_.erase(std::remove(watchers_.begin(), watchers_.end(), &watcher), watchers_.end());
}

void Host::onTick(TimerId id) {
  if (observer_) observer_(id);
  Machine& m = machine();
  Dispatch(m, id);
  for (PlayWatcher* watcher : watchers_) watcher->afterTick(m, id);
}

}  // namespace quindaro
