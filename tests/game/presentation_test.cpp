// The reach presentations on the centre reel, from the lottery to their end, to the ms.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/normal_reach.h"
#include "game/super_reach.h"

namespace quindaro {
namespace {

using testing::Every;

enum class Waits { Winner, Target, Neighbour };

struct Chain {
  const char* name;
  TimerId first, pause, poller;
  Waits waits;
  bool flash;
  TimerId restart, show;  // the restart and winning stages, or Timer8 for none
  bool hit;
  int slot;  // where the outcome counts
};

const std::vector<Chain> kChains{
    {"Hit1", TimerId::Hit1, TimerId::Hit11, TimerId::Hit12, Waits::Winner, false, TimerId::Timer8,
     TimerId::Timer8, true, 14},
    {"Hit2", TimerId::Hit2, TimerId::Hit20, TimerId::Hit21, Waits::Target, false, TimerId::Hit22,
     TimerId::Hit23, true, 14},
    {"Out1", TimerId::Out1, TimerId::Out11, TimerId::Out12, Waits::Target, false, TimerId::Timer8,
     TimerId::Timer8, false, 15},
    {"Hit3", TimerId::Hit3, TimerId::Hit32, TimerId::Hit33, Waits::Winner, true, TimerId::Timer8,
     TimerId::Timer8, true, 18},
    {"Hit4", TimerId::Hit4, TimerId::Hit42, TimerId::Hit43, Waits::Neighbour, true, TimerId::Hit44,
     TimerId::Hit45, true, 16},
    {"Out2", TimerId::Out2, TimerId::Out22, TimerId::Out23, Waits::Neighbour, true, TimerId::Timer8,
     TimerId::Timer8, false, 19},
};

struct ChainCase {
  const Chain* chain;
  int steps;  // the slow step that first shows what the poller waits for: 6 (at once) to 19

