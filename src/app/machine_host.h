#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "app/host_clock.h"
#include "common/draw.h"
#include "game/game.h"
#include "narration/narrator.h"

namespace quindaro {

// The draws of the program started with a seed: the stream of the simulator's session 0 in a
// run with that seed, so that `quindaro --seed N` plays, game for game, the session that
// `quindaro-sim --sessions 1 --seed N` counts.
SeededDrawer seededProgramDraws(std::uint64_t seed);

// Drives the machine's clock and forwards Start. It owns the Game.
//
// On the real clock one wake-up is asked of the host clock for the scheduler's next
// deadline; when it comes the game advances to the clock's reading, then the host announces
// the batch and asks for the next wake-up. Nothing wakes while no timer is due, and a late
// wake-up delivers what is due at once (the scheduler keeps the timeline, never bursts).
//
// On the virtual clock there is no host clock: a test calls runFor / runUntil, each a batch.
//
// After every batch (and after Start) the host emits advanced(); the window then repaints
// and re-announces what the batch changed.
class MachineHost final : public QObject, private TickSink {
  Q_OBJECT

 public:
  // The program, on the system's clock: draws from the clock-reseeded source, or, given a
  // seed, from seededProgramDraws(seed); narrates in `language`.
  explicit MachineHost(std::optional<std::uint64_t> seed = std::nullopt,
                       Language language = Language::Japanese);
  // The caller's draws, on the caller's clock, or on the virtual clock when there is none.
  // Both must outlive the host.
  explicit MachineHost(Drawer& draws, HostClock* clock = nullptr);
  ~MachineHost() override;

  Game& game() { return game_; }
  const Game& game() const { return game_; }
  Form& form() { return game_.machine().form; }

  // The Start button: the game takes the click at the present moment.
  void clickStart();

  // The virtual clock only: deliver every tick up to now + span / up to t, as one batch.
  void runFor(Millis span);
  void runUntil(Millis t);

  // The window closed: every timer stops with it, for good.
  void halt();
  bool halted() const { return halted_; }

  // The real clock only: whether a wake-up for the next deadline is pending.
  bool armed() const { return clock_ != nullptr && clock_->wakeUpPending(); }

  const Narrator& narrator() const { return narrator_; }

  // Called just before every tick's handler runs, on either clock (benchmarks, tests).
  void setTickObserver(std::function<void(TimerId)> observer) { observer_ = std::move(observer); }

 signals:
  // A batch of ticks (or a click) ran: the form may have changed.
  void advanced();
  // The narrator's next phrase of play, at its pace: on the real clock when it is due (the
  // host wakes for it), on the virtual clock at most one at the end of each batch.
  void narrated(const QString& phrase);

 private:
  MachineHost(std::unique_ptr<HostClock> ownClock, std::optional<std::uint64_t> seed, Drawer* draws,
              HostClock* clock, Language language);
  void onTick(TimerId id) override;
  void onWakeUp();
  void arm();
  void speak(Millis now);

  // The program's own draws and clock; empty when a test supplies them. Declared before
  // game_, which holds a reference to the draws.
  std::unique_ptr<ClockReseededSource> source_;
  std::unique_ptr<UniformDrawer> ownDraws_;
  std::unique_ptr<SeededDrawer> seededDraws_;
  std::unique_ptr<HostClock> ownClock_;
  Game game_;
  HostClock* clock_ = nullptr;  // null on the virtual clock
  std::function<void(TimerId)> observer_;
  Narrator narrator_;
  bool halted_ = false;
};

}  // namespace quindaro
