// What the narrator says of play, phrase by phrase, and how fast it lets them out.

#include "narration/narrator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "support/scripted_draws.h"
#include "timers/roster.h"

namespace quindaro {
namespace {

using testing::ScriptedDraws;

// Plays a game and lets the narrator watch every tick, as a host does.
class Watched final : public TickSink {
 public:
  explicit Watched(Drawer& draws) : game(draws) {}

  void onTick(TimerId id) override {
    Machine& m = game.machine();
    Dispatch(m, id);
    const std::size_t before = narrator.pending() + narrator.dropped();
    narrator.afterTick(m, id);
    if (narrator.pending() + narrator.dropped() != before) ++saidOn[id];
  }

  // Every phrase said so far, at the pace the narrator allows.
  std::vector<std::string> drain() {
    std::vector<std::string> out;
    while (narrator.pending() > 0) out.push_back(narrator.take(narrator.nextDue())->text);
    return out;
  }

  // Runs deadline by deadline until `count` phrases have been said (or a virtual hour passed).
  std::vector<std::string> playUntilSaid(std::size_t count) {
    Machine& m = game.machine();
    std::vector<std::string> said;
    const Millis limit = m.timers.now() + 3'600'000;
    while (said.size() < count && m.timers.nextDeadline() <= limit) {
      m.timers.runUntil(m.timers.nextDeadline(), *this);
      for (std::string& s : drain()) said.push_back(std::move(s));
    }
    return said;
  }

  Game game;
  Narrator narrator;
  std::map<TimerId, int> saidOn;
};

struct Story {
  const char* name;
  bool kakuhen;  // mode on from the start
  std::function<void(ScriptedDraws&)> script;
  std::vector<std::string> said;
};

// GoogleTest names a failing parameter by printing it; without this it dumps the struct's
// bytes, padding and all, which valgrind rightly reports as reads of uninitialised memory.
void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

// Strip indexes: 2 "３", 4 "５", 5 "６", 6 "７", 9 "環", 10 "境".
const std::vector<Story> kStories{
    {"NoReach",
     false,
     [](ScriptedDraws& d) { d.expect(14, 9).expect(11, 0).expect(14, 5).expect(14, 4); },
     {"環 ５ ６"}},
    {"NormalReachMiss",
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 6).expect(11, 1).expect(9, 1);  // reach on ７, a miss
       d.expect(20, 0).expect(3, 0).expect(14, 2);  // normal, no notice, target ３
     },
     {"リーチ ７", "ノーマルリーチ", "７ ３ ７、リーチはずれ"}},
    {"GroupSuperHitOnAKakuhenSymbolWithTheLamp",
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 9).expect(11, 1).expect(9, 0);  // reach on 環, a hit
       d.expect(15, 1).expect(20, 9);               // lamp after 100 ms, group super
     },
     {"リーチ 環、環境群予告", "プレミアランプ点灯", "群スーパーリーチ", "環 環 環、確変大当たり",
      "確変突入"}},
    {"NormalJackpot",
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);  // normal reach, no lamp, no notice
       d.expect(5, 0);                              // Resolve: a normal jackpot
     },
     {"リーチ ３", "ノーマルリーチ", "３ ３ ３、大当たり", "通常大当たり"}},
    {"NormalJackpotEndsKakuhenMode",
     true,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(3, 1).expect(3, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);
       d.expect(5, 0);
     },
     {"リーチ ３", "ノーマルリーチ", "３ ３ ３、大当たり、確変終了"}},
    {"ReLotteryPromotes",
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);
       d.expect(5, 2).expect(5, 1);  // re-lottery, promoted to 環
     },
     {"リーチ ３", "ノーマルリーチ", "３ ３ ３、大当たり", "再抽選", "確変昇格 環", "確変突入"}},
    {"RestartReach",
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 10).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 2).expect(3, 0).expect(14, 0);  // restart, target １
     },
     {"リーチ 境", "ノーマルリーチ", "再始動", "境 境 境、確変大当たり", "確変突入"}},
};

class NarratorStory : public ::testing::TestWithParam<Story> {};

TEST_P(NarratorStory, SaysWhatTheMachineShowsInOrder) {
  const Story& story = GetParam();
  ScriptedDraws draws;
  story.script(draws);
  Watched w(draws);
  if (story.kakuhen) w.game.machine().enable(TimerId::Tkaku);
  w.game.clickStart();
  EXPECT_EQ(w.playUntilSaid(story.said.size()), story.said);
  EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " scripted draws left unused";
}

INSTANTIATE_TEST_SUITE_P(Stories, NarratorStory, ::testing::ValuesIn(kStories),
                         [](const auto& info) { return std::string(info.param.name); });

