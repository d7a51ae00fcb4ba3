#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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
class Host final : private TickSink {
 public:
  // The program's own draws (seeded from the system's entropy and re-seeded from the clock
  // before every draw), or, given a seed, seededDraws(seed).
  explicit Host(std::optional<std::uint64_t> seed = std::nullopt);
  // The caller's draws, which must outlive the host (scripted draws in tests).
  explicit Host(Drawer& draws);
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

  // The machine's clock: the last reading it was brought to, or the running tick's time.
  Millis now() const { return game_.machine().timers.now(); }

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

  // The machine is closed: every timer stops with it, for good, and nothing more is said.
  void halt() { halted_ = true; }
  bool halted() const { return halted_; }

  // Adds a watcher, told of every tick from now on after the narrator and those added before
  // it; it must outlive the host or be removed first. Adding one twice adds it once.
  void watch(PlayWatcher& watcher);
  void unwatch(PlayWatcher& watcher);

  // Called just before each tick's handler runs, with its timer (benchmarks, tests).
  void setTickObserver(std::function<void(TimerId)> observer) { observer_ = std::move(observer); }

 private:
  struct OwnDraws;
  explicit Host(std::unique_ptr<OwnDraws> own);
  void onTick(TimerId id) override;

  std::unique_ptr<OwnDraws> own_;  // the program's or a seed's; before game_, which draws from it
  Game game_;
  Narrator narrator_;
  std::vector<PlayWatcher*> watchers_{&narrator_};
  std::function<void(TimerId)> observer_;
  bool halted_ = false;
};

}  // namespace quindaro
