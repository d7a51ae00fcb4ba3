/*
 * Tests a jackpot from the moment the reels agree to the start of the next game. Resolve counts
 * the win, draws the re-lottery for symbols that are not kakuhen symbols, and enables either
 * Hitiv1 for the celebration or Resel1 for another spin, which Resel2 stops before the
 * celebration. Hitiv2 flashes the reels, and Hitiv3 ends the celebration, pays 350 points and
 * enables Timer8 for the next game. Kakuhen mode runs beside this on its own timers: Tkaku2 begins
 * it and Tkaku keeps it on. The first tests run single handlers on a prepared state, and the
 * timeline tests run the whole path on the virtual clock.
 */
#include "game/jackpot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"

namespace quindaro {
namespace {

using testing::Every;

class JackpotTest : public testing::GameFixture {
 protected:
  // All three reels stopped on `k`, as when a hit presentation reaches Resolve.
  void standJackpot(int k) {
    // This stops the left and right reels only; the centre reel is stopped separately below.
    standReach(k);
    StopAt(m, 1, k);
  }
};

TEST_F(JackpotTest, ResolveCountsTheJackpotAndSetsTheMode) {
  struct Case {
    int symbol;
    bool kakuhenBefore;
    int x;  // the re-lottery draw over 5, or -1 where the symbol is a kakuhen symbol
    int slot;
    int kakuhenJackpots, normalJackpots, promotions;
  };
  const std::vector<Case> cases{
      {6, false, -1, slot::kNormalHit, 1, 0, 0},  // "７": a kakuhen jackpot
      {13, true, -1, slot::kSuperHit, 1, 0, 0},   // "切" during kakuhen mode
      {12, false, -1, slot::kGroupHit, 1, 0, 0},
      {2, false, 0, slot::kNormalHit, 0, 1, 0},  // "３": normal jackpots on x = 0,
                                                 // 1, 3, 4
      {2, true, 1, slot::kSuperHit, 0, 1, 0},
      {11, true, 3, slot::kGroupHit, 0, 1, 0},
      {0, false, 4, slot::kNormalHit, 0, 1, 0},
      {0, false, 2, slot::kNormalHit, 1, 0, 1},  // x = 2: promoted by the re-lottery
      {8, true, 2, slot::kGroupHit, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "symbol " << c.symbol << ", x " << c.x);
    // A fresh game for each row starts the board's counts at zero, so the expected counts need no
    // difference from the row before. The scripted draws are still the fixture's.
    Game g(draws);
    Machine& gm = g.machine();
    StopAt(gm, 0, c.symbol);
    StopAt(gm, 1, c.symbol);
    StopAt(gm, 2, c.symbol);
    if (c.kakuhenBefore) {
      // The mode is on while Tkaku is enabled. The caption is made visible as well, so that the
      // check below can tell whether Resolve hides it.
      gm.enable(TimerId::Tkaku);
      gm.form.setVisible(Kaku(), true);
    }
    if (c.x >= 0) draws.expect(5, c.x);
    Resolve(gm, c.slot);
    // Checked in each row, so a draw left over is reported here and is not taken by the next row's
    // game.
    EXPECT_TRUE(draws.exhausted());

    const bool promoted = c.promotions == 1;
    const bool normal = c.normalJackpots == 1;
    // A promotion counts as a kakuhen jackpot and in the re-lottery slot, never as a normal one:
    // symbol 0 with x = 2 gives 1, 0 and 1 in these three.
    EXPECT_EQ(BoardValue(gm, slot::kKakuhenJackpots), c.kakuhenJackpots);
    EXPECT_EQ(BoardValue(gm, slot::kNormalJackpots), c.normalJackpots);
    EXPECT_EQ(BoardValue(gm, slot::kRelottery), c.promotions);
    EXPECT_EQ(BoardValue(gm, c.slot), 1);
    // Every other hit and miss slot must stay at zero, which shows that the win was counted under
    // the presentation it came from and nowhere else.
    for (int s = slot::kNormalHit; s <= slot::kGroupMiss; ++s) {
      if (s != c.slot) {
        EXPECT_EQ(BoardValue(gm, s), 0) << "slot " << s;
      }
    }
    // Exactly one of the two goes on from here. A promoted win must spin again before it is
    // celebrated, so it enables Resel1 and leaves Hitiv1 off.
    EXPECT_EQ(gm.timers.enabled(TimerId::Hitiv1), !promoted);
    EXPECT_EQ(gm.timers.enabled(TimerId::Resel1), promoted);
    EXPECT_EQ(gm.timers.enabled(TimerId::Tkaku2), !normal);
    // A normal jackpot ends kakuhen mode at once; the others leave it as it was for now.
    EXPECT_EQ(gm.kakuhen(), c.kakuhenBefore && !normal);
    EXPECT_EQ(gm.form.label(Kaku()).visible, c.kakuhenBefore && !normal);
    // Nothing is paid yet, and the run goes on until the celebration's end.
    EXPECT_EQ(BoardValue(gm, slot::kEcoPoints), 0);
    EXPECT_FALSE(gm.timers.enabled(TimerId::Timer8));
  }
}

TEST_F(JackpotTest, ReLotteryStopShowsTheDrawnKakuhenSymbolAndLeavesFieldsAndPositions) {
  // The kakuhen symbols in the order of the draw over 5: x = 2 shows symbol 10.
  const std::vector<int> symbols{6, 9, 10, 12, 13};
  for (int x = 0; x < 5; ++x) {
    Game g(draws);
    Machine& gm = g.machine();
    for (int r = 0; r < 3; ++r) {
      gm.enable(ReelTimer(r));
      gm.timers.setInterval(ReelTimer(r), 100);
      // The state a spin step leaves, with each position one past the index in its field. The
      // values differ from reel to reel, so a handler that wrote one value to all three would be
      // noticed.
      gm.form.setInd(r, std::to_string(3 + r));
      gm.Pos(r) = 4 + r;
      ShowSymbol(gm, r, 3 + r);
      gm.form.setFore(Waku(r), colours::PaleGreen);
    }
    gm.enable(TimerId::Resel2);
    draws.expect(5, x);
    Dispatch(gm, TimerId::Resel2);
    for (int r = 0; r < 3; ++r) {
      const Label& reel = gm.form.label(Waku(r));
      EXPECT_EQ(reel.caption, gm.form.label(Youso(symbols[x])).caption) << "x " << x;
      EXPECT_EQ(reel.fore, colours::Magenta);
      // Only the caption and colour show the drawn symbol. The fields and positions keep the
      // spin's values, so after a re-lottery they need not agree with what the reels show.
      EXPECT_EQ(gm.form.Ind(r), std::to_string(3 + r));
      EXPECT_EQ(gm.Pos(r), 4 + r);
      EXPECT_FALSE(gm.timers.enabled(ReelTimer(r)));
      // The re-lottery spins at 100 ms a step, and stopping must restore 30, or the slow interval
      // would remain for later spins.
      EXPECT_EQ(gm.timers.interval(ReelTimer(r)), 30);
    }
    EXPECT_FALSE(gm.timers.enabled(TimerId::Resel2));
    EXPECT_TRUE(gm.timers.enabled(TimerId::Hitiv1));
  }
}

TEST_F(JackpotTest, CelebrationEndPaysSettlesPutsTheLampOutAndSchedulesTheNextGame) {
  standJackpot(4);
  FlashWaku(m);  // pale, as an odd number of flash steps leaves them
  m.enable(TimerId::Hitiv2);
  m.enable(TimerId::Hitiv3);
  // The lamp is set up in its lit phase, with its blink still running, so each part has to be put
  // out for the checks below to hold.
  m.enable(TimerId::Pre2);
  m.form.setFore(Tai(7), colours::Yellow);
  m.form.setFill(Runp(0), colours::Red);
  m.form.setFill(Runp(1), colours::White);
  m.form.setCaption(Date1(slot::kCurrentRun), "5");
  m.form.setCaption(Date1(slot::kEcoPoints), "-55");
  Dispatch(m, TimerId::Hitiv3);
  EXPECT_FALSE(on(TimerId::Hitiv2));
  EXPECT_FALSE(on(TimerId::Hitiv3));
  EXPECT_TRUE(on(TimerId::Timer8));
  EXPECT_EQ(m.form.label(Date1(slot::kCurrentRun)).caption, "0");
  // The payment is added to a negative balance: -55 + 350 = 295.
  EXPECT_EQ(board(slot::kEcoPoints), 295);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(colour(r), colours::Green);
  EXPECT_FALSE(on(TimerId::Pre2));
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::Black);
}

TEST_F(JackpotTest, KakuhenModeBlinksItsCaptionAndStaysOnWhenEnabledAgain) {
  m.enable(TimerId::Tkaku2);
  log.runUntil(2999);
  EXPECT_FALSE(m.kakuhen());
  log.runUntil(3000);
  EXPECT_TRUE(m.kakuhen());
  EXPECT_FALSE(on(TimerId::Tkaku2));
  EXPECT_FALSE(m.form.label(Kaku()).visible);
  log.runUntil(4000);
  EXPECT_TRUE(m.form.label(Kaku()).visible) << "first shown 1 s after the mode begins";
  log.runUntil(5000);
  EXPECT_FALSE(m.form.label(Kaku()).visible);
  // A second kakuhen jackpot during the mode: Tkaku2 enables Tkaku again.
  m.enable(TimerId::Tkaku2);
  log.runUntil(12000);
  EXPECT_TRUE(m.kakuhen());
  // Tkaku ticks at 4000, 5000 and so on to 12000, nine in all. The second Tkaku2 tick falls at
  // 8000 together with one of them, and enabling Tkaku again there must neither drop a tick nor
  // add one.
  EXPECT_EQ(log.count(TimerId::Tkaku), 9u) << "blinking once a second throughout";
}

// ReLottery is a win on an ordinary symbol that the draw promotes. It ends in kakuhen mode as
// Kakuhen does, but its celebration starts 3 s later.
enum class Outcome { Kakuhen, Normal, ReLottery };

struct TimelineCase {
  Outcome outcome;
  int symbol;
  Millis celebration;  // Hitiv1, from Resolve
};

// Resolve at a chosen time, then the clock to the next game's start, asserted to the ms.
class ResolveTimeline : public testing::GameFixture,
                        public ::testing::WithParamInterface<TimelineCase> {
 protected:
  // Offsets given to at() count from this time, and the log queries use it as their lower bound.
  static constexpr Millis t0 = 20'000;
  void at(Millis t) { log.runUntil(t0 + t); }
};

TEST_P(ResolveTimeline, FromResolveToTheNextGame) {
  const TimelineCase& c = GetParam();
  const bool relottery = c.outcome == Outcome::ReLottery;
  log.runUntil(t0);
  standReach(c.symbol);
  StopAt(m, 1, c.symbol);
  // Chosen so that each step shows in the balance: -11 + 350 = 339 at the celebration's end, and
  // 328 once a next game outside kakuhen mode has cost 11.
  m.form.setCaption(Date1(slot::kEcoPoints), "-11");
  m.form.setCaption(Date1(slot::kCurrentRun), "3");
  if (c.outcome == Outcome::Normal) {
    m.enable(TimerId::Tkaku);  // a normal jackpot won during kakuhen mode
    draws.expect(5, 0);
  }
  if (relottery) draws.expect(5, 2).expect(5, 1);  // promoted; then stops on "環"
  Resolve(m, slot::kNormalHit);
  EXPECT_EQ(m.kakuhen(), false) << "kakuhen mode is off from Resolve until it begins";

  if (relottery) {
    at(1499);
    EXPECT_FALSE(on(TimerId::Timer1));
    at(1500);
    for (int r = 0; r < 3; ++r) {
      EXPECT_TRUE(on(ReelTimer(r)));
      EXPECT_EQ(m.timers.interval(ReelTimer(r)), 100);
    }
    at(1600);  // every position is the winning symbol's: all three show it once more
    for (int r = 0; r < 3; ++r) EXPECT_EQ(caption(r), strip(c.symbol));
    at(1700);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(caption(r), strip(c.symbol + 1));
    at(2999);
    EXPECT_TRUE(on(TimerId::Timer2));
    at(3000);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(log.times(ReelTimer(r), t0, t0 + 3000), Every(t0 + 1600, 100, t0 + 3000));
      EXPECT_FALSE(on(ReelTimer(r)));
      EXPECT_EQ(caption(r), "環");
      EXPECT_EQ(colour(r), colours::Magenta);
      // The fields hold the last spin step's index, the positions the step after it.
      const int last = (c.symbol + 13) % kStripLength;
      EXPECT_EQ(m.form.Ind(r), std::to_string(last));
      EXPECT_EQ(m.Pos(r), (last + 1) % kStripLength);
    }
  }

