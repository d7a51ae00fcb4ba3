#include "sim/engine/session.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "board/board.h"
#include "common/draw.h"

namespace quindaro::sim {

namespace {

// The board slots summed per batch, with the figure each one is.
struct BoardFigure {
  int slot;
  Var var;
};
constexpr std::array<BoardFigure, 9> kBoardFigures{{
    {slot::kKakuhenJackpots, Var::KakuhenJackpots},
    {slot::kNormalJackpots, Var::NormalJackpots},
    {slot::kRelottery, Var::Promotions},
    {slot::kNormalHit, Var::NormalHits},
    {slot::kNormalMiss, Var::NormalMisses},
    {slot::kSuperHit, Var::SuperHits},
    {slot::kSuperMiss, Var::SuperMisses},
    {slot::kGroupHit, Var::GroupHits},
    {slot::kGroupMiss, Var::GroupMisses},
}};

// The chains a reach lottery can start, with the figure each one is.
struct ChainStart {
  TimerId first;
  Var var;
};
constexpr std::array<ChainStart, 6> kChainStarts{{
    {TimerId::Hit1, Var::ChainHit1},
    {TimerId::Hit2, Var::ChainHit2},
    {TimerId::Hit3, Var::ChainHit3},
    {TimerId::Hit4, Var::ChainHit4},
    {TimerId::Out1, Var::ChainOut1},
    {TimerId::Out2, Var::ChainOut2},
}};

// No game lasts more than half a minute; ten virtual minutes without a game start means
// the machine has stopped playing, which must fail loudly rather than spin for ever.
constexpr Millis kChunk = 600'000;
// Finished games are added to the shared progress count this many at a time.
constexpr std::uint64_t kReportEvery = 4096;

}  // namespace

SessionPlayer::SessionPlayer(std::uint64_t runSeed, std::uint64_t gamesPerSession,
                             const SlumpGrid& grid, Tally& tally, const std::atomic<bool>& stop,
                             std::atomic<std::uint64_t>& finished, TickPath path)
    : runSeed_(runSeed),
      games_(gamesPerSession),
      grid_(grid),
      tally_(tally),
      stop_(stop),
      finished_(finished),
      path_(path) {
  if (tally_.checkpoints.size() < grid_.games.size()) tally_.checkpoints.resize(grid_.games.size());
}

std::int64_t SessionPlayer::board(int slot) const { return BoardValue(game_->machine(), slot); }

SessionResult SessionPlayer::play(std::uint64_t index) {
  SeededDrawer draws(sessionSeed(runSeed_, index));
  return play(index, draws);
}

SessionResult SessionPlayer::play(std::uint64_t index, Drawer& draws) {
  Game game(draws);
  game_ = &game;
  index_ = index;
  over_ = false;
  played_ = 0;
  mode_ = kNormalMode;
  lastStart_ = 0;
  balanceAfterStart_ = 0;
  hit_ = false;
  inChain_ = false;
  chainLength_ = 0;
  normalJackpots_ = 0;
  droughtOpen_ = false;
  droughtsStarted_ = {};
  batch_ = {};
  batchStart_ = 0;
  boardAtBatch_ = {};
  checkpointBalances_.clear();
  nextCheckpoint_ = 0;

  if (path_ == TickPath::ComputedWhenObserved) ComputeUnseenTicksWhenObserved(game.machine());
  game.clickStart();
  Scheduler& timers = game.machine().timers;
  while (!over_) {
    timers.runUntil(timers.now() + kChunk, *this);
    if (!over_ && timers.now() - lastStart_ >= kChunk) {
      game_ = nullptr;
      throw std::runtime_error("session " + std::to_string(index) + ": no game started for " +
                               std::to_string(timers.now() - lastStart_) + " ms after game " +
                               std::to_string(played_));
    }
  }
  game_ = nullptr;
  return {played_, played_ == games_};
}

// The timers whose ticks decide a figure, which the player looks at around them.
constexpr TimerSet kDeciding{TimerId::Timer8, TimerId::Timer5, TimerId::Timer7, TimerId::Hit,
                             TimerId::Out};

void SessionPlayer::onTick(TimerId id) {
  // Every other tick (the reels' spin steps are most of them) goes straight to its handler;
  // those that decide a figure to a call of their own.
  if (!kDeciding.contains(id)) {
    Dispatch(game_->machine(), id);
    return;
  }
  onDecidingTick(id);
}

void SessionPlayer::onDecidingTick(TimerId id) {
  Machine& m = game_->machine();
  switch (id) {
    case TimerId::Timer8:
      onGameStart();
      return;
    case TimerId::Timer5:
      Dispatch(m, id);
      if (m.timers.enabled(TimerId::Timer7)) {
        count(mode_ == kNormalMode ? Var::ReachesNormal : Var::ReachesKakuhen);
      }
      return;
    case TimerId::Timer7:
      Dispatch(m, id);
      if (m.timers.enabled(TimerId::Hit)) onJackpotDecided();
      return;
    default:  // Hit or Out
      Dispatch(m, id);
      if (id == TimerId::Hit && m.timers.enabled(TimerId::Pre1)) count(Var::Lamps);
      for (const ChainStart& chain : kChainStarts) {
        if (m.timers.enabled(chain.first)) count(chain.var);
      }
      return;
  }
}

void SessionPlayer::onGameStart() {
  Machine& m = game_->machine();
  const Millis now = m.timers.now();
  const std::int64_t balance = board(slot::kEcoPoints);
  if (played_ > 0) onGameEnd(now, balance);
  if (played_ == games_ || stop_.load(std::memory_order_relaxed)) {
    endSession(now, balance);
    return;
  }

  ++played_;
  mode_ = m.kakuhen() ? kKakuhenMode : kNormalMode;
  count(mode_ == kNormalMode ? Var::GamesNormal : Var::GamesKakuhen);
  if (!droughtOpen_) {
    droughtOpen_ = true;
    droughtMode_ = mode_;
    ++droughtsStarted_[mode_];
  }
  startsByGame_[played_ % kStartsKept] = droughtsStarted_;
  hit_ = false;
  lastStart_ = now;

  Dispatch(m, TimerId::Timer8);
  balanceAfterStart_ = board(slot::kEcoPoints);
  count(Var::Spent, balance - balanceAfterStart_);
}

void SessionPlayer::onJackpotDecided() {
  count(mode_ == kNormalMode ? Var::HitsNormal : Var::HitsKakuhen);
  hit_ = true;
  // The drought ends with this game: its length is the board's current run.
  const std::int64_t length = board(slot::kCurrentRun);
  DroughtCounts& droughts = tally_.droughts[droughtMode_];
  ++droughts.completed[length];
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    if (length >= kDroughtMarks[d]) ++droughts.reached[d];
  }
  const bool normal = droughtMode_ == kNormalMode;
  count(normal ? Var::DroughtsNormal : Var::DroughtsKakuhen);
  count(normal ? Var::DroughtGamesNormal : Var::DroughtGamesKakuhen, length);
  droughtOpen_ = false;
}

