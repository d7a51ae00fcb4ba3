#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/draw.h"
#include "game/game.h"
#include "machine/watcher.h"
#include "narration/narrator.h"

namespace quindaro {

// The draws of a machine started with a seed: the stream of the simulator's session 0 in a
// run with that seed, so that a seed plays, game for game, the session that
// `quindaro-sim --sessions 1 --seed N` counts, in the window, the page and the benchmarks alike.
SeededDrawer seededDraws(std::uint64_t seed);

// What every front end runs the machine with: the game, the narrator that watches it, and the
// choice of draws. A front end decides nothing about play; it tells the host the time on its
// clock and is told when to wake and what to say:
//
//   host.clickStart(now)          Start, clicked at the clock's reading
//   host.advanceTo(now)           every tick due by then (the scheduler's late-tick rule holds)
//   host.takePhrase(now)          after either: the phrase due by then, if any
//   host.nextWake()               when to call advanceTo again: the next tick or the next
//                                 phrase, whichever comes first; kNever while neither will
//                                 come without a click
//
// On the virtual clock (tests, tools, the benchmarks' checks) runUntil(t) plays every tick
// exactly at its deadline instead of advanceTo.
//
// What watches play (the narrator, the records, the sound) is fed by the host: after every
// tick's handler, on either clock, each watcher is told of it (PlayWatcher), the host's own
// narrator first and then the others in the order they were added.
//
// A session can be continued: resume() plays its games again at once, headless, from its
// stream (a seed, or the record of the program's own draws, which the host keeps as it plays),
// and leaves the machine where the last of them ended, waiting for Start as a new machine
// does. From the click on it plays exactly what the uninterrupted session would have played,
// on the front end's clock: the host keeps the difference between the two clocks.
class Host final : private TickSink {
 public:
  // The program's own draws (seeded from the system's entropy and re-seeded from the clock
  // before every draw, each outcome written down: drawLog()), or, given a seed,
  // seededDraws(seed). The narrator speaks `language`.
  explicit Host(std::optional<std::uint64_t> seed = std::nullopt,
                Language language = Language::Japanese);
  // The caller's draws, which must outlive the host (scripted draws in tests).
  explicit Host(Drawer& draws, Language language = Language::Japanese);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Game& game() { return game_; }
  const Game& game() const { return game_; }
  Machine& machine() { return game_.machine(); }
  const Machine& machine() const { return game_.machine(); }
  Form& form() { return game_.machine().form; }
  const Form& form() const { return game_.machine().form; }
  const Narrator& narrator() const { return narrator_; }

  // The clock of the front end: the machine's last reading (or the running tick's time), as
  // the front end's clock tells it.
  Millis now() const { return game_.machine().timers.now() - offset_; }

  // Start clicked at `now`: what was due before it runs first, so the first game is timed
  // from the click and not from when the host was made.
  void clickStart(Millis now);
  // The real clock: every tick due at or before `now`, each at its logical time.
  void advanceTo(Millis now);
  // The virtual clock: every tick up to `t`, each exactly at its deadline.
  void runUntil(Millis t);
  void runFor(Millis span) { runUntil(now() + span); }

  // The earlier of the next tick's deadline and the next phrase's; Scheduler::kNever when
  // nothing will come by itself (before Start, after halt()).
  Millis nextWake() const;
  // The narrator's next phrase if it is due at `now`: at most one a call, never closer to the
  // last than the narrator's pace allows.
  std::optional<Utterance> takePhrase(Millis now);

  // What a screen reader reads of a reading item (reading::kItems), as reading::text gives
  // it, except that the reels read as they last stood still while any of them spins: a page
  // that rewrote their line at every spin step would flood a screen reader with changes that
  // say nothing (Firefox's Orca then drops its live region's phrases with them).
  std::string readingText(std::size_t item);
  // The same in the narration's words, as a screen reader is to say it (narration/spoken.h),
  // the reels likewise held while they spin; a label read while hidden reads its caption.
  std::string spokenText(std::size_t item);
  // A caption (a button's) in the narration's words.
  std::string spokenCaption(std::string_view caption) const;
  // Whether a hidden label is still read: the kakuhen caption, which blinks while kakuhen mode
  // is on; read only while shown, it would come and go from a screen reader every second.
  bool readWhileHidden(ControlId id) const { return id == Kaku() && machine().kakuhen(); }

  // The machine is closed: every timer stops with it, for good, and nothing more is said.
  void halt() { halted_ = true; }
  bool halted() const { return halted_; }

  // Games played to their end (GameBounds), those played again by resume() included.
  std::uint64_t gamesEnded() const { return bounds_.ended(); }
  // The seed the host draws by, if it draws by one of its own.
  const std::optional<std::uint64_t>& seed() const { return seed_; }
  // Every outcome the program's own draws have given, one letter each (common/draw_log.h):
  // the stream of a session no seed can play again. Empty for a seed's or the caller's draws.
  const std::string& drawLog() const;

  // Before Start, on a host with draws of its own: the session of that seed (or, without one,
  // of that record of draws) played again at once to the end of its game `games`, every
  // watcher told of every tick and then caughtUp(). The machine then stands as it stood when
  // that game ended, Start is offered again, and nothing moves until it is clicked. False,
  // with the host as it was, when the stream does not give that many games (a record of other
  // play, or cut short); then nothing was played and no watcher told anything.
  bool resume(std::optional<std::uint64_t> seed, const std::string& draws, std::uint64_t games);
  // Whether the host waits for Start after resume().
  bool waitingToContinue() const { return waiting_; }

  // Adds a watcher, told of every tick from now on after the narrator and those added before
  // it; it must outlive the host or be removed first. Adding one twice adds it once.
  void watch(PlayWatcher& watcher);
  void unwatch(PlayWatcher& watcher);

  // Called just before each tick's handler runs, with its timer (benchmarks, tests).
  void setTickObserver(std::function<void(TimerId)> observer) { observer_ = std::move(observer); }

 private:
  class OwnDraws;
  Host(std::unique_ptr<OwnDraws> own, std::optional<std::uint64_t> seed, Language language);
  void onTick(TimerId id) override;
  Millis toMachine(Millis t) const { return t + offset_; }

  std::unique_ptr<OwnDraws> own_;  // the program's or a seed's; before game_, which draws from it
  std::optional<std::uint64_t> seed_;
  Game game_;
  Narrator narrator_;
  std::vector<PlayWatcher*> watchers_{&narrator_};
  std::function<void(TimerId)> observer_;
  GameBounds bounds_;
  // The machine's clock less the front end's: 0 until a continued session's Start.
  Millis offset_ = 0;
  bool started_ = false;
  bool waiting_ = false;  // resumed, waiting for Start
  bool halted_ = false;
  bool reelsSpinning() const;

  std::string stillReels_;   // the reels' line as they last stood still
  std::string stillSpoken_;  // and as it is said
};

}  // namespace quindaro
