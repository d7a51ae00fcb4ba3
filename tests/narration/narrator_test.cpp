// What the narrator says of play, phrase by phrase, and how fast it lets them out.

#include "narration/narrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "narration/phrases.h"
#include "support/scripted_draws.h"
#include "timers/roster.h"

namespace quindaro {
namespace {

using testing::ScriptedDraws;

// Plays a game and lets the narrator watch every tick, as a host does.
class Watched final : public TickSink {
 public:
  explicit Watched(Drawer& draws, Language language = Language::Japanese)
      : game(draws), narrator(language) {}

  void onTick(TimerId id) override {
    Machine& m = game.machine();
    Dispatch(m, id);
    const std::size_t before = narrator.pending() + narrator.leftOut();
    narrator.afterTick(m, id);
    if (narrator.pending() + narrator.leftOut() != before) ++saidOn[id];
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
  Language language;
  bool kakuhen;  // mode on from the start
  std::function<void(ScriptedDraws&)> script;
  std::vector<std::string> said;
};

// GoogleTest names a failing parameter by printing it; without this it dumps the struct's
// bytes, padding and all, which valgrind rightly reports as reads of uninitialised memory.
void PrintTo(const Story& story, std::ostream* out) { *out << story.name; }

// Strip indexes: 2 "３", 4 "５", 5 "６", 6 "７", 9 "環", 10 "境".
const auto kNoReach = [](ScriptedDraws& d) {
  d.expect(14, 9).expect(11, 0).expect(14, 5).expect(14, 4);
};
const auto kGroupSuperHitOnKanWithTheLamp = [](ScriptedDraws& d) {
  d.expect(14, 9).expect(11, 1).expect(9, 0);  // reach on 環, a hit
  d.expect(15, 1).expect(20, 9);               // lamp after 100 ms, group super
};
const std::vector<Story> kStories{
    {"NoReach", Language::Japanese, false, kNoReach, {"かん 5 6"}},
    {"NoReachInEnglish", Language::English, false, kNoReach, {"kan 5 6"}},
    {"NormalReachMiss",
     Language::Japanese,
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 6).expect(11, 1).expect(9, 1);  // reach on ７, a miss
       d.expect(20, 0).expect(3, 0).expect(14, 2);  // normal, no notice, target ３
     },
     {"リーチ 7", "ノーマルリーチ", "7 3 7 はずれ"}},
    {"GroupSuperHitOnAKakuhenSymbolWithTheLamp",
     Language::Japanese,
     false,
     kGroupSuperHitOnKanWithTheLamp,
     {"リーチ かん ぐんよこく", "プレミアランプ", "ぐんスーパーリーチ",
      "かん かん かん かくへんおおあたり", "かくへんとつにゅう"}},
    {"GroupSuperHitOnAKakuhenSymbolWithTheLampInEnglish",
     Language::English,
     false,
     kGroupSuperHitOnKanWithTheLamp,
     {"Reach on kan, group notice", "premium lamp", "group super reach",
      "kan kan kan, kakuhen jackpot", "kakuhen begins"}},
    {"NormalJackpot",
     Language::Japanese,
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);  // normal reach, no lamp, no notice
       d.expect(5, 0);                              // Resolve: a normal jackpot
     },
     {"リーチ 3", "ノーマルリーチ", "3 3 3 おおあたり", "つうじょうおおあたり"}},
    {"NormalJackpotEndsKakuhenMode",
     Language::English,
     true,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(3, 1).expect(3, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);
       d.expect(5, 0);
     },
     {"Reach on 3", "normal reach", "3 3 3, jackpot, kakuhen ends"}},
    {"ReLotteryPromotes",
     Language::Japanese,
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 2).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 0).expect(3, 0);
       d.expect(5, 2).expect(5, 1);  // re-lottery, promoted to 環
     },
     {"リーチ 3", "ノーマルリーチ", "3 3 3 おおあたり", "さいちゅうせん",
      "かくへんしょうかく かん かくへんとつにゅう"}},
    {"RestartReach",
     Language::English,
     false,
     [](ScriptedDraws& d) {
       d.expect(14, 10).expect(11, 1).expect(9, 0);
       d.expect(15, 0).expect(20, 2).expect(3, 0).expect(14, 0);  // restart, target １
     },
     {"Reach on kyo", "normal reach", "restart", "kyo kyo kyo, kakuhen jackpot", "kakuhen begins"}},
};

class NarratorStory : public ::testing::TestWithParam<Story> {};

