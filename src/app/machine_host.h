#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "app/host_clock.h"
#include "host/host.h"

namespace quindaro {

// The window's host: the core's Host on a host clock, with Qt signals for what it tells.
//
// On the real clock one wake-up is asked of the host clock for the host's next wake (the next
// tick or phrase); when it comes the host advances to the clock's reading, the window is told
// of the batch and of the phrase due, and the next wake-up is asked for. Nothing wakes while
// nothing is due, and a late wake-up delivers what is due at once (the scheduler keeps the
// timeline, never bursts).
//
// On the virtual clock there is no host clock: a test calls runFor / runUntil, each a batch.
//
// After every batch (and after Start) the host emits advanced(); the window then repaints
// and re-announces what the batch changed.
class MachineHost final : public QObject {
  Q_OBJECT

 public:
  // The program, on the system's clock: the program's own draws, or, given a seed, the seed's
  // games (seededDraws); narrated in `language`.
  explicit MachineHost(std::optional<std::uint64_t> seed = std::nullopt,
                       Language language = Language::Japanese);
  // The caller's draws, on the caller's clock, or on the virtual clock when there is none.
  // Both must outlive the host.
  explicit MachineHost(Drawer& draws, HostClock* clock = nullptr);
  ~MachineHost() override;

  Host& core() { return host_; }
  Game& game() { return host_.game(); }
  const Game& game() const { return host_.game(); }
  Form& form() { return host_.form(); }
  const Narrator& narrator() const { return host_.narrator(); }

  // The Start button: the game takes the click at the present moment.
  void clickStart();

  // The virtual clock only: deliver every tick up to now + span / up to t, as one batch.
  void runFor(Millis span);
  void runUntil(Millis t);

  // The window closed: every timer stops with it, for good.
  void halt();
  bool halted() const { return host_.halted(); }

  // The real clock only: whether a wake-up is pending.
  bool armed() const { return clock_ != nullptr && clock_->wakeUpPending(); }

  // Called just before every tick's handler runs, on either clock (benchmarks, tests).
  void setTickObserver(std::function<void(TimerId)> observer) {
    host_.setTickObserver(std::move(observer));
  }

 signals:
  // A batch of ticks (or a click) ran: the form may have changed.
  void advanced();
  // The narrator's next phrase of play, at its pace: on the real clock when it is due (the
  // host wakes for it), on the virtual clock at most one at the end of each batch.
  void narrated(const QString& phrase);

 private:
  MachineHost(std::unique_ptr<HostClock> ownClock, std::optional<std::uint64_t> seed,
              Language language);
  void onWakeUp();
  // After a batch at the clock's reading `now`: the window is told, and the phrase due said.
  void batchDone(Millis now);
  void arm();

  std::unique_ptr<HostClock> ownClock_;  // the program's own clock; empty when a test gives one
  Host host_;
  HostClock* clock_ = nullptr;  // null on the virtual clock
};

}  // namespace quindaro
