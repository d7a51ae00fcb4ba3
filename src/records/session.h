#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/watcher.h"

namespace quindaro::records {

// A game's mode: kakuhen mode as it stood at the game's start, which set its pace and cost.
enum class Mode : std::uint8_t { Normal, Kakuhen };
inline constexpr int kModeCount = 2;

// The kind of a game's reach, as the board counts it; None for a game without one.
enum class Reach : std::uint8_t { None, Normal, Super, Group };

// What a jackpot was: won on a kakuhen symbol, won on a normal symbol and left so, or won on a
// normal symbol and promoted to kakuhen by the re-lottery.
enum class JackpotKind : std::uint8_t { Kakuhen, Normal, Promotion };
inline constexpr int kJackpotKindCount = 3;

// One game played to its end.
struct GameEntry {
  std::uint64_t game = 0;  // 1 for the session's first
  std::string reels;       // the three reels as the game left them: "環 ５ ６"
  Reach reach = Reach::None;
  std::optional<JackpotKind> jackpot;  // none for a miss, with or without a reach
  Mode mode = Mode::Normal;
  std::int64_t balance = 0;  // the eco balance after the game, its payout included

  bool operator==(const GameEntry&) const = default;
};

// One jackpot of the session.
struct JackpotEntry {
  std::uint64_t number = 0;         // 1 for the session's first jackpot
  std::uint64_t game = 0;           // the game it came on
  std::uint64_t sincePrevious = 0;  // games since the game of the jackpot before (or since Start)
  JackpotKind kind = JackpotKind::Normal;
  // The kakuhen streak it belongs to: a streak begins with a jackpot of a normal-mode game,
  // takes in those of the kakuhen games that follow, and ends with its first normal jackpot.
  std::uint64_t streak = 0;  // the streak's number in the session, from 1
  std::uint64_t place = 0;   // the jackpot's place in it, from 1
  std::int64_t paid = 0;     // eco points paid at its celebration's end

  bool operator==(const JackpotEntry&) const = default;
};

// The session's running figures, over the games played to their end.
struct SessionFigures {
  std::uint64_t games = 0;
  std::int64_t balance = 0;
  std::array<std::uint64_t, kJackpotKindCount> jackpots{};  // by JackpotKind
  std::array<std::uint64_t, kModeCount> modeGames{};        // games begun in each mode
  std::array<std::uint64_t, kModeCount> modeReaches{};      // their reaches
  std::array<std::uint64_t, kModeCount> modeJackpots{};     // their jackpots
  std::uint64_t sinceJackpot = 0;    // games since the last jackpot's game (or since Start)
  std::uint64_t longestDrought = 0;  // the most games up to a jackpot, the running one included
  std::uint64_t longestStreak = 0;   // the most jackpots in one streak
  std::optional<std::int64_t> best;  // the highest and lowest balance after a game
  std::optional<std::int64_t> worst;

  std::uint64_t allJackpots() const { return jackpots[0] + jackpots[1] + jackpots[2]; }
  // Kakuhen jackpots and promotions: the jackpots that leave kakuhen mode on.
  std::uint64_t kakuhenJackpots() const {
    return jackpots[static_cast<int>(JackpotKind::Kakuhen)] +
           jackpots[static_cast<int>(JackpotKind::Promotion)];
  }
};

// The records of one session, kept from what the machine shows: a watcher on the host.
//
// A game begins and ends as GameBounds has it, so a game's figures include its payout, and the
// game in play counts nowhere until it ends.
// What a game was is read from the board as it stood at its start and at its end (the slot of
// its reach, the jackpot counts, the balance) and from the reels, never guessed from timers.
class SessionRecords final : public PlayWatcher {
 public:
  void afterTick(const Machine& m, TimerId id) override;

  const SessionFigures& figures() const { return figures_; }
  // Every game played to its end, first to last.
  const std::vector<GameEntry>& games() const { return games_; }
  // Every jackpot, first to last (the data counter shows them newest first).
  const std::vector<JackpotEntry>& jackpots() const { return jackpots_; }
  // Whether a game is in play (begun and not ended).
  bool inPlay() const { return bounds_.inPlay(); }

 private:
  void gameEnded(const Machine& m);

  SessionFigures figures_;
  std::vector<GameEntry> games_;
  std::vector<JackpotEntry> jackpots_;

  // The game in play.
  GameBounds bounds_;
  Mode mode_ = Mode::Normal;
  std::int64_t balanceAfterCost_ = 0;
  std::array<std::int64_t, 8> boardAtStart_{};

  // The streak in progress.
  bool inStreak_ = false;
  std::uint64_t streaks_ = 0;
  std::uint64_t place_ = 0;
  std::uint64_t lastJackpotGame_ = 0;
};

}  // namespace quindaro::records
