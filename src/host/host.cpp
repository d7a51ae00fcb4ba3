#include "host/host.h"

#include <algorithm>

#include "common/draw_log.h"
#include "machine/reading.h"
#include "narration/spoken.h"
#include "reels/reels.h"

namespace quindaro {

// The draws a host makes for itself, as one drawer the game holds for good: a seed's, or the
// program's own with every outcome written down (after the record of a continued session's
// draws, when it has one).
class Host::OwnDraws final : public Drawer {
 public:
  explicit OwnDraws(std::optional<std::uint64_t> seed, const std::string& record = {}) {
    if (seed) {
      seeded_ = std::make_unique<SeededDrawer>(seededDraws(*seed));
    } else {
      source_ = std::make_unique<ClockReseededSource>();
      program_ = std::make_unique<UniformDrawer>(*source_);
      logged_ = std::make_unique<LoggedDrawer>(*program_, record);
    }
  }

  int Draw(int n) override { return seeded_ ? seeded_->Draw(n) : logged_->Draw(n); }

  const std::string& log() const {
    static const std::string kNone;
    return logged_ ? logged_->log() : kNone;
  }
  // Whether what was drawn is exactly the record given: every recorded outcome fit its draw,
  // and no fresh draw was needed. A seed's stream always is.
  bool playedExactly(const std::string& record) const {
    return !logged_ || (!logged_->mismatched() && logged_->drawn() == record.size());
  }

 private:
  std::unique_ptr<ClockReseededSource> source_;
  std::unique_ptr<UniformDrawer> program_;
  std::unique_ptr<LoggedDrawer> logged_;
  std::unique_ptr<SeededDrawer> seeded_;
};

namespace {

// No game lasts more than half a minute: ten virtual minutes without a game's end means the
// stream does not play on, which must end the replay rather than spin for ever.
constexpr Millis kStalled = 600'000;

// Plays on the virtual clock until `games` games have ended; false if the machine stops
// ending games first.
bool playTo(Machine& m, TickSink& sink, const GameBounds& bounds, std::uint64_t games) {
  Millis lastEnd = m.timers.now();
  std::uint64_t ended = bounds.ended();
  while (bounds.ended() < games) {
    const Millis next = m.timers.nextDeadline();
    if (next == Scheduler::kNever || next - lastEnd > kStalled) return false;
    m.timers.runUntil(next, sink);
    if (bounds.ended() != ended) {
      ended = bounds.ended();
      lastEnd = m.timers.now();
    }
  }
  return true;
}

// A game played headless and unwatched, counting its games: to try a stream before the host's
// own machine plays it.
class TrialRun final : public TickSink {
 public:
  explicit TrialRun(Drawer& draws) : game_(draws) {}
  bool playTo(std::uint64_t games) {
    game_.clickStart();
    return quindaro::playTo(game_.machine(), *this, bounds_, games);
  }
  void onTick(TimerId id) override {
    Dispatch(game_.machine(), id);
    bounds_.afterTick(game_.machine(), id);
  }

 private:
  Game game_;
  GameBounds bounds_;
};

}  // namespace

SeededDrawer seededDraws(std::uint64_t seed) { return SeededDrawer(sessionSeed(seed, 0)); }

Host::Host(std::optional<std::uint64_t> seed, Language language)
    : Host(std::make_unique<OwnDraws>(seed), seed, language) {}

Host::Host(std::unique_ptr<OwnDraws> own, std::optional<std::uint64_t> seed, Language language)
    : own_(std::move(own)), seed_(seed), game_(*own_), narrator_(language) {}

Host::Host(Drawer& draws, Language language) : game_(draws), narrator_(language) {}

Host::~Host() = default;

const std::string& Host::drawLog() const {
  static const std::string kNone;
  return own_ ? own_->log() : kNone;
}

void Host::clickStart(Millis now) {
  if (halted_) return;
  if (waiting_) {
    // The continued session goes on from where its last game ended, at the click.
    offset_ = machine().timers.now() - now;
    waiting_ = false;
  }
  advanceTo(now);
  started_ = true;
  game_.clickStart();
}

void Host::advanceTo(Millis now) {
  if (halted_ || waiting_) return;
  machine().timers.advanceTo(toMachine(now), *this);
}

void Host::runUntil(Millis t) {
  if (halted_ || waiting_) return;
  machine().timers.runUntil(toMachine(t), *this);
}

Millis Host::nextWake() const {
  if (halted_ || waiting_) return Scheduler::kNever;
  const Millis next = std::min(machine().timers.nextDeadline(), narrator_.nextDue());
  return next == Scheduler::kNever ? next : next - offset_;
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
  if (halted_ || waiting_) return std::nullopt;
  std::optional<Utterance> u = narrator_.take(toMachine(now));
  if (u) u->at -= offset_;
  return u;
}

bool Host::resume(std::optional<std::uint64_t> seed, const std::string& draws,
                  std::uint64_t games) {
  if (!own_ || started_ || halted_ || games == 0) return false;
  if (!seed && !isDrawLog(draws)) return false;
  {
    // Tried first on a machine of its own, so that a stream that does not hold the games
    // leaves this one untouched.
    OwnDraws trial(seed, draws);
    if (!TrialRun(trial).playTo(games) || !trial.playedExactly(draws)) return false;
  }
  *own_ = OwnDraws(seed, draws);
  seed_ = seed;
  started_ = true;
  game_.clickStart();
  if (!playTo(machine(), *this, bounds_, games) || !own_->playedExactly(draws)) {
    // The trial said otherwise: the stream is not what it was a moment ago.
    halt();
    return false;
  }
  for (PlayWatcher* watcher : watchers_) watcher->caughtUp(machine());
  form().setButtonEnabled(ButtonId::Start, true);
  waiting_ = true;
  return true;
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
  bounds_.afterTick(m, id);
  for (PlayWatcher* watcher : watchers_) watcher->afterTick(m, id);
}

}  // namespace quindaro