TEST_P(NarratorStory, SaysWhatTheMachineShowsInOrder) {
  const Story& story = GetParam();
  ScriptedDraws draws;
  story.script(draws);
  Watched w(draws, story.language);
  if (story.kakuhen) w.game.machine().enable(TimerId::Tkaku);
  w.game.clickStart();
  EXPECT_EQ(w.playUntilSaid(story.said.size()), story.said);
  EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " scripted draws left unused";
}

INSTANTIATE_TEST_SUITE_P(Stories, NarratorStory, ::testing::ValuesIn(kStories),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether a phrase is in words the language's default voice can say: English in ASCII;
// Japanese in kana, ASCII digits and spaces, without a kanji (which espeak-ng spells out as
// "Chinese letter"), a full-width digit (which it skips) or a "、" (which it says aloud).
bool sayable(Language language, const std::string& text) {
  if (language == Language::Japanese && text.find("、") != std::string::npos) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if (language == Language::English) return false;
    // Kanji from U+4E00 (E4 B8 80) to U+9FFF (E9 BF BF); full-width digits EF BC 90 to 99.
    if (c >= 0xe4 && c <= 0xe9) return false;
    if (c == 0xef && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xbc &&
        static_cast<unsigned char>(text[i + 2]) >= 0x90 &&
        static_cast<unsigned char>(text[i + 2]) <= 0x99) {
      return false;
    }
  }
  return true;
}

bool contains(const std::string& text, Language language, Words words, bool afterJoiner) {
  std::string part(wordsIn(language, words));
  if (afterJoiner) part = std::string(joiner(language)) + part;
  return text.find(part) != std::string::npos;
}

// Two virtual hours of seeded play in each language, spoken through a host that asks every
// 20 ms: one jackpot phrase a jackpot, a promotion for each re-lottery and the lamp each time
// it lights, none of them ever left out and each let out within a moment of what it tells;
// a tally every fifth kakuhen game; never a word on a spin or light step; every phrase in
// words the voice can say; and never a phrase before the voice has had time to say the last.
TEST(Narrator, LongPlayIsToldInFullAtThePaceOfTheVoice) {
  for (const Language language : {Language::Japanese, Language::English}) {
    SCOPED_TRACE(std::string(languageCode(language)));
    SeededDrawer draws(20261222);
    Watched w(draws, language);
    Machine& m = w.game.machine();
    w.game.clickStart();
    std::map<std::string, int> kinds;
    std::vector<Millis> holds;
    Millis previous = 0;
    Millis busy = 0;
    for (Millis t = 20; t <= 2 * 3'600'000; t += 20) {
      m.timers.runUntil(t, w);
      auto u = w.narrator.take(t);
      if (!u) continue;
      const std::string& s = u->text;
      ASSERT_GE(t, busy) << s << " let out while the voice was still saying the last";
      ASSERT_GE(t - previous, Narrator::kMinGap);
      previous = t;
      busy = t + speakingTime(language, s);
      ASSERT_TRUE(sayable(language, s)) << s;
      const bool jackpot = contains(s, language, Words::Jackpot, true) ||
                           contains(s, language, Words::KakuhenJackpot, true);
      const bool event = jackpot || s.starts_with(wordsIn(language, Words::NormalJackpot)) ||
                         s == wordsIn(language, Words::Relottery) ||
                         contains(s, language, Words::KakuhenBegins, false) ||
                         s == wordsIn(language, Words::PremiumLamp) ||
                         s.starts_with(phrase(language, Words::Promoted, ""));
      if (jackpot) ++kinds["jackpot"];
      if (s.starts_with(phrase(language, Words::Promoted, ""))) ++kinds["promotion"];
      if (s == wordsIn(language, Words::PremiumLamp)) ++kinds["lamp"];
      const std::string_view tally = wordsIn(language, Words::KakuhenGames);
      if (s.starts_with(tally.substr(0, tally.find("{}")))) ++kinds["tally"];
      if (event) {
        holds.push_back(t - u->at);
        EXPECT_LT(t - u->at, 2500) << s << " waited";
      }
    }
    std::sort(holds.begin(), holds.end());
    ASSERT_FALSE(holds.empty());
    EXPECT_LE(holds[holds.size() / 2], 1000);
    // The last game may still be under way.
    const std::int64_t jackpots =
        BoardValue(m, slot::kKakuhenJackpots) + BoardValue(m, slot::kNormalJackpots);
    EXPECT_GE(kinds["jackpot"], jackpots - 1);
    EXPECT_LE(kinds["jackpot"], jackpots);
    EXPECT_GE(kinds["promotion"], BoardValue(m, slot::kRelottery) - 1);
    EXPECT_LE(kinds["promotion"], BoardValue(m, slot::kRelottery));
    EXPECT_GE(kinds["lamp"], w.saidOn[TimerId::Pre1] - 1);
    EXPECT_GT(kinds["tally"], 10);
    EXPECT_GT(jackpots, 10);  // the seed plays every kind of phrase, so the counts mean something
    for (TimerId quiet :
         {TimerId::Timer1, TimerId::Timer2, TimerId::Timer3, TimerId::Timer8, TimerId::Timer4,
          TimerId::Timer5, TimerId::Sp, TimerId::EcoT1, TimerId::Gungo, TimerId::Ttai,
          TimerId::Ttai2, TimerId::Tkaku, TimerId::Pre2, TimerId::Hitiv2, TimerId::Hitiv3}) {
      EXPECT_EQ(w.saidOn[quiet], 0) << timerName(quiet);
    }
  }
}