  const Millis celebration = c.celebration;
  // For a re-lottery the clock already stands at 3000 here, so this also shows that no celebration
  // began before the reels stopped again.
  EXPECT_EQ(log.first(TimerId::Hitiv1, t0), -1);
  at(celebration);
  EXPECT_EQ(log.times(TimerId::Hitiv1, t0), std::vector<Millis>{t0 + celebration});
  EXPECT_EQ(log.times(TimerId::Resel1, t0),
            relottery ? std::vector<Millis>{t0 + 1500} : std::vector<Millis>{});
  EXPECT_EQ(log.times(TimerId::Resel2, t0),
            relottery ? std::vector<Millis>{t0 + 3000} : std::vector<Millis>{});

  const bool kakuhenAfter = c.outcome != Outcome::Normal;

  // The full colour is read from the reel because it differs between outcomes: a re-lottery leaves
  // Magenta, which must flash to PaleMagenta.
  const Colour full = m.form.label(Waku(0)).fore;
  const Colour pale = full == colours::Green ? colours::PaleGreen : colours::PaleMagenta;
  at(celebration + 699);
  EXPECT_EQ(colour(0), full);
  at(celebration + 700);  // the first flash step
  for (int r = 0; r < 3; ++r) EXPECT_EQ(colour(r), pale);

