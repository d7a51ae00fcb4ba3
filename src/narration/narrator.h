#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "machine/machine.h"
#include "narration/language.h"
#include "timers/scheduler.h"

namespace quindaro {

// One thing to say, and the moment (on the machine's clock) of what it tells.
struct Utterance {
  Millis at = 0;
  std::string text;
};

// What a watcher of the machine notices, as short spoken phrases for a screen reader: a
// normal game's result once its three reels stand, a reach with its notice, the presentation
// as it begins, the reel restarting, a reach's miss, a jackpot with its symbol and class, the
// re-lottery and its promotion, kakuhen mode beginning and ending, and the premium lamp. The
// fast games of kakuhen mode are not told one by one: every fifth says how many have been
// played. Spin steps, the title's lights and every other animation say nothing.
//
// The narrator watches the machine only: a host calls afterTick() after each tick's handler
// has run, and take() whenever it can speak. A screen reader queues what it is given behind
// what it is still saying, and the machine cannot see that queue; so the narrator keeps its
// own, and lets a phrase out only when the voice has had time to say the one before
// (speakingTime(), and never sooner than kMinGap). Waiting phrases are weighed as they wait:
// a newer phrase makes an older one stale (a game's result makes its reach and presentation
// phrases, and an earlier game's result, needless) and the stale one is left out; of those
// still waiting the weightiest goes first (a jackpot, the mode, the re-lottery and the lamp,
// then the reach and its presentation, then a plain result). Nothing is revealed before the
// machine shows it: a reach is named by how it looks, never by whether it will hit.
class Narrator {
 public:
  // The least time between two phrases taken, on the clock passed to take(): speech never
  // runs faster than one phrase a second.
  static constexpr Millis kMinGap = 1000;
  // Kakuhen mode's games are told in tallies of this many.
  static constexpr int kTally = 5;

  explicit Narrator(Language language = Language::Japanese) : language_(language) {}

  // After the handler of `id` ran, with the machine as it left it (its now() the tick's time).
  void afterTick(const Machine& m, TimerId id);

  // The next phrase, taken from the queue, if one may be said at `now`.
  std::optional<Utterance> take(Millis now);
  // When take() will next give a phrase; Scheduler::kNever while none waits.
  Millis nextDue() const;

  // The machine's state as a screen reader says it on request: the mode (with the games played
  // in kakuhen mode), the eco balance, the games played and the last game's result; empty until
  // a game has ended.
  std::string state(const Machine& m) const;

  Language language() const { return language_; }
  // The phrase taken last; empty before the first.
  const std::string& last() const { return last_; }
  // Phrases waiting, and those left out because a newer one made them stale.
  std::size_t pending() const { return queue_.size(); }
  std::size_t leftOut() const { return leftOut_; }

 private:
  // What a phrase tells, which decides what it outweighs and what makes it stale.
  enum class Kind : unsigned char {
    Result,   // a game without a reach, or a tally of kakuhen games
    Reach,    // a reach with its notice
    Stage,    // a presentation or the restart
    Missed,   // a reach's miss
    Jackpot,  // a jackpot with its symbol
    Event,    // a jackpot's class, the re-lottery, a promotion, the mode, the lamp
  };
  struct Phrase {
    Utterance utterance;
    Kind kind;
  };

  void say(const Machine& m, Kind kind, std::string text);
  void resolved(const Machine& m);
  std::string reels(const Machine& m) const;
  std::string leftSymbol(const Machine& m) const;

  Language language_;
  std::deque<Phrase> queue_;
  std::string last_;
  // The voice is taken to be busy until then with the phrase taken last.
  Millis busyUntil_ = 0;
  std::size_t leftOut_ = 0;
  // Kakuhen mode as the last tick left it, to tell a mode change from a mode that stays.
  bool kakuhen_ = false;
  // Games ended in kakuhen mode since it began.
  int kakuhenGames_ = 0;
  // The last game's result as it is said: its reels, with the miss or the jackpot.
  std::string lastResult_;
  // A jackpot on a normal symbol whose class the machine shows only when its celebration
  // begins (without a re-lottery spin first).
  bool classPending_ = false;
  // Kakuhen mode began in the same moment as a promotion not yet shown.
  bool entryAfterPromotion_ = false;
};

}  // namespace quindaro