void SessionPlayer::onGameEnd(Millis now, std::int64_t balance) {
  const Millis length = now - lastStart_;
  tally_.addGameLength(length);
  count(Var::GameMs, length);
  count(Var::Paid, balance - balanceAfterStart_);
  if (++unreported_ == kReportEvery) {
    finished_.fetch_add(unreported_, std::memory_order_relaxed);
    unreported_ = 0;
  }

  if (hit_) {
    // A chain begins with a jackpot of a normal-mode game, takes in those of the kakuhen
    // games that follow, and ends with its first normal jackpot (board slot 13).
    const std::int64_t normalJackpots = board(slot::kNormalJackpots);
    const bool normalJackpot = normalJackpots > normalJackpots_;
    normalJackpots_ = normalJackpots;
    if (mode_ == kNormalMode || !inChain_) {
      inChain_ = true;
      chainLength_ = 0;
    }
    ++chainLength_;
    if (normalJackpot) {
      ++tally_.chains[chainLength_];
      count(Var::Chains);
      count(Var::ChainJackpots, chainLength_);
      inChain_ = false;
    }
  }

  if (nextCheckpoint_ < grid_.games.size() && grid_.games[nextCheckpoint_] == played_) {
    checkpointBalances_.push_back(balance);
    ++nextCheckpoint_;
  }
  if (played_ % kBatchGames == 0) closeBatch(now);
}

void SessionPlayer::closeBatch(Millis now) {
  for (std::size_t i = 0; i < kBoardFigures.size(); ++i) {
    const std::int64_t value = board(kBoardFigures[i].slot);
    count(kBoardFigures[i].var, value - boardAtBatch_[i]);
    boardAtBatch_[i] = value;
  }
  count(Var::PlayMs, now - batchStart_);
  batchStart_ = now;
  tally_.moments.addBatch(batch_);
  batch_ = {};
}

void SessionPlayer::endSession(Millis now, std::int64_t balance) {
  over_ = true;
  finished_.fetch_add(unreported_, std::memory_order_relaxed);
  unreported_ = 0;
  // Nothing runs on: the clock has no deadline left and returns at once.
  for (std::size_t i = 0; i < kTimerCount; ++i) game_->machine().stop(static_cast<TimerId>(i));
  if (played_ == 0) return;

  if (played_ % kBatchGames != 0) closeBatch(now);
  if (inChain_) ++tally_.unfinishedChains;
  if (droughtOpen_) {
    DroughtCounts& droughts = tally_.droughts[droughtMode_];
    const std::int64_t span = board(slot::kCurrentRun);
    ++droughts.censored;
    droughts.longestCensored = std::max(droughts.longestCensored, span);
    for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
      if (span >= kDroughtMarks[d]) ++droughts.reached[d];
    }
  }
  // A drought could reach d games within the session if it began by game played - d + 1.
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    const auto mark = static_cast<std::uint64_t>(kDroughtMarks[d]);
    if (played_ < mark) continue;
    const auto& started = startsByGame_[(played_ - mark + 1) % kStartsKept];
    for (int mode = 0; mode < kModeCount; ++mode)
      tally_.droughts[mode].eligible[d] += started[mode];
  }

  if (played_ != games_) return;  // a session cut short has no final balance
  ++tally_.sessions;
  ++tally_.finalBalances[balance];
  tally_.balanceSum += balance;
  tally_.balanceSquares += static_cast<Int128>(balance) * balance;
  for (std::size_t k = 0; k < checkpointBalances_.size(); ++k) {
    ++tally_.checkpoints[k][grid_.binOf(checkpointBalances_[k])];
  }
  if (index_ < kSampleSessions) tally_.samples.emplace(index_, checkpointBalances_);
}

}  // namespace quindaro::sim
