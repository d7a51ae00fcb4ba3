#pragma once

// The machine's rules as plain data: what each handler draws, what every outcome does, the
// pace it sets, what a game costs and a jackpot pays. The handlers play by these tables and
// the simulator's exact model reads the same ones, so the two cannot drift apart; only the
// order and timing of the play live in the handlers.
//
// A draw of size n is Draw(n): uniform over 0 .. n - 1.

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/ids.h"
#include "timers/timer_id.h"

namespace quindaro::rules {

// Symbol draws (the stops, a drawn target) are over the strip.
inline constexpr int kSymbolDraw = ids::kYousoCount;

// The stop pace a game's start sets, by its mode: start to left stop, left to right, right to
// centre (without a reach), in ms.
struct Pace {
  int left;
  int right;
  int centre;
};
inline constexpr Pace kNormalPace{2000, 1000, 1000};
inline constexpr Pace kKakuhenPace{1000, 700, 700};

// Eco points: a game started outside kakuhen mode costs, a celebration's end pays.
inline constexpr int kGameCost = 11;
inline constexpr int kJackpotPayout = 350;

// The right reel copies the left symbol on one outcome of its bias draw and otherwise draws
// any symbol; only then is the second draw made.
inline constexpr int kNormalBiasDraw = 11;
inline constexpr int kKakuhenBiasDraw = 3;
inline constexpr int kBiasCopies = 1;  // the outcome that copies

// On a reach, the hit-or-miss draw hits on one outcome.
inline constexpr int kNormalHitDraw = 9;
inline constexpr int kKakuhenHitDraw = 3;
inline constexpr int kHitOutcome = 0;

// The premium lamp, drawn at a hit before the kind: four outcomes light it, each after its own
// delay (ms).
inline constexpr int kLampDraw = 15;
struct LampOutcome {
  int draw;
  int delay;
};
inline constexpr std::array<LampOutcome, 4> kLampOutcomes{
    {{1, 100}, {5, 1000}, {9, 3000}, {13, 5000}}};

// How a reach is announced. The notice changes neither the timing nor the counts.
enum class Notice : std::uint8_t {
  EcoOneInThree,  // the Eco notice on one outcome of kNoticeDraw
  Eco,            // the Eco notice
  Group,          // the group notice
};
inline constexpr int kNoticeDraw = 3;
inline constexpr int kNoticeShown = 1;  // the outcome of kNoticeDraw that shows it

// What the lottery writes as the centre reel's stop target (`Ind(kStopTarget)`), drawn after
// the notice. The presentation it starts reads it.
enum class StopTarget : std::uint8_t {
  Winner,        // the left (winning) symbol: the field is not written
  Drawn,         // a symbol drawn over the strip, which may be the winner itself
  DrawnNotLeft,  // a symbol drawn over the strip, moved off the left symbol L: to L - 1, or 1
                 // when L is 0
  Neighbour,     // an offset from the left symbol, kNeighbourOffsets by kNeighbourDraw; the
                 // reel stops on |L + offset| mod 14
};
inline constexpr int kNeighbourDraw = 2;
inline constexpr std::array<int, kNeighbourDraw> kNeighbourOffsets{-1, 1};

// The reach's kind, which the board counts under its own slots.
enum class ReachKind : std::uint8_t { Normal, Super, Group };
inline constexpr int kReachKindCount = 3;

// The kind lottery, a draw of kKindDraw: a row covers the outcomes after the previous row's
// last up to its own `last`, and says what they do.
inline constexpr int kKindDraw = 20;
struct LotteryRow {
  int last;
  Notice notice;
  StopTarget target;
  ReachKind kind;
  TimerId chain;  // the presentation started
};
inline constexpr std::array<LotteryRow, 6> kHitRows{{
    {1, Notice::EcoOneInThree, StopTarget::Winner, ReachKind::Normal, TimerId::Hit1},
    {2, Notice::EcoOneInThree, StopTarget::Drawn, ReachKind::Normal, TimerId::Hit2},
    {6, Notice::Eco, StopTarget::Winner, ReachKind::Super, TimerId::Hit3},
    {8, Notice::Eco, StopTarget::Neighbour, ReachKind::Super, TimerId::Hit4},
    {16, Notice::Group, StopTarget::Winner, ReachKind::Group, TimerId::Hit3},
    {19, Notice::Group, StopTarget::Neighbour, ReachKind::Group, TimerId::Hit4},
}};
inline constexpr std::array<LotteryRow, 3> kMissRows{{
    {12, Notice::EcoOneInThree, StopTarget::DrawnNotLeft, ReachKind::Normal, TimerId::Out1},
    {17, Notice::Eco, StopTarget::Neighbour, ReachKind::Super, TimerId::Out2},
    {19, Notice::Group, StopTarget::Neighbour, ReachKind::Group, TimerId::Out2},
}};

template <std::size_t N>
constexpr bool coversTheDraw(const std::array<LotteryRow, N>& rows) {
  int first = 0;
  for (const LotteryRow& row : rows) {
    if (row.last < first) return false;
    first = row.last + 1;
  }
  return first == kKindDraw;
}
static_assert(coversTheDraw(kHitRows) && coversTheDraw(kMissRows),
              "each lottery's rows cover every outcome of its draw once, in order");

// A jackpot on a normal symbol is promoted to kakuhen on one outcome of the re-lottery draw;
// the re-lottery then shows one of the kakuhen symbols, drawn over them.
inline constexpr int kRelotteryDraw = 5;
inline constexpr int kPromotionOutcome = 2;
inline constexpr std::array<int, 5> kRelotterySymbols{6, 9, 10, 12, 13};

// Spin intervals set at run time, in ms: the centre reel slowed by a presentation, and all
// three reels during the re-lottery. The fast spin is the reels' own interval in the roster.
inline constexpr int kSlowSpin = 500;
inline constexpr int kRelotterySpin = 100;

}  // namespace quindaro::rules
