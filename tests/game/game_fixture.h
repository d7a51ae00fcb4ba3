#pragma once

#include <gtest/gtest.h>

#include <cstddef>

#include "board/board.h"
#include "game/game.h"
#include "game/tick_log.h"
#include "reels/reels.h"
#include "support/scripted_draws.h"

namespace quindaro::testing {

// A Game on scripted draws with a log of its ticks. Tests either put the machine in a state
// and run one handler, or script whole games and run the virtual clock. Every scripted draw
// must be used by the end of the test.
class GameFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " scripted draws left unused";
  }

  // The draws of one game's three stops without a reach (right must differ from left).
  void scriptNoReach(bool kakuhen, int left, int right, int centre) {
    draws.expect(14, left).expect(kakuhen ? 3 : 11, 0).expect(14, right).expect(14, centre);
  }
  // The draws of a game whose right reel takes the left symbol, and the hit-or-miss draw.
  void scriptReach(bool kakuhen, int left, bool hit) {
    draws.expect(14, left).expect(kakuhen ? 3 : 11, 1).expect(kakuhen ? 3 : 9, hit ? 0 : 1);
  }
  // The hit lottery for a normal reach with no lamp and no notice.
  void scriptNormalHitLottery() { draws.expect(15, 0).expect(20, 0).expect(3, 0); }

  // Runs the clock deadline by deadline until `id` has ticked `nth` times in all, so the
  // test stops right after that tick with nothing later delivered. Fails, rather than runs
  // on, if that has not happened within `span` of virtual time.
  void runToTick(TimerId id, std::size_t nth, Millis span = 600'000) {
    const Millis limit = m.timers.now() + span;
    std::size_t count = log.count(id);
    std::size_t seen = log.ticks().size();
    while (count < nth) {
      const Millis next = m.timers.nextDeadline();
      ASSERT_LE(next, limit) << "no tick of " << timerName(id) << " by " << limit << " ms";
      log.runUntil(next);
      for (; seen < log.ticks().size(); ++seen) count += log.ticks()[seen].id == id ? 1 : 0;
    }
  }

  // Left and right reels stopped on `left`, as at a reach.
  void standReach(int left) {
    StopAt(m, 0, left);
    StopAt(m, 2, left);
  }

  std::int64_t board(int slot) const { return BoardValue(m, slot); }
  const ShortText& caption(int r) const { return m.form.label(Waku(r)).caption; }
  Colour colour(int r) const { return m.form.label(Waku(r)).fore; }
  const ShortText& strip(int k) const { return m.form.label(Youso(k)).caption; }
  bool on(TimerId id) const { return m.timers.enabled(id); }

  ScriptedDraws draws;
  Game game{draws};
  Machine& m = game.machine();
  TickLog log{game};
};

}  // namespace quindaro::testing