  at(celebration + 5599);
  EXPECT_EQ(board(slot::kEcoPoints), -11);
  EXPECT_EQ(board(slot::kCurrentRun), 3);
  EXPECT_FALSE(on(TimerId::Timer8));
  at(celebration + 5600);  // the celebration's end
  // Seven flash steps, at 700 to 4900, leave the reels pale. The eighth would fall at 5600, the
  // moment of the end, which gives them their full colour back.
  EXPECT_EQ(log.times(TimerId::Hitiv2, t0, t0 + celebration + 5600),
            Every(t0 + celebration + 700, 700, t0 + celebration + 5600));
  EXPECT_EQ(log.times(TimerId::Hitiv3, t0), std::vector<Millis>{t0 + celebration + 5600});
  EXPECT_EQ(board(slot::kEcoPoints), 339);
  EXPECT_EQ(board(slot::kCurrentRun), 0);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(colour(r), full);
  EXPECT_TRUE(on(TimerId::Timer8));
  // Kakuhen mode began 3 s after Resolve for a kakuhen jackpot or a promotion.
  EXPECT_EQ(log.times(TimerId::Tkaku2, t0),
            kakuhenAfter ? std::vector<Millis>{t0 + 3000} : std::vector<Millis>{});

  at(celebration + 7099);
  EXPECT_EQ(board(slot::kGames), 0);
  // Timer8 follows the end by 1500 ms, and 5600 + 1500 = 7100 is when the next game is counted.
  at(celebration + 7100);
  EXPECT_EQ(log.times(TimerId::Timer8, t0), std::vector<Millis>{t0 + celebration + 7100});
  EXPECT_EQ(log.times(TimerId::Hitiv2, t0 + celebration + 5601), std::vector<Millis>{});
  EXPECT_EQ(board(slot::kGames), 1);
  EXPECT_EQ(m.kakuhen(), kakuhenAfter);
  // The next game costs 11 points only outside kakuhen mode, and its start sets Timer4 to 1000 ms
  // in the mode and 2000 ms outside it.
  EXPECT_EQ(board(slot::kEcoPoints), kakuhenAfter ? 339 : 328);
  EXPECT_EQ(m.timers.interval(TimerId::Timer4), kakuhenAfter ? 1000 : 2000);
}

