#include "host/host.h"

#include <algorithm>

#include "machine/reading.h"
#include "narration/spoken.h"
#include "reels/reels.h"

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

Host::Host(std::optional<std::uint64_t> seed, Language language)
    : Host(OwnDraws::choose(seed), language) {}

Host::Host(std::unique_ptr<OwnDraws> own, Language language)
    : own_(std::move(own)), game_(own_->drawer()), narrator_(language) {}

Host::Host(Drawer& draws, Language language) : game_(draws), narrator_(language) {}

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

std::string Host::readingText(std::size_t item) {
  if (item >= reading::kItems.size()) return {};
  const reading::Item& it = reading::kItems[item];
  const bool reels = it.prefix == reading::kReelsPrefix;
  if (!reels) return reading::text(form(), it);
  if (!reelsSpinning() || stillReels_.empty()) stillReels_ = reading::text(form(), it);
  return stillReels_;
}

std::string Host::spokenText(std::size_t item) {
  if (item >= reading::kItems.size()) return {};
  const reading::Item& it = reading::kItems[item];
  const Language language = narrator_.language();
  if (it.count == 1 && readWhileHidden(it.members[0])) {
    return quindaro::spokenCaption(language, form().label(it.members[0]).caption.view());
  }
  if (it.prefix != reading::kReelsPrefix) return spokenItem(language, form(), it);
  if (!reelsSpinning() || stillSpoken_.empty()) stillSpoken_ = spokenItem(language, form(), it);
  return stillSpoken_;
}

std::string Host::spokenCaption(std::string_view caption) const {
  return quindaro::spokenCaption(narrator_.language(), caption);
}

bool Host::reelsSpinning() const {
  for (int r = 0; r < kReelCount; ++r) {
    if (machine().timers.enabled(ReelTimer(r))) return true;
  }
  return false;
}

std::optional<Utterance> Host::takePhrase(Millis now) {
  if (halted_) return std::nullopt;
  return narrator_.take(now);
}

void Host::onTick(TimerId id) {
  if (observer_) observer_(id);
  Dispatch(machine(), id);
  narrator_.afterTick(machine(), id);
}

}  // namespace quindaro
