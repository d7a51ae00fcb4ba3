#include "board/board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

class BoardTest : public ::testing::Test {
 protected:
  const ShortText& shown(int s) const { return m.form.label(Date1(s)).caption; }

  testing::ScriptedDraws draws;
  Machine m{draws};
};

TEST_F(BoardTest, BumpReadsTheShownFigureAddsAndWritesItBack) {
  struct Case {
    const char* before;
    std::int64_t d;
    const char* after;
  };
  const std::vector<Case> cases{
      {"0", 1, "1"},
      {"0", -11, "-11"},
      {"-11", 350, "339"},
      {"339", -350, "-11"},
      {"12", -12, "0"},
      {"+7", 1, "8"},                      // an explicit plus sign
      {"12abc", 1, "13"},                  // the leading number only
      {"-5x3", 0, "-5"},                   // a text is rewritten in its shortest form
      {"007", 0, "7"},                     // no leading zeros
      {"abc", 5, "5"},                     // no leading number reads as 0
      {"", -11, "-11"},                    // nor does an empty caption
      {"-", 2, "2"},                       // a lone sign is no number
      {"4294967295", 1, "4294967296"},     // beyond 32 bits
      {"-4294967296", -1, "-4294967297"},  // and below
      {"9223372036854775806", 1, "9223372036854775807"},
      {"9223372036854775807", 1, "9223372036854775807"},  // held at the 64-bit limit
      {"-9223372036854775808", -11, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    m.form.setCaption(Date1(slot::kEcoPoints), c.before);
    Bump(m, slot::kEcoPoints, c.d);
    EXPECT_EQ(shown(slot::kEcoPoints), c.after) << "\"" << c.before << "\" + " << c.d;
  }
}

TEST_F(BoardTest, BumpChangesOnlyItsOwnSlot) {
  for (const int s : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23}) {
    Bump(m, s, s);
    for (const int other : {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 23}) {
      EXPECT_EQ(BoardValue(m, other), other <= s ? other : 0) << "after bumping " << s;
    }
  }
  // The caption labels beside the values keep their texts.
  EXPECT_EQ(shown(0), "総回転数");
  EXPECT_EQ(shown(20), "エコポイント");
}

TEST_F(BoardTest, ResetOfTheCurrentRunShowsZero) {
  m.form.setCaption(Date1(slot::kCurrentRun), "57");
  ResetCurrentRun(m);
  EXPECT_EQ(shown(slot::kCurrentRun), "0");
  Bump(m, slot::kCurrentRun, 1);
  EXPECT_EQ(shown(slot::kCurrentRun), "1");
}

// The board through four scripted games: a kakuhen jackpot in the first, a free game in
// kakuhen mode, a normal jackpot that ends the mode, and a game that costs again.
class BoardPlayTest : public testing::GameFixture {
 protected:
  struct Figures {
    ShortText games, run, eco;
  };
  Figures figures() const {
    return {m.form.label(Date1(slot::kGames)).caption,
            m.form.label(Date1(slot::kCurrentRun)).caption,
            m.form.label(Date1(slot::kEcoPoints)).caption};
  }
  void expectFigures(const char* games, const char* run, const char* eco) {
    const Figures f = figures();
    EXPECT_EQ(f.games, games);
    EXPECT_EQ(f.run, run);
    EXPECT_EQ(f.eco, eco);
  }
};

TEST_F(BoardPlayTest, CountsGamesRunsCostsAndPayouts) {
  game.clickStart();
  // Game 1: a reach on "７" that hits: a kakuhen jackpot, so Resolve draws nothing.
  scriptReach(false, 6, true);
  scriptNormalHitLottery();
  runToTick(TimerId::Timer8, 1);
  expectFigures("1", "1", "-11");

  runToTick(TimerId::Hitiv3, 1);
  expectFigures("1", "0", "339");  // paid at the celebration's end, before the next game
  EXPECT_EQ(board(slot::kKakuhenJackpots), 1);
  EXPECT_EQ(board(slot::kNormalHit), 1);

  // Game 2, in kakuhen mode: free.
  runToTick(TimerId::Timer8, 2);
  ASSERT_TRUE(m.kakuhen());
  expectFigures("2", "1", "339");
  scriptNoReach(true, 0, 4, 9);

  // Game 3, still free: a reach on "３" that hits; Resolve's draw makes it a normal jackpot.
  runToTick(TimerId::Timer8, 3);
  expectFigures("3", "2", "339");
  scriptReach(true, 2, true);
  scriptNormalHitLottery();
  draws.expect(5, 0);
  runToTick(TimerId::Hitiv3, 2);
  EXPECT_FALSE(m.kakuhen());
  expectFigures("3", "0", "689");
  EXPECT_EQ(board(slot::kNormalJackpots), 1);
  EXPECT_EQ(board(slot::kNormalHit), 2);

  // Game 4: kakuhen mode has ended, so it costs 11 again.
  runToTick(TimerId::Timer8, 4);
  expectFigures("4", "1", "678");
}

}  // namespace
}  // namespace quindaro
