#include "records/session.h"

#include <algorithm>

#include "board/board.h"
#include "machine/reading.h"

namespace quindaro::records {

namespace {

// The board slots a game's kind is read from, by their place in SessionRecords' snapshot: a
// jackpot that raises neither of the first two is a normal one.
constexpr std::array<int, 8> kSlots{slot::kKakuhenJackpots, slot::kRelottery, slot::kNormalHit,
                                    slot::kNormalMiss,      slot::kSuperHit,  slot::kSuperMiss,
                                    slot::kGroupHit,        slot::kGroupMiss};
constexpr std::size_t kKakuhenAt = 0, kPromotionAt = 1, kReachesAt = 2;

std::array<std::int64_t, kSlots.size()> boardNow(const Machine& m) {
  std::array<std::int64_t, kSlots.size()> values{};
  for (std::size_t i = 0; i < kSlots.size(); ++i) values[i] = BoardValue(m, kSlots[i]);
  return values;
}

// The three reels left to right, "環 ５ ６": their line as a screen reader reads it, without
// the line's prefix.
std::string reelsOf(const Machine& m) {
  static const reading::Item& line =
      *std::find_if(reading::kItems.begin(), reading::kItems.end(),
                    [](const reading::Item& item) { return item.prefix == reading::kReelsPrefix; });
  return reading::text(m.form, line).substr(reading::kReelsPrefix.size());
}

}  // namespace

void SessionRecords::afterTick(const Machine& m, TimerId id) {
  switch (bounds_.afterTick(m, id)) {
    case GameBounds::Step::Began:
      mode_ = m.kakuhen() ? Mode::Kakuhen : Mode::Normal;
      balanceAfterCost_ = BoardValue(m, slot::kEcoPoints);
      boardAtStart_ = boardNow(m);
      break;
    case GameBounds::Step::Ended:
      gameEnded(m);
      break;
    case GameBounds::Step::None:
      break;
  }
}

void SessionRecords::gameEnded(const Machine& m) {
  const auto board = boardNow(m);
  const auto rose = [&](std::size_t at) { return board[at] > boardAtStart_[at]; };

  GameEntry game;
  game.game = ++figures_.games;
  game.reels = reelsOf(m);
  game.mode = mode_;
  game.balance = BoardValue(m, slot::kEcoPoints);
  // Every reach counts on exactly one of the six reach slots: a hit slot and its miss slot
  // one above, by kind.
  bool hit = false;
  for (std::size_t k = 0; k < 6; ++k) {
    if (!rose(kReachesAt + k)) continue;
    game.reach = static_cast<Reach>(1 + k / 2);
    hit = k % 2 == 0;
  }
  if (hit) {
    // A promotion counts among the kakuhen jackpots and the re-lottery's own slot.
    game.jackpot = rose(kPromotionAt) ? JackpotKind::Promotion
                   : rose(kKakuhenAt) ? JackpotKind::Kakuhen
                                      : JackpotKind::Normal;
  }

  const auto mode = static_cast<std::size_t>(mode_);
  ++figures_.modeGames[mode];
  if (game.reach != Reach::None) ++figures_.modeReaches[mode];
  figures_.balance = game.balance;
  figures_.best = std::max(figures_.best.value_or(game.balance), game.balance);
  figures_.worst = std::min(figures_.worst.value_or(game.balance), game.balance);

  if (game.jackpot) {
    ++figures_.modeJackpots[mode];
    ++figures_.jackpots[static_cast<std::size_t>(*game.jackpot)];
    if (mode_ == Mode::Normal || !inStreak_) {
      inStreak_ = true;
      ++streaks_;
      place_ = 0;
    }
    ++place_;
    figures_.longestStreak = std::max(figures_.longestStreak, place_);
    JackpotEntry j;
    j.number = jackpots_.size() + 1;
    j.game = game.game;
    j.sincePrevious = game.game - lastJackpotGame_;
    j.kind = *game.jackpot;
    j.streak = streaks_;
    j.place = place_;
    j.paid = game.balance - balanceAfterCost_;
    jackpots_.push_back(j);
    if (j.kind == JackpotKind::Normal) inStreak_ = false;
    figures_.longestDrought = std::max(figures_.longestDrought, j.sincePrevious);
    lastJackpotGame_ = game.game;
  }
  figures_.sinceJackpot = game.game - lastJackpotGame_;
  figures_.longestDrought = std::max(figures_.longestDrought, figures_.sinceJackpot);
  games_.push_back(std::move(game));
}

}  // namespace quindaro::records