TEST_P(ResolveTimeline, KakuhenModeBeginsThreeSecondsAfterResolve) {
  const TimelineCase& c = GetParam();
  log.runUntil(t0);
  standReach(c.symbol);
  StopAt(m, 1, c.symbol);
  if (c.outcome == Outcome::Normal) draws.expect(5, 3);
  // The first draw promotes the win, and the second picks the symbol on which the reels stop.
  if (c.outcome == Outcome::ReLottery) draws.expect(5, 2).expect(5, 4);
  Resolve(m, slot::kSuperHit);
  at(2999);
  EXPECT_FALSE(m.kakuhen());
  // The delay is the same on both ways into the mode: for a plain kakuhen jackpot this is 1500 ms
  // into the celebration, for a re-lottery 1500 ms before it.
  at(3000);
  EXPECT_EQ(m.kakuhen(), c.outcome != Outcome::Normal);
  at(c.celebration + 7099);  // up to the next game, which then stays in that mode
  EXPECT_EQ(m.kakuhen(), c.outcome != Outcome::Normal);
}

// The last number is the offset of Hitiv1 from Resolve: 1500 directly, or 4500 when the
// re-lottery's spin ends at 3000 and the same 1500 follows.
INSTANTIATE_TEST_SUITE_P(AllOutcomes, ResolveTimeline,
                         ::testing::Values(TimelineCase{Outcome::Kakuhen, 6, 1500},
                                           TimelineCase{Outcome::Normal, 2, 1500},
                                           TimelineCase{Outcome::ReLottery, 2, 4500}),
                         [](const auto& info) {
                           switch (info.param.outcome) {
                             case Outcome::Kakuhen:
                               return std::string("Kakuhen");
                             case Outcome::Normal:
                               return std::string("Normal");
                             case Outcome::ReLottery:
                               break;
                           }
                           return std::string("ReLottery");
                         });

}  // namespace
}  // namespace quindaro