// The pace rule alone: a phrase is due at its event, the next once the voice has had time to
// say it (and never sooner than kMinGap), however late it was taken; a newer result makes a
// waiting one stale, and the lamp goes before a waiting result.
TEST(Narrator, WaitsForTheVoiceLeavesOutWhatIsStaleAndPutsTheWeightiestFirst) {
  ScriptedDraws draws;
  Machine m(draws);
  Narrator n(Language::English);
  EXPECT_EQ(n.nextDue(), Scheduler::kNever);
  EXPECT_FALSE(n.take(0).has_value());
  m.form.setCaption(Waku(0), "１");
  m.form.setCaption(Waku(1), "環");
  m.form.setCaption(Waku(2), "３");
  n.afterTick(m, TimerId::Timer6);
  EXPECT_EQ(n.nextDue(), 0);
  m.form.setCaption(Waku(2), "４");
  n.afterTick(m, TimerId::Timer6);
  EXPECT_EQ(n.pending(), 1u);
  EXPECT_EQ(n.leftOut(), 1u);
  n.afterTick(m, TimerId::Pre1);
  // Taken late, at 5000: the lamp first, then the newest result, once the lamp is said.
  const auto lamp = n.take(5000);
  ASSERT_TRUE(lamp.has_value());
  EXPECT_EQ(lamp->text, "premium lamp");
  const Millis said =
      5000 + std::max(Narrator::kMinGap, speakingTime(Language::English, lamp->text));
  EXPECT_EQ(n.nextDue(), said);
  EXPECT_FALSE(n.take(said - 1).has_value());
  const auto result = n.take(said);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->text, "1 kan 4");
  EXPECT_EQ(n.last(), "1 kan 4");
  EXPECT_EQ(n.pending(), 0u);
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
      "リーチ 6 エコよこく", "スーパーリーチ", "6 6 6 おおあたり", "さいちゅうせん",
      "かくへんしょうかく だい かくへんとつにゅう",  // game 1
      // game 2, a kakuhen game, is told in its tally
      "リーチ 7", "ノーマルリーチ", "7 6 7 はずれ",  // game 3
  };
  EXPECT_EQ(said, expected);
  // Game 4 under way, the third in kakuhen mode: the state says so, with the last result.
  EXPECT_EQ(w.narrator.state(m), "かくへんモード 3ゲームめ エコポイント " +
                                     std::to_string(BoardValue(m, slot::kEcoPoints)) +
                                     " 4ゲーム さいご 7 6 7 はずれ");
}

// "かくへんとつにゅう" (確変突入) is said when kakuhen mode begins and only then: a promotion
// during kakuhen mode (seed 24, game 85) is not an entry, even after an earlier promotion that
// was one (game 82).
TEST(Narrator, SaysKakuhenEntryOnlyWhenTheModeBegins) {
  SeededDrawer draws(sessionSeed(24, 0));
  Watched w(draws);
  w.game.clickStart();
  Machine& m = w.game.machine();
  int entries = 0, entriesSaid = 0;
  std::vector<std::string> game85;
  bool kakuhen = false;
  while (BoardValue(m, slot::kGames) <= 100) {
    m.timers.runUntil(m.timers.nextDeadline(), w);
    entries += m.kakuhen() && !kakuhen;
    kakuhen = m.kakuhen();
    for (std::string& s : w.drain()) {
      entriesSaid += s.find(wordsIn(Language::Japanese, Words::KakuhenBegins)) != std::string::npos;
      if (BoardValue(m, slot::kGames) == 85) game85.push_back(std::move(s));
    }
  }
  EXPECT_EQ(entriesSaid, entries);
  EXPECT_EQ(entries, 2) << "the seed enters kakuhen mode at games 1 and 82";
  const std::vector<std::string> expected{"リーチ 5 エコよこく", "スーパーリーチ",
                                          "5 5 5 おおあたり", "さいちゅうせん",
                                          "かくへんしょうかく かん"};
  EXPECT_EQ(game85, expected);
}

}  // namespace
}  // namespace quindaro
