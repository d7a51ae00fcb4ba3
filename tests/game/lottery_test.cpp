/*
 * Dispatches a single lottery tick on a prepared reach and checks what it leaves behind. Each run
 * resets the machine, scripts the draws in the order the lottery must make them, enables and
 * dispatches its timer, then reads back timers, Ind(4) and the slot fields. Rows give the expected
 * outcome for a drawn kind, and a shared check turns a row into both the script and the
 * expectations. Two further tests cover the lamp draw and the correction of a miss target that
 * equals the left symbol.
 */
#include "game/lottery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "machine/rules.h"

namespace quindaro {
namespace {

// The tables' own names for what a row does; the rows below are this test's, typed out.
using rules::Notice;
using Target = rules::StopTarget;

struct Row {
  int c;  // the kind drawn over 20
  TimerId chain;
  Notice notice;
  Target target;
  int slot;  // the HitSlot or OutSlot written, or 0 for none
};

// Checked in full for every row, so a second chain started beside the right one fails too.
const std::vector<TimerId> kChains{TimerId::Hit1, TimerId::Hit2, TimerId::Hit3,
                                   TimerId::Hit4, TimerId::Out1, TimerId::Out2};

// The lottery on a reach on "環" (index 9), with Ind(4) and both slots holding stale values
// that only the rows that write them may change.
class LotteryTest : public testing::GameFixture {
 protected:
  static constexpr int kLeft = 9;
  // Neither stale value occurs as a slot in the rows, so an unwanted write shows up.
  static constexpr std::int16_t kStaleHitSlot = 99;
  static constexpr std::int16_t kStaleOutSlot = 98;

  void SetUp() override { reset(); }

  // One test runs many cases on the same machine, so timers, intervals and fields left by the
  // previous case must be put back first.
  void reset() {
    for (std::size_t i = 0; i < kTimerCount; ++i) m.stop(static_cast<TimerId>(i));
    m.timers.setInterval(TimerId::Pre1, 1);  // as the window is created
    standReach(kLeft);
    m.enable(TimerId::Timer2);
    // No row or choice below yields "7", so finding it afterwards means the lottery left Ind(4)
    // alone.
    m.form.setInd(kStopTarget, "7");
    m.HitSlot = kStaleHitSlot;
    m.OutSlot = kStaleOutSlot;
  }

