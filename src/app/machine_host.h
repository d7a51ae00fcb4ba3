#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>

#include "common/draw.h"
#include "game/game.h"

namespace quindaro {

// Drives the machine's clock and forwards Start. It owns the Game.
//
// On the real clock, one precise single-shot QTimer is armed for the scheduler's next
// deadline; when it fires the game advances to the monotonic time elapsed since the host was
// made, then the host announces the batch and re-arms. Nothing wakes while no timer is due,
// and a late wake-up delivers what is due at once (the scheduler resyncs, never bursts).
//
// On the virtual clock no QTimer exists: a test calls runFor / runUntil, each a batch.
//
// After every batch (and after Start) the host emits advanced(); the window then repaints
// and re-announces what the batch changed.
class MachineHost final : public QObject {
  Q_OBJECT

 public:
  enum class Clock { Real, Virtual };

  // The program: draws from the clock-reseeded source, on the real clock.
  MachineHost();
  // Tests: their own draws, on either clock. The draws must outlive the host.
  MachineHost(Drawer& draws, Clock clock);
  ~MachineHost() override;

  Game& game() { return game_; }
  const Game& game() const { return game_; }
  Form& form() { return game_.machine().form; }
  Clock clock() const { return clock_; }

  // The Start button: the game takes the click at the present moment.
  void clickStart();

  // The virtual clock only: deliver every tick up to now + span / up to t, as one batch.
  void runFor(Millis span);
  void runUntil(Millis t);

  // The window closed: every timer stops with it, for good.
  void halt();
  bool halted() const { return halted_; }

  // The real clock only: whether the wake-up for the next deadline is armed.
  bool armed() const { return wakeUp_ != nullptr && wakeUp_->isActive(); }

 signals:
  // A batch of ticks (or a click) ran: the form may have changed.
  void advanced();

 private:
  void onWakeUp();
  void startClock();
  void arm();
  Millis elapsed() const { return monotonic_.elapsed(); }

  // The program's own draws; empty when a test supplies them. Declared before game_, which
  // holds a reference to them.
  std::unique_ptr<ClockReseededSource> source_;
  std::unique_ptr<UniformDrawer> ownDraws_;
  Game game_;
  Clock clock_;
  QElapsedTimer monotonic_;
  QTimer* wakeUp_ = nullptr;  // a child of the host, real clock only
  bool halted_ = false;
};

}  // namespace quindaro
