/*
 * Follows one game through its timers: Timer8 starts it, Timer4 stops the left reel, Timer5 the
 * right, and then either Timer6 stops the centre and arms Timer8 again or, on a reach, Timer7
 * draws between Hit and Out. Reels are numbered by place, left 0, centre 1 and right 2, so they
 * stop in the order 0, 2, 1. Some tests let the clock run and read tick times from the log; the
 * others enable timers by hand and call Dispatch, which runs one handler with no time passing.
 * Draws are scripted before the handler that takes them.
 */
#include "game/spin_cycle.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/game_fixture.h"

namespace quindaro {
namespace {

using SpinCycleTest = testing::GameFixture;

TEST_F(SpinCycleTest, StartSchedulesTheFirstGameOnce) {
  game.clickStart();
  EXPECT_TRUE(on(TimerId::Timer8));
  EXPECT_FALSE(m.form.button(ButtonId::Start).enabled);
  // runUntil delivers a tick due exactly at its limit, so the 1500 ms tick has run and its handler
  // has already switched Timer8 off.
  log.runUntil(1500);
  ASSERT_FALSE(on(TimerId::Timer8));
  game.clickStart();  // the button is disabled: nothing happens
  EXPECT_FALSE(on(TimerId::Timer8));
  EXPECT_EQ(log.times(TimerId::Timer8), std::vector<Millis>{1500});
}

TEST_F(SpinCycleTest, GameStartSetsThePaceAndTheCostByMode) {
  struct Case {
    bool kakuhen;
    int left, right, centre;  // Timer4, Timer5, Timer6 intervals
    const char* eco;
  };
  for (const Case& c : {Case{false, 2000, 1000, 1000, "-11"}, Case{true, 1000, 700, 700, "0"}}) {
    Game g(draws);
    Machine& gm = g.machine();
    // Enabling Tkaku is what puts the machine in kakuhen mode; kakuhen() below confirms that the
    // start leaves the mode alone.
    if (c.kakuhen) gm.enable(TimerId::Tkaku);
    gm.enable(TimerId::Ttai2);
    gm.enable(TimerId::Timer8);
    Dispatch(gm, TimerId::Timer8);
    EXPECT_EQ(gm.timers.interval(TimerId::Timer4), c.left);
    EXPECT_EQ(gm.timers.interval(TimerId::Timer5), c.right);
    EXPECT_EQ(gm.timers.interval(TimerId::Timer6), c.centre);
    EXPECT_EQ(gm.form.label(Date1(slot::kEcoPoints)).caption, c.eco);
    EXPECT_EQ(BoardValue(gm, slot::kGames), 1);
    EXPECT_EQ(BoardValue(gm, slot::kCurrentRun), 1);
    for (const TimerId id :
         {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3, TimerId::Timer4, TimerId::Ttai}) {
      EXPECT_TRUE(gm.timers.enabled(id)) << timerName(id);
    }
    EXPECT_FALSE(gm.timers.enabled(TimerId::Timer8));
    EXPECT_FALSE(gm.timers.enabled(TimerId::Ttai2));
    EXPECT_EQ(gm.kakuhen(), c.kakuhen);
  }
}

TEST_F(SpinCycleTest, GameWithoutAReachTakesItsPaceFromOneStartToTheNext) {
  struct Case {
    bool kakuhen;
    Millis left, right, centre, next;  // from the game's start
  };
  // The times are running sums of the stop intervals plus 1500 ms before the next start: 2000,
  // 3000, 4000 and 5500 normally, and 1000, 1000 + 700, 1700 + 700 and 2400 + 1500 in kakuhen
  // mode.
  for (const Case& c : {Case{false, 2000, 3000, 4000, 5500}, Case{true, 1000, 1700, 2400, 3900}}) {
    SCOPED_TRACE(c.kakuhen ? "kakuhen mode" : "normal mode");
    Game g(draws);
    testing::TickLog gl(g);
    if (c.kakuhen) g.machine().enable(TimerId::Tkaku);
    g.clickStart();
    scriptNoReach(c.kakuhen, 6, 2, 6);  // the centre may show the left symbol
    const Millis start = 1500;
    gl.runUntil(start + c.next);
    EXPECT_TRUE(draws.exhausted());
    EXPECT_EQ(gl.times(TimerId::Timer8), (std::vector<Millis>{start, start + c.next}));
    EXPECT_EQ(gl.times(TimerId::Timer4), std::vector<Millis>{start + c.left});
    EXPECT_EQ(gl.times(TimerId::Timer5), std::vector<Millis>{start + c.right});
    EXPECT_EQ(gl.times(TimerId::Timer6), std::vector<Millis>{start + c.centre});
    EXPECT_EQ(gl.count(TimerId::Timer7), 0u);
    // Each reel spins at 30 ms from the start until its stop (a step due at the very stop
    // may come before or after it).
    const Millis stops[3] = {start + c.left, start + c.centre, start + c.right};
    for (int r = 0; r < 3; ++r) {
      // times() leaves out its upper limit, so a step due at the stop itself falls in neither
      // range: the right reel in normal mode stops at 4500, which is also its step 1500 + 100 ×
      // 30.
      EXPECT_EQ(gl.times(ReelTimer(r), 0, stops[r]), testing::Every(start + 30, 30, stops[r]));
      EXPECT_EQ(gl.times(ReelTimer(r), stops[r] + 1, start + c.next), std::vector<Millis>{});
    }
    EXPECT_EQ(g.machine().form.label(Waku(0)).caption, "７");
    EXPECT_EQ(g.machine().form.label(Waku(1)).caption, "７");
    EXPECT_EQ(g.machine().form.label(Waku(2)).caption, "３");
    // The title chased throughout: from 700 ms after the start, and on into the next game.
    EXPECT_EQ(gl.times(TimerId::Ttai), testing::Every(start + 700, 700, start + c.next + 1));
    EXPECT_EQ(gl.count(TimerId::Ttai2), 0u);
    EXPECT_EQ(BoardValue(g.machine(), slot::kGames), 2);
  }
}

TEST_F(SpinCycleTest, LeftStopTakesADrawnSymbol) {
  m.enable(TimerId::Timer1);
  m.enable(TimerId::Timer4);
  draws.expect(14, 11);
  Dispatch(m, TimerId::Timer4);
  EXPECT_FALSE(on(TimerId::Timer1));
  EXPECT_FALSE(on(TimerId::Timer4));
  EXPECT_TRUE(on(TimerId::Timer5));
  // Symbols count from 0, so 11 is the twelfth, and caption, hidden text and position must agree
  // on it.
  EXPECT_EQ(caption(0), "が");
  EXPECT_EQ(m.form.Ind(0), "11");
  EXPECT_EQ(m.Pos0, 11);
}

TEST_F(SpinCycleTest, RightStopFavoursTheLeftSymbolAndTestsForAReach) {
  struct Case {
    bool kakuhen;
    int bias;   // the first draw: over 3 in kakuhen mode, over 11 outside it
    int drawn;  // the second draw over 14, made only when the bias draw is not 1
    bool reach;
  };
  const int left = 5;
  // A bias draw of 1 copies the left symbol with no second draw, marked by -1; otherwise the
  // second draw may still match by chance. With even draws that makes a reach in 1/11 + 10/11 ×
  // 1/14, about 16%, of games normally and 1/3 + 2/3 × 1/14, about 38%, in kakuhen mode.
  const std::vector<Case> cases{
      {false, 1, -1, true}, {false, 0, 3, false}, {false, 2, 5, true}, {false, 10, 13, false},
      {true, 1, -1, true},  {true, 0, 5, true},   {true, 2, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kakuhen " << c.kakuhen << ", bias " << c.bias);
    Game g(draws);
    Machine& gm = g.machine();
    if (c.kakuhen) gm.enable(TimerId::Tkaku);
    for (const TimerId id : {TimerId::Timer2, TimerId::Timer3, TimerId::Timer5, TimerId::Ttai}) {
      gm.enable(id);
    }
    StopAt(gm, 0, left);
    draws.expect(c.kakuhen ? 3 : 11, c.bias);
    if (c.drawn >= 0) draws.expect(14, c.drawn);
    Dispatch(gm, TimerId::Timer5);
    EXPECT_TRUE(draws.exhausted());

    const int right = c.drawn >= 0 ? c.drawn : left;
    EXPECT_EQ(gm.form.label(Waku(2)).caption, gm.form.label(Youso(right)).caption);
    EXPECT_EQ(gm.form.Ind(2), std::to_string(right));
    EXPECT_EQ(gm.Pos2, right);
    EXPECT_FALSE(gm.timers.enabled(TimerId::Timer3));
    EXPECT_FALSE(gm.timers.enabled(TimerId::Timer5));
    EXPECT_TRUE(gm.timers.enabled(TimerId::Timer2)) << "the centre reel spins on";
    EXPECT_EQ(gm.timers.enabled(TimerId::Timer7), c.reach);
    EXPECT_EQ(gm.timers.enabled(TimerId::Timer6), !c.reach);
    // The title blinks from a reach on, and chases on otherwise.
    EXPECT_EQ(gm.timers.enabled(TimerId::Ttai2), c.reach);
    EXPECT_EQ(gm.timers.enabled(TimerId::Ttai), !c.reach);
  }
}

TEST_F(SpinCycleTest, ReachIsDecidedByCaptions) {
  // The left reel shows "７" although its position says otherwise: the right reel's drawn
  // "７" makes a reach, and one showing the left position's symbol does not.
  for (const bool reach : {true, false}) {
    Game g(draws);
    Machine& gm = g.machine();
    gm.enable(TimerId::Timer5);
    StopAt(gm, 0, 3);
    ShowSymbol(gm, 0, 6);
    // A bias draw of 0 forces the second draw: 6 matches the shown symbol, while 3 matches only
    // the position.
    draws.expect(11, 0).expect(14, reach ? 6 : 3);
    Dispatch(gm, TimerId::Timer5);
    EXPECT_EQ(gm.timers.enabled(TimerId::Timer7), reach);
  }
}

TEST_F(SpinCycleTest, CentreStopWithoutAReachSchedulesTheNextGame) {
  m.enable(TimerId::Timer2);
  m.enable(TimerId::Timer6);
  standReach(4);  // the centre stop does not look at the other reels
  // Even the reach's own symbol leads straight to the next game, because hit or miss is decided in
  // Timer7's handler.
  draws.expect(14, 4);
  Dispatch(m, TimerId::Timer6);
  EXPECT_EQ(caption(1), "５");
  EXPECT_EQ(m.form.Ind(1), "4");
  EXPECT_EQ(m.Pos1, 4);
  EXPECT_FALSE(on(TimerId::Timer2));
  EXPECT_FALSE(on(TimerId::Timer6));
  EXPECT_TRUE(on(TimerId::Timer8));
}

TEST_F(SpinCycleTest, HitOrMissDrawDependsOnTheMode) {
  struct Case {
    bool kakuhen;
    int drawn;
    bool hit;
  };
  // A draw of 0 hits, while the value beside it and the top of the range, 8 or 2, miss; the range
  // shrinks from 9 to 3 in kakuhen mode, which makes a hit likelier.
  const std::vector<Case> cases{{false, 0, true}, {false, 1, false}, {false, 8, false},
                                {true, 0, true},  {true, 1, false},  {true, 2, false}};
  for (const Case& c : cases) {
    Game g(draws);
    Machine& gm = g.machine();
    if (c.kakuhen) gm.enable(TimerId::Tkaku);
    gm.enable(TimerId::Timer7);
    draws.expect(c.kakuhen ? 3 : 9, c.drawn);
    Dispatch(gm, TimerId::Timer7);
    EXPECT_EQ(gm.timers.enabled(TimerId::Hit), c.hit) << c.kakuhen << " " << c.drawn;
    EXPECT_EQ(gm.timers.enabled(TimerId::Out), !c.hit) << c.kakuhen << " " << c.drawn;
    EXPECT_FALSE(gm.timers.enabled(TimerId::Timer7));
  }
}

}  // namespace
}  // namespace quindaro
