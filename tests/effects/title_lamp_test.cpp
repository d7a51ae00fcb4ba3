/*
 * Tests the title's colours: a chase that lights one of the letters Tai(0) to Tai(6) at a time, a
 * blink of all seven together, and the lamp, which blinks Tai(7) in step with the circle Runp(1)
 * while Runp(0) stays red. Some tests set the form by hand and dispatch single ticks; others
 * script the draws and run the virtual clock to check times to the millisecond. Chase, blink and
 * lamp share the Tai labels, so the tests also check that the blink and the chase leave Tai(7)
 * alone.
 */
#include "effects/title_lamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "game/game_fixture.h"

namespace quindaro {
namespace {

// Reads the title's state back from the label colours alone, so the tests see what the window
// shows and not only the stored step.
class TitleTest : public testing::GameFixture {
 protected:
  Colour letter(int i) const { return m.form.label(Tai(i)).fore; }
  // The one lit chase letter, or -1 when none or several are lit.
  int lit() const {
    int found = -1;
    for (int i = 0; i < 7; ++i) {
      if (letter(i) == colours::PaleCyan) {
        if (found >= 0) return -1;
        found = i;
      } else if (letter(i) != colours::Blue) {
        // A letter in any third colour also gives -1, so a result of 0 to 6 proves that the other
        // six letters are Blue.
        return -1;
      }
    }
    return found;
  }
  // All seven chase letters in one colour.
  bool allSeven(Colour c) const {
    for (int i = 0; i < 7; ++i) {
      if (letter(i) != c) return false;
    }
    return true;
  }
};

TEST_F(TitleTest, ChaseLightsOneLetterAfterAnotherAndWraps) {
  EXPECT_TRUE(allSeven(colours::Blue)) << "still before the first game";
  // Sixteen ticks go round twice and two letters further. The handler lights the letter of the
  // current step and then advances it, so after tick 6 letter 6 is lit and TaiStep is already 0.
  for (int tick = 0; tick < 16; ++tick) {
    Dispatch(m, TimerId::Ttai);
    EXPECT_EQ(lit(), tick % 7) << "tick " << tick;
    EXPECT_EQ(m.TaiStep, (tick + 1) % 7);
    EXPECT_EQ(letter(7), colours::LampGrey) << "Q belongs to the lamp";
  }
}

TEST_F(TitleTest, ChaseFromTheLargestStepGoesOnWithoutOverflow) {
  // The step is taken modulo 7 before it is advanced: INT32_MAX lights letter 1 and stores 2.
  // Adding one to the stored value first would overflow the signed integer.
  m.TaiStep = INT32_MAX;  // 7 * 306783378 + 1
  Dispatch(m, TimerId::Ttai);
  EXPECT_EQ(lit(), 1);
  EXPECT_EQ(m.TaiStep, 2);
  Dispatch(m, TimerId::Ttai);
  EXPECT_EQ(lit(), 2);
}

TEST_F(TitleTest, FirstBlinkDependsOnWhetherTheFirstLetterIsLit) {
  // -1: no chase yet, all Blue.
  for (const int litLetter : {-1, 0, 1, 4, 6}) {
    // The rounds share one machine, and the round before leaves all seven letters in its last
    // blink colour, so each round sets them afresh.
    for (int i = 0; i < 7; ++i) m.form.setFore(Tai(i), colours::Blue);
    if (litLetter >= 0) m.form.setFore(Tai(litLetter), colours::PaleCyan);
    m.form.setFore(Tai(7), colours::Yellow);
    // The blink gives all seven letters the colour that letter 0 does not have. With letter 4 lit,
    // letter 0 is Blue, so the first blink is PaleCyan and only a lit letter 0 makes it Blue.
    const Colour first = litLetter == 0 ? colours::Blue : colours::PaleCyan;
    const Colour second = litLetter == 0 ? colours::PaleCyan : colours::Blue;
    Dispatch(m, TimerId::Ttai2);
    EXPECT_TRUE(allSeven(first)) << "lit " << litLetter;
    Dispatch(m, TimerId::Ttai2);
    EXPECT_TRUE(allSeven(second)) << "lit " << litLetter;
    Dispatch(m, TimerId::Ttai2);
    EXPECT_TRUE(allSeven(first)) << "lit " << litLetter;
    EXPECT_EQ(letter(7), colours::Yellow) << "the blink leaves Q alone";
  }
}

// Two scripted games: a reach in the first stops the chase after four steps and blinks;
// the second game's chase goes on with the fifth letter, 700 ms after it starts.
TEST_F(TitleTest, ChaseGoesOnFromWhereTheLastReachStoppedIt) {
  game.clickStart();
  scriptReach(false, 3, false);
  draws.expect(20, 18).expect(2, 1);  // a group super miss: no more draws
  runToTick(TimerId::Timer5, 1);
  // The chase ticks at 2200, 2900, 3600 and 4300, lighting letters 0 to 3, which leaves TaiStep at
  // 4 for the next game.
  EXPECT_EQ(log.times(TimerId::Ttai), testing::Every(2200, 700, 4500));
  EXPECT_EQ(m.TaiStep, 4);
  EXPECT_FALSE(on(TimerId::Ttai));
  EXPECT_TRUE(on(TimerId::Ttai2));
  log.runUntil(4599);
  EXPECT_EQ(lit(), 3) << "the lit letter stays until the first blink";
  log.runUntil(4600);
  EXPECT_TRUE(allSeven(colours::PaleCyan));

  runToTick(TimerId::Timer8, 2);
  const Millis start = log.last(TimerId::Timer8);
  EXPECT_FALSE(on(TimerId::Ttai2));
  EXPECT_EQ(m.TaiStep, 4) << "the blink leaves the step alone";
  // The phase in which the blink stops depends on how many times it ticked, so it is read from
  // letter 0; the check then requires all seven letters to share it.
  const bool paleCyan = letter(0) == colours::PaleCyan;
  log.runUntil(start + 699);
  EXPECT_TRUE(allSeven(paleCyan ? colours::PaleCyan : colours::Blue))
      << "the blink's last phase stays until the first chase step";
  log.runUntil(start + 700);
  EXPECT_EQ(lit(), 4);
}

// The parameter pairs the lamp's draw over 15 with the delay in ms from the hit to the lamp's
// lighting.
class LampTest : public testing::GameFixture,
                 public ::testing::WithParamInterface<std::pair<int, Millis>> {};

// A group super reach hit on "環" (no draws besides the lamp's and the kind's) with the lamp
// drawn at the hit; the title blinks throughout, as it does from every reach on.
TEST_P(LampTest, LightsAfterItsDelayBlinksInStepAndGoesOutAtTheCelebrationsEnd) {
  const auto [a, delay] = GetParam();
  standReach(9);
  m.enable(TimerId::Timer2);
  m.enable(TimerId::Ttai2);
  // The hit lottery draws for the lamp first and for the kind of presentation second, so the
  // script must keep this order.
  draws.expect(15, a).expect(20, 9);
  m.enable(TimerId::Hit);
  std::vector<Millis> changes;  // when Q changed colour
  Colour q = colours::LampGrey;
  bool inStep = true;
  // The callback refers to locals of this test body, so the clock must not run on this log after
  // the body has returned. It compares Q after each tick with the colour last seen, which catches
  // a change made by any handler.
  log.afterTick = [&](TimerId id, Millis at) {
    const Colour now = m.form.label(Tai(7)).fore;
    if (now != q) changes.push_back(at);
    q = now;
    // The lamp's two parts are compared only after its own step, and one mismatch keeps inStep
    // false for the rest of the run.
    if (id == TimerId::Pre2) {
      inStep =
          inStep && (now == colours::Yellow) == (m.form.circle(Runp(1)).fill == colours::White);
    }
  };

  // Hit was enabled at time 0 and ticks at 1 ms, so the delay counts from 1: with a = 5 it is
  // 1000, and Runp(0) must turn red at 1001 and not at 1000.
  const Millis hit = 1;
  log.runUntil(hit + delay - 1);
  EXPECT_EQ(log.times(TimerId::Hit), std::vector<Millis>{hit});
  EXPECT_TRUE(on(TimerId::Pre1));
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
  log.runUntil(hit + delay);
  EXPECT_EQ(log.times(TimerId::Pre1), std::vector<Millis>{hit + delay});
  EXPECT_FALSE(on(TimerId::Pre1));
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Red);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::Black);
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  // Lighting turns only Runp(0) red. Q and Runp(1) wait for the first Pre2 tick 120 ms later, and
  // the second tick at 240 turns them back while Runp(0) stays red.
  log.runUntil(hit + delay + 119);
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  log.runUntil(hit + delay + 120);
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::Yellow);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::White);
  log.runUntil(hit + delay + 240);
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::Black);
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Red);

  runToTick(TimerId::Hitiv3, 1);
  const Millis end = log.last(TimerId::Hitiv3);
  EXPECT_LT(hit + delay, end) << "lit before the celebration ends";
  EXPECT_TRUE(inStep);
  const std::vector<Millis> blinks = log.times(TimerId::Pre2);
  EXPECT_EQ(log.times(TimerId::Pre2, 0, end), testing::Every(hit + delay + 120, 120, end));
  EXPECT_EQ(log.times(TimerId::Pre2, end + 1), std::vector<Millis>{});
  EXPECT_FALSE(on(TimerId::Pre2));
  EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
  EXPECT_EQ(m.form.circle(Runp(1)).fill, colours::Black);
  // Q changed only with the lamp's own steps and when it went out.
  for (const Millis t : changes) {
    // Ttai2 is running all this time, so a title blink that touched Q would leave a change at a
    // time that is neither a Pre2 tick nor the end.
    const bool ownStep = t == end || std::find(blinks.begin(), blinks.end(), t) != blinks.end();
    EXPECT_TRUE(ownStep) << "Q changed at " << t;
  }
  log.runUntil(end + 1500);
  EXPECT_EQ(log.times(TimerId::Timer8), std::vector<Millis>{end + 1500});
  EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
}