  // Runs `lottery` with the row's draws, `choice` feeding the notice or target draw, and
  // checks what the row says it does.
  void check(TimerId lottery, const Row& row, int choice) {
    SCOPED_TRACE(::testing::Message()
                 << timerName(lottery) << " c = " << row.c << ", choice " << choice);
    reset();
    const bool hit = lottery == TimerId::Hit;
    if (hit) draws.expect(15, 0);  // no lamp
    draws.expect(20, row.c);
    bool eco = row.notice == Notice::Eco;
    // Only a draw of 1 gives the eco notice: choices 0, 1, 2 and 13 become 0, 1, 2 and 1.
    if (row.notice == Notice::EcoOneInThree) {
      draws.expect(3, choice % 3);
      eco = choice % 3 == 1;
    }
    std::string ind4 = "7";
    switch (row.target) {
      case Target::Winner:
        break;
      case Target::Drawn:  // drawn without correction: it may be the winning symbol itself
        // Choice 0 stands in for the left symbol, so 9 is drawn and must stay "9".
        draws.expect(14, choice == 0 ? kLeft : choice);
        ind4 = std::to_string(choice == 0 ? kLeft : choice);
        break;
      case Target::DrawnNotLeft:
        draws.expect(14, choice);
        // A draw equal to the left symbol moves down one: 9 becomes "8", while 13 stays "13".
        ind4 = std::to_string(choice == kLeft ? kLeft - 1 : choice);
        break;
      case Target::Neighbour:
        draws.expect(2, choice % 2);
        // Here Ind(4) holds an offset from the left symbol, not a symbol index.
        ind4 = choice % 2 == 0 ? "-1" : "1";
        break;
    }
    m.enable(lottery);
    Dispatch(m, lottery);
    EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " draws not made";

    EXPECT_FALSE(on(lottery));
    for (const TimerId chain : kChains) {
      EXPECT_EQ(on(chain), chain == row.chain) << timerName(chain);
    }
    EXPECT_EQ(on(TimerId::EcoT1), eco);
    EXPECT_EQ(on(TimerId::EcoT2), eco);
    EXPECT_EQ(on(TimerId::Gungo), row.notice == Notice::Group);
    EXPECT_EQ(m.form.Ind(kStopTarget), ind4);
    // Each lottery may write only its own slot field, and a row with slot 0 must leave both stale.
    EXPECT_EQ(m.HitSlot, hit && row.slot ? row.slot : kStaleHitSlot);
    EXPECT_EQ(m.OutSlot, !hit && row.slot ? row.slot : kStaleOutSlot);
    EXPECT_FALSE(on(TimerId::Pre1)) << "no lamp was drawn";
    EXPECT_TRUE(on(TimerId::Timer2)) << "the centre reel spins on";
  }
};

TEST_F(LotteryTest, HitChoosesPresentationNoticeTargetAndSlot) {
  // The kinds listed are the ends of each range with the same outcome, such as 9 and 16, so a
  // shifted boundary fails.
  const std::vector<Row> rows{
      {0, TimerId::Hit1, Notice::EcoOneInThree, Target::Winner, 0},
      {1, TimerId::Hit1, Notice::EcoOneInThree, Target::Winner, 0},
      {2, TimerId::Hit2, Notice::EcoOneInThree, Target::Drawn, 0},
      {3, TimerId::Hit3, Notice::Eco, Target::Winner, 16},
      {6, TimerId::Hit3, Notice::Eco, Target::Winner, 16},
      {7, TimerId::Hit4, Notice::Eco, Target::Neighbour, 16},
      {8, TimerId::Hit4, Notice::Eco, Target::Neighbour, 16},
      {9, TimerId::Hit3, Notice::Group, Target::Winner, 18},
      {16, TimerId::Hit3, Notice::Group, Target::Winner, 18},
      {17, TimerId::Hit4, Notice::Group, Target::Neighbour, 18},
      {19, TimerId::Hit4, Notice::Group, Target::Neighbour, 18},
  };
  for (const Row& row : rows) {
    for (const int choice : {0, 1, 2, 13}) check(TimerId::Hit, row, choice);
  }
}

TEST_F(LotteryTest, OutChoosesPresentationNoticeTargetAndSlot) {
  const std::vector<Row> rows{
      {0, TimerId::Out1, Notice::EcoOneInThree, Target::DrawnNotLeft, 0},
      {12, TimerId::Out1, Notice::EcoOneInThree, Target::DrawnNotLeft, 0},
      {13, TimerId::Out2, Notice::Eco, Target::Neighbour, 17},
      {17, TimerId::Out2, Notice::Eco, Target::Neighbour, 17},
      {18, TimerId::Out2, Notice::Group, Target::Neighbour, 19},
      {19, TimerId::Out2, Notice::Group, Target::Neighbour, 19},
  };
  for (const Row& row : rows) {
    // Unlike the hit test, this passes kLeft itself, to reach the correction of a miss target.
    for (const int choice : {0, 1, 2, kLeft, 13}) check(TimerId::Out, row, choice);
  }
}

TEST_F(LotteryTest, LampIsDrawnFirstAndLightsOnFourOutcomes) {
  for (int a = 0; a < 15; ++a) {
    reset();
    draws.expect(15, a).expect(20, 9);  // a group super reach: no further draw
    m.enable(TimerId::Hit);
    Dispatch(m, TimerId::Hit);
    int delay = 0;
    if (a == 1) delay = 100;
    if (a == 5) delay = 1000;
    if (a == 9) delay = 3000;
    if (a == 13) delay = 5000;
    EXPECT_EQ(on(TimerId::Pre1), delay != 0) << "a = " << a;
    // Without a lamp the interval keeps the 1 set in reset().
    EXPECT_EQ(m.timers.interval(TimerId::Pre1), delay != 0 ? delay : 1) << "a = " << a;
    EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black) << "it lights later, not now";
  }
}

TEST_F(LotteryTest, MissTargetIsNeverTheLeftSymbol) {
  struct Case {
    int left, drawn, target;
  };
  // A draw equal to the left symbol steps down by one, except at 0, which has nothing below it and
  // gives 1. Other draws stay as they are, including those next to the left symbol or at the far
  // end of the strip.
  const std::vector<Case> cases{{5, 5, 4}, {0, 0, 1},   {13, 13, 12}, {1, 1, 0}, {5, 3, 3},
                                {5, 6, 6}, {0, 13, 13}, {13, 0, 0},   {0, 1, 1}, {4, 5, 5}};
  for (const Case& c : cases) {
    reset();
    standReach(c.left);
    // Kind 0 picks the row with a drawn target, and the 0 of 3 means no eco notice; the symbol is
    // drawn last.
    draws.expect(20, 0).expect(3, 0).expect(14, c.drawn);
    m.enable(TimerId::Out);
    Dispatch(m, TimerId::Out);
    EXPECT_EQ(m.form.Ind(kStopTarget), std::to_string(c.target))
        << "left " << c.left << ", drawn " << c.drawn;
  }
}

}  // namespace
}  // namespace quindaro