  // Named, so that the test framework does not print the padding bytes of the struct.
  friend void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << c.chain->name << " after " << c.steps << " slow steps";
  }
};

// A reach on "環" (index 9, a kakuhen symbol, so Resolve draws nothing) decided at time 0:
// the chain's first stage is enabled with the centre reel spinning fast from a position
// chosen so that slow step `steps` is the first the poller sees showing its symbol.
class PresentationTimeline : public testing::GameFixture,
                             public ::testing::WithParamInterface<ChainCase> {
 protected:
  static constexpr int kLeft = 9;
  static constexpr int kTarget = 4;      // Hit2's and Out1's drawn target
  static constexpr int kFastSteps = 66;  // 30 ms steps before the slow-down at 2000 ms

  int awaited(const Chain& c) const {
    switch (c.waits) {
      case Waits::Winner:
        return kLeft;
      case Waits::Target:
        return kTarget;
      case Waits::Neighbour:
        break;
    }
    return kLeft + 1;  // Ind(4) = "1"
  }

  void start(const Chain& c, int steps) {
    standReach(kLeft);
    const int shown = awaited(c);
    // Slow step j shows the position the reel had at 2000 ms, plus j - 1.
    m.Pos1 = ((shown - kFastSteps - (steps - 1)) % kStripLength + 2 * kStripLength) % kStripLength;
    m.enable(TimerId::Timer2);
    if (c.waits == Waits::Target) m.form.setInd(kStopTarget, std::to_string(kTarget));
    if (c.waits == Waits::Neighbour) m.form.setInd(kStopTarget, "1");
    m.HitSlot = c.hit ? static_cast<std::int16_t>(c.slot) : 0;
    m.OutSlot = c.hit ? 0 : static_cast<std::int16_t>(c.slot);
    m.enable(c.first);
  }
};

TEST_P(PresentationTimeline, SlowsPausesPollsAndStops) {
  const Chain& c = *GetParam().chain;
  const int steps = GetParam().steps;
  const Millis stop = 2000 + 500 * steps + 1;  // the poller, 1 ms after the step it sees
  start(c, steps);
  std::vector<int> slowShown;
  log.afterTick = [&](TimerId id, Millis at) {
    if (id == TimerId::Timer2 && at >= 2000 && at < stop) {
      slowShown.push_back(IndNumber(m, 1));
    }
  };

  log.runUntil(1999);
  EXPECT_EQ(m.timers.interval(TimerId::Timer2), 30);
  EXPECT_FALSE(on(TimerId::Sp));
  log.runUntil(2000);
  EXPECT_EQ(log.times(c.first), std::vector<Millis>{2000});
  EXPECT_EQ(log.times(TimerId::Timer2, 0, 2000), Every(30, 30, 2000));
  EXPECT_EQ(m.timers.interval(TimerId::Timer2), 500);
  EXPECT_EQ(on(TimerId::Sp), c.flash);

  log.runUntil(stop - 1);
  EXPECT_EQ(log.times(c.pause), std::vector<Millis>{5000});
  EXPECT_EQ(log.first(c.poller), steps == 6 ? -1 : 5001);
  EXPECT_TRUE(on(TimerId::Timer2)) << "still turning one step before the stop";
  if (c.flash) {
    EXPECT_EQ(log.times(TimerId::Sp), Every(2070, 70, stop));
  }

  log.runUntil(stop);
  EXPECT_EQ(log.last(c.poller), stop);
  EXPECT_FALSE(on(c.poller));
  EXPECT_FALSE(on(TimerId::Timer2));
  EXPECT_EQ(m.timers.interval(TimerId::Timer2), 30);
  EXPECT_EQ(log.times(TimerId::Timer2, 2000), Every(2500, 500, stop));
  // Every slow step moved on by one symbol, and the last one shows the awaited symbol.
  ASSERT_EQ(slowShown.size(), static_cast<std::size_t>(steps));
  for (std::size_t i = 1; i < slowShown.size(); ++i) {
    EXPECT_EQ(slowShown[i], (slowShown[i - 1] + 1) % kStripLength);
  }
  const int shown = awaited(c);
  EXPECT_EQ(slowShown.back(), shown);
  EXPECT_FALSE(on(TimerId::Sp));
  for (int r = 0; r < 3; ++r) {
    EXPECT_TRUE(colour(r) == colours::Green || colour(r) == colours::Magenta) << "reel " << r;
  }
  EXPECT_EQ(colour(1), m.form.label(Youso(shown)).fore);

  if (!c.hit) {
    // A miss: the centre reel stays beside or away from the winner, counted, next game.
    EXPECT_EQ(caption(1), strip(shown));
    EXPECT_EQ(m.Pos1, (shown + 1) % kStripLength) << "keeps its spinning value";
    EXPECT_EQ(board(c.slot), 1);
    EXPECT_TRUE(on(TimerId::Timer8));
    log.runUntil(stop + 1500);
    EXPECT_EQ(log.times(TimerId::Timer8), std::vector<Millis>{stop + 1500});
    EXPECT_EQ(board(slot::kKakuhenJackpots) + board(slot::kNormalJackpots), 0);
    return;
  }

  Millis resolve = stop;
  if (c.restart != TimerId::Timer8) {
    // Standstill beside (or on) the target for 1 s, then 1 s of fast spinning.
    EXPECT_EQ(caption(1), strip(shown));
    EXPECT_TRUE(on(c.restart));
    EXPECT_EQ(board(c.slot), 0);
    log.runUntil(stop + 999);
    EXPECT_FALSE(on(TimerId::Timer2));
    log.runUntil(stop + 1000);
    EXPECT_TRUE(on(TimerId::Timer2));
    EXPECT_EQ(m.timers.interval(TimerId::Timer2), 30);
    EXPECT_TRUE(on(c.show));
    log.runUntil(stop + 1999);
    EXPECT_EQ(board(c.slot), 0);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(colour(r), m.form.label(Youso(IndNumber(m, r))).fore);
    resolve = stop + 2000;
    log.runUntil(resolve);
    EXPECT_EQ(log.times(c.show), std::vector<Millis>{resolve});
    EXPECT_EQ(log.times(TimerId::Timer2, stop), Every(stop + 1030, 30, resolve));
    EXPECT_FALSE(on(TimerId::Timer2));
  }
  // The winner, in full colour, with the left reel's field and position; then Resolve.
  EXPECT_EQ(caption(1), strip(kLeft));
  EXPECT_EQ(colour(1), colours::Magenta);
  EXPECT_EQ(m.form.Ind(1), "9");
  EXPECT_EQ(m.Pos1, m.Pos0);
  EXPECT_EQ(board(c.slot), 1);
  EXPECT_EQ(board(slot::kKakuhenJackpots), 1);
  for (const int other : {14, 16, 18}) {
    if (other != c.slot) {
      EXPECT_EQ(board(other), 0) << "slot " << other;
    }
  }
  EXPECT_TRUE(on(TimerId::Hitiv1));
  log.runUntil(resolve + 1500);
  EXPECT_EQ(log.times(TimerId::Hitiv1), std::vector<Millis>{resolve + 1500});
}

std::vector<ChainCase> AllChainCases() {
  std::vector<ChainCase> cases;
  for (const Chain& c : kChains) {
    for (const int steps : {6, 7, 12, 19}) cases.push_back({&c, steps});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllChains, PresentationTimeline, ::testing::ValuesIn(AllChainCases()),
                         [](const auto& info) {
                           return std::string(info.param.chain->name) + "_" +
                                  std::to_string(info.param.steps) + "Steps";
                         });

using NeighbourTest = testing::GameFixture;

TEST_F(NeighbourTest, TargetIsBesideTheLeftSymbolAlsoAtTheEndsOfTheStrip) {
  struct Case {
    int left;
    const char* offset;
    int target;
  };
  const std::vector<Case> cases{{0, "-1", 1}, {0, "1", 1}, {13, "1", 0}, {13, "-1", 12},
                                {5, "-1", 4}, {5, "1", 6}, {1, "-1", 0}, {12, "1", 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "left " << c.left << ", offset " << c.offset);
    m.form.setInd(kStopTarget, c.offset);
    standReach(c.left);
    EXPECT_EQ(NeighbourTarget(m), c.target);
    // Both neighbour pollers stop exactly on that symbol, and on no other.
    for (const TimerId poller : {TimerId::Hit43, TimerId::Out23}) {
      for (int shown = 0; shown < kStripLength; ++shown) {
        for (std::size_t i = 0; i < kTimerCount; ++i) m.stop(static_cast<TimerId>(i));
        m.enable(TimerId::Timer2);
        m.enable(poller);
        ShowSymbol(m, 1, shown);
        Dispatch(m, poller);
        EXPECT_EQ(on(poller), shown != c.target) << timerName(poller) << " showing " << shown;
        EXPECT_EQ(on(TimerId::Timer2), shown != c.target);
      }
    }
  }
  EXPECT_EQ(board(slot::kSuperMiss) + board(slot::kGroupMiss), 0) << "OutSlot was 0";
}

// A restart reach whose drawn target is the winning symbol: the reel stops on the winner
// itself, is not restarted, and Hit23 still ends the presentation in Resolve a second later.
// A whole scripted game, with a lamp lit 100 ms after the hit.
using RestartOnWinnerTest = testing::GameFixture;

TEST_F(RestartOnWinnerTest, StopsOnTheWinnerAndStillResolvesWithoutRestarting) {
  const int left = 8;  // "９", a normal symbol
  game.clickStart();
  scriptReach(false, left, true);
  draws.expect(15, 1).expect(20, 2).expect(3, 0).expect(14, left);  // target = winner
  draws.expect(5, 1);                                               // a normal jackpot
  runToTick(TimerId::Hit, 1);
  const Millis hit = log.first(TimerId::Hit);
  ASSERT_EQ(hit, 4502) << "game at 1500, stops at 3500 and 4500, decision and lottery 1 ms apart";

  // From 1500 the centre reel took 166 fast steps by 6502, so slow steps show 12, 13, 0 ...;
  // "９" (index 8) comes with the eleventh.
  const Millis stop = hit + 2000 + 500 * 11 + 1;
  runToTick(TimerId::Hit21, 1);
  log.runUntil(stop);
  EXPECT_EQ(log.last(TimerId::Hit21), stop);
  EXPECT_FALSE(on(TimerId::Hit21));
  EXPECT_FALSE(on(TimerId::Timer2));
  EXPECT_EQ(caption(1), "９");
  EXPECT_EQ(m.form.Ind(1), "8");
  EXPECT_EQ(m.Pos1, 9) << "the spinning value, one past the shown symbol";
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Red) << "lit 100 ms after the hit";
  EXPECT_EQ(log.first(TimerId::Pre1), hit + 100);

  log.runUntil(stop + 1000);
  EXPECT_EQ(log.times(TimerId::Hit22), std::vector<Millis>{stop + 1000});
  EXPECT_FALSE(on(TimerId::Timer2)) << "nothing to restart";
  EXPECT_TRUE(on(TimerId::Hit23));
  log.runUntil(stop + 1999);
  EXPECT_EQ(log.times(TimerId::Timer2, stop), std::vector<Millis>{});
  EXPECT_EQ(m.Pos1, 9);
  EXPECT_EQ(board(slot::kNormalHit), 0);

  const Millis resolve = stop + 2000;
  log.runUntil(resolve);
  EXPECT_EQ(log.times(TimerId::Hit23), std::vector<Millis>{resolve});
  EXPECT_FALSE(on(TimerId::Hit23));
  EXPECT_EQ(caption(1), "９");
  EXPECT_EQ(colour(1), colours::Green);
  EXPECT_EQ(m.form.Ind(1), "8");
  EXPECT_EQ(m.Pos1, 8);
  EXPECT_EQ(board(slot::kNormalHit), 1);
  EXPECT_EQ(board(slot::kNormalJackpots), 1);
  EXPECT_EQ(log.times(TimerId::Timer2, stop), std::vector<Millis>{});

  log.runUntil(resolve + 7099);
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Red) << "lit until the celebration's end";
  EXPECT_FALSE(log.times(TimerId::Pre2).empty());
  log.runUntil(resolve + 7100);
  EXPECT_EQ(log.times(TimerId::Hitiv3), std::vector<Millis>{resolve + 7100});
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::Black);
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  EXPECT_FALSE(on(TimerId::Pre2));
  EXPECT_TRUE(on(TimerId::Timer8));
  log.runUntil(resolve + 8600);
  EXPECT_EQ(log.times(TimerId::Timer8), (std::vector<Millis>{1500, resolve + 8600}));
  EXPECT_EQ(board(slot::kGames), 2);
  EXPECT_EQ(board(slot::kEcoPoints), -11 + 350 - 11);
}

}  // namespace
}  // namespace quindaro