// One draw stands for each delay. The test names are built from the delay and must be unique, so a
// second row with the same delay would need another naming scheme.
INSTANTIATE_TEST_SUITE_P(
    EachDelay, LampTest,
    ::testing::Values(std::pair<int, Millis>{1, 100}, std::pair<int, Millis>{5, 1000},
                      std::pair<int, Millis>{9, 3000}, std::pair<int, Millis>{13, 5000}),
    [](const auto& info) { return "After" + std::to_string(info.param.second) + "ms"; });

TEST_F(TitleTest, LampNeverLightsOnAMiss) {
  // Every kind of miss, played to the next game.
  for (const int c : {0, 13, 18}) {
    // The rounds share one machine, and the one before ended with a new game starting. Its timers
    // must be stopped, or that game would go on and take draws scripted for this round.
    for (std::size_t i = 0; i < kTimerCount; ++i) m.stop(static_cast<TimerId>(i));
    standReach(9);
    m.enable(TimerId::Timer2);
    draws.expect(20, c);
    if (c == 0) draws.expect(3, 0).expect(14, 2);  // no notice, target "３"
    if (c == 13) {
      draws.expect(2, 0);
      // The notice draws a place every 130 ms and ends at 2000 ms, so fifteen draws fit, the last
      // at 1950.
      for (int k = 0; k < 15; ++k) draws.expect(5, k % 5);  // the Eco notice's places
    }
    if (c == 18) draws.expect(2, 1);
    m.enable(TimerId::Out);
    // The log keeps its counts from round to round, so the next game is the tick after those
    // already counted.
    const std::size_t games = log.count(TimerId::Timer8);
    runToTick(TimerId::Timer8, games + 1);
    // This count also covers the earlier rounds, so it must still be zero after the last one.
    EXPECT_EQ(log.count(TimerId::Pre1), 0u) << "c = " << c;
    EXPECT_EQ(m.form.circle(Runp(0)).fill, colours::Black);
    EXPECT_EQ(m.form.label(Tai(7)).fore, colours::LampGrey);
  }
}

}  // namespace
}  // namespace quindaro
