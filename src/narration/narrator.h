#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "machine/watcher.h"
#include "timers/scheduler.h"

namespace quindaro {

// One thing to say, and the moment (on the machine's clock) of what it tells.
struct Utterance {
  Millis at = 0;
  std::string text;
};

// What a watcher of the machine notices, as short spoken phrases for a screen reader: each
// game's result once its three reels stand, a reach with its notice, the presentation as it
// begins, a jackpot with its symbol and class, the re-lottery and its promotion, the reel
// restarting, kakuhen mode beginning and ending, and the premium lamp. Spin steps, the title's
// lights and every other animation say nothing.
//
// The narrator watches the machine only: a host calls afterTick() after each tick's handler
// has run, and take() whenever it can speak. Phrases wait in a short queue and come out no
// closer together than kMinGap, so speech never runs faster than one phrase a second however
// late the host asks; should the queue ever fill, the oldest phrase gives way to the newest.
// Nothing is revealed before the machine shows it: a reach is named by how it looks, never by
// whether it will hit.
class Narrator final : public PlayWatcher {
 public:
  // The least time between two phrases taken, on the clock passed to take(): below one a
  // second, and time enough for a screen reader to finish a short phrase before the next one,
  // which it would otherwise cut short (Orca speaks each notification at once).
  static constexpr Millis kMinGap = 1500;
  // Phrases waiting at most; the machine never makes that many within kMinGap of each other.
  static constexpr std::size_t kMaxBacklog = 4;

  // After the handler of `id` ran, with the machine as it left it (its now() the tick's time).
  void afterTick(const Machine& m, TimerId id) override;
  // A session played again headless: what it would have said is long past and never said.
  void caughtUp(const Machine& m) override;

  // The next phrase, taken from the queue, if it is due at or before `now`.
  std::optional<Utterance> take(Millis now);
  // When take() will next give a phrase; Scheduler::kNever while none waits.
  Millis nextDue() const;

  // The phrase taken last; empty before the first.
  const std::string& last() const { return last_; }
  // Phrases waiting, and those that gave way to newer ones because the queue was full.
  std::size_t pending() const { return queue_.size(); }
  std::size_t dropped() const { return dropped_; }

 private:
  void say(const Machine& m, std::string text);
  void resolved(const Machine& m);

  std::deque<Utterance> queue_;
  std::string last_;
  Millis lastTaken_ = 0;
  bool takenAny_ = false;
  std::size_t dropped_ = 0;
  // Kakuhen mode as the last tick left it, to tell a mode change from a mode that stays.
  bool kakuhen_ = false;
  // A jackpot on a normal symbol whose class the machine shows only when its celebration
  // begins (without a re-lottery spin first).
  bool classPending_ = false;
  // Kakuhen mode began in the same moment as a promotion not yet shown.
  bool entryAfterPromotion_ = false;
};

}  // namespace quindaro