// Two virtual hours of seeded play, spoken through a host that asks every 20 ms: one result
// a game, one jackpot phrase a jackpot, a promotion for each re-lottery; never a word on a
// spin or light step; and never two phrases closer than the pace allows, nor a queue that
// grows.
TEST(Narrator, LongPlayIsToldInFullAndAtAPace) {
  SeededDrawer draws(20261222);
  Watched w(draws);
  Machine& m = w.game.machine();
  w.game.clickStart();
  std::map<std::string, int> kinds;
  Millis previous = -Narrator::kMinGap;
  Millis longestWait = 0;
  int results = 0;
  for (Millis t = 20; t <= 2 * 3'600'000; t += 20) {
    m.timers.runUntil(t, w);
    if (auto u = w.narrator.take(t)) {
      ASSERT_GE(t - previous, Narrator::kMinGap);
      previous = t;
      longestWait = std::max(longestWait, t - u->at);
      const std::string& s = u->text;
      const bool jackpot = s.ends_with("大当たり") || s.ends_with("、確変終了");
      if (jackpot && s != "通常大当たり") ++kinds["jackpot"];
      if (s.starts_with("確変昇格")) ++kinds["promotion"];
      if (s.starts_with("リーチ ")) ++kinds["reach"];
      if (s.ends_with("リーチはずれ")) ++kinds["miss"];
      // A result names the three reels: three symbols and two spaces, before any comma.
      if (s.find(' ') != std::string::npos && !s.starts_with("リーチ ") &&
          !s.starts_with("確変昇格")) {
        ++results;
      }
    }
  }
  EXPECT_EQ(w.narrator.dropped(), 0u);
  EXPECT_LT(longestWait, 3 * Narrator::kMinGap);
  // The last game may still be under way.
  const std::int64_t games = BoardValue(m, slot::kGames);
  EXPECT_GE(results, games - 1);
  EXPECT_LE(results, games);
  const std::int64_t jackpots =
      BoardValue(m, slot::kKakuhenJackpots) + BoardValue(m, slot::kNormalJackpots);
  EXPECT_GE(kinds["jackpot"], jackpots - 1);
  EXPECT_LE(kinds["jackpot"], jackpots);
  EXPECT_GE(kinds["promotion"], BoardValue(m, slot::kRelottery) - 1);
  EXPECT_LE(kinds["promotion"], BoardValue(m, slot::kRelottery));
  const std::int64_t reaches = BoardValue(m, slot::kNormalHit) + BoardValue(m, slot::kNormalMiss) +
                               BoardValue(m, slot::kSuperHit) + BoardValue(m, slot::kSuperMiss) +
                               BoardValue(m, slot::kGroupHit) + BoardValue(m, slot::kGroupMiss);
  EXPECT_GE(kinds["reach"], reaches);
  EXPECT_LE(kinds["reach"], reaches + 1);
  EXPECT_GT(jackpots,
            10);  // the seed plays every kind of phrase, so the counts above mean something
  for (TimerId quiet :
       {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3, TimerId::Timer8, TimerId::Timer4,
        TimerId::Timer5, TimerId::Sp, TimerId::EcoT1, TimerId::Gungo, TimerId::Ttai, TimerId::Ttai2,
        TimerId::Tkaku, TimerId::Pre2, TimerId::Hitiv2, TimerId::Hitiv3}) {
    EXPECT_EQ(w.saidOn[quiet], 0) << timerName(quiet);
  }
}

// The pace rule alone: a phrase is due at its event, the next no sooner than kMinGap after the
// last one taken (however late it was taken), and a full queue gives way to the newest.
TEST(Narrator, PaceAndBacklog) {
  ScriptedDraws draws;
  Machine m(draws);
  Narrator n;
  EXPECT_EQ(n.nextDue(), Scheduler::kNever);
  EXPECT_FALSE(n.take(0).has_value());
  m.form.setCaption(Waku(0), "１");
  for (int i = 0; i < static_cast<int>(Narrator::kMaxBacklog) + 2; ++i) {
    m.form.setCaption(Waku(1), std::to_string(i));
    n.afterTick(m, TimerId::Timer6);
  }
  EXPECT_EQ(n.pending(), Narrator::kMaxBacklog);
  EXPECT_EQ(n.dropped(), 2u);
  EXPECT_EQ(n.nextDue(), 0);
  // Taken late, at 5000: the next waits a whole gap from then.
  ASSERT_TRUE(n.take(5000).has_value());
  EXPECT_EQ(n.last().substr(n.last().find(' ') + 1, 1), "2");  // the oldest kept
  EXPECT_FALSE(n.take(5000).has_value());
  EXPECT_EQ(n.nextDue(), 5000 + Narrator::kMinGap);
  EXPECT_FALSE(n.take(5000 + Narrator::kMinGap - 1).has_value());
  EXPECT_TRUE(n.take(5000 + Narrator::kMinGap).has_value());
}

// The program's `--seed 24` plays session 0 of seed 24: what it says of its first three games,
// as the real screen reader in the end-to-end test hears it.
TEST(Narrator, SeedTwentyFourOpensWithASuperReachJackpot) {
  SeededDrawer draws(sessionSeed(24, 0));
  Watched w(draws);
  w.game.clickStart();
  Machine& m = w.game.machine();
  std::vector<std::string> said;
  while (BoardValue(m, slot::kGames) < 4) {
    m.timers.runUntil(m.timers.nextDeadline(), w);
    for (std::string& s : w.drain()) said.push_back(std::move(s));
  }
  const std::vector<std::string> expected{
      "リーチ ６、Eco予告", "スーパーリーチ", "６ ６ ６、大当たり",     "再抽選", "確変昇格 大",
      "確変突入",                                                        // game 1
      "２ 大 境",                                                        // game 2, in kakuhen mode
      "リーチ ７",          "ノーマルリーチ", "７ ６ ７、リーチはずれ",  // game 3
  };
  EXPECT_EQ(said, expected);
}

}  // namespace
}  // namespace quindaro
