#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "game/game.h"
#include "sim/engine/tally.h"
#include "sim/engine/tick_path.h"

namespace quindaro::sim {

// How a session that was cut short ended.
struct SessionResult {
  std::uint64_t games = 0;  // games played to their end
  bool complete = false;    // all the games asked for
};

// Plays sessions of the machine's own core on the virtual clock and adds what they show into
// a tally. The player stands between the scheduler and the handlers: every tick goes to
// Dispatch exactly as in the window, and the player looks at the machine just before or after
// the few ticks that decide a figure.
class SessionPlayer final : public TickSink {
 public:
  // `stop`, when it turns true, ends the session at its next game start; `finished` counts
  // the games played to their end, a few thousand at a time so that threads seldom share it.
  SessionPlayer(std::uint64_t runSeed, std::uint64_t gamesPerSession, const SlumpGrid& grid,
                Tally& tally, const std::atomic<bool>& stop, std::atomic<std::uint64_t>& finished,
                TickPath path = TickPath::ComputedWhenObserved);

  // Plays session `index` from Start: game 1 begins at the first `Timer8` tick and the
  // session ends at the start of the game after the last, which is not delivered. Throws
  // std::runtime_error if the machine stops starting games.
  SessionResult play(std::uint64_t index);
  // The same on the given draws instead of the session's own stream.
  SessionResult play(std::uint64_t index, Drawer& draws);

  void onTick(TimerId id) override;
  // Only the display-only repeating timers come so (spin steps, flashes, title, blinks,
  // notices), and they decide no figure.
  std::uint32_t onTicks(TimerId id, std::uint32_t count) override {
    return DispatchTicks(game_->machine(), id, count);
  }

 private:
  [[gnu::noinline]] void onDecidingTick(TimerId id);
  void onGameStart();
  void onJackpotDecided();
  void onGameEnd(Millis now, std::int64_t balance);
  void closeBatch(Millis now);
  void endSession(Millis now, std::int64_t balance);
  void count(Var v, std::int64_t n = 1) { batch_[static_cast<std::size_t>(v)] += n; }
  std::int64_t board(int slot) const;

  const std::uint64_t runSeed_;
  const std::uint64_t games_;
  const SlumpGrid& grid_;
  Tally& tally_;
  const std::atomic<bool>& stop_;
  std::atomic<std::uint64_t>& finished_;
  const TickPath path_;

  // The session in play.
  Game* game_ = nullptr;
  std::uint64_t index_ = 0;
  bool over_ = false;
  std::uint64_t played_ = 0;  // games started
  int mode_ = kNormalMode;    // of the game in play
  Millis lastStart_ = 0;
  std::int64_t balanceAfterStart_ = 0;
  bool hit_ = false;  // the game in play won a jackpot

  // The chain and the drought in progress.
  bool inChain_ = false;
  std::int64_t chainLength_ = 0;
  std::int64_t normalJackpots_ = 0;  // board slot 13 as last seen
  bool droughtOpen_ = false;
  int droughtMode_ = kNormalMode;
  // Droughts started in each mode by the game g, for the last games: a drought's chance of
  // reaching d counts those that started at least d - 1 games before the session's end.
  static constexpr std::size_t kStartsKept =
      static_cast<std::size_t>(*std::max_element(kDroughtMarks.begin(), kDroughtMarks.end()));
  std::array<std::array<std::uint64_t, kModeCount>, kStartsKept> startsByGame_{};
  std::array<std::uint64_t, kModeCount> droughtsStarted_{};

  // The batch in progress, and the board as it was at its start.
  std::array<std::int64_t, kVars> batch_{};
  Millis batchStart_ = 0;
  std::array<std::int64_t, 3 + 6> boardAtBatch_{};
  std::vector<std::int64_t> checkpointBalances_;
  std::size_t nextCheckpoint_ = 0;
  std::uint64_t unreported_ = 0;  // finished games not yet added to finished_
};

}  // namespace quindaro::sim
