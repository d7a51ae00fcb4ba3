// A session's records as the machine plays it: a scripted story game by game, and a long
// seeded session held to what the simulator's engine counts of the same games by its own route.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "host/host.h"
#include "records/lifetime.h"
#include "records/session.h"
#include "sim/engine/session.h"
#include "support/scripted_draws.h"

namespace quindaro::records {
namespace {

// Plays deadline by deadline until `games` games have ended.
void playGames(Host& host, const SessionRecords& records, std::uint64_t games) {
  host.clickStart(host.now());
  while (records.figures().games < games) {
    const Millis next = host.machine().timers.nextDeadline();
    ASSERT_NE(next, Scheduler::kNever);
    host.runUntil(next);
  }
}

std::string strip(const Host& host, int k) { return host.form().label(Youso(k)).caption.str(); }

std::string three(const std::string& s) { return s + ' ' + s + ' ' + s; }

// Six games: a miss, a kakuhen-symbol jackpot in normal mode that begins a streak, and in
// kakuhen mode a missed reach, a promotion and a normal jackpot that ends the streak, then a
// miss in normal mode again.
TEST(SessionRecords, KeepsEachGameAndJackpotAsTheMachinePlaysIt) {
  testing::ScriptedDraws draws;
  draws.expect(14, 0).expect(11, 0).expect(14, 1).expect(14, 2);  // 1: no reach
  draws.expect(14, 6).expect(11, 1).expect(9, 0);                 // 2: reach on ７, hit
  draws.expect(15, 0).expect(20, 0).expect(3, 0);                 //    Hit1, no lamp, no notice
  draws.expect(14, 3).expect(3, 1).expect(3, 1);                  // 3: kakuhen reach, miss
  draws.expect(20, 0).expect(3, 0).expect(14, 5);                 //    Out1
  draws.expect(14, 0).expect(3, 1).expect(3, 0);                  // 4: kakuhen reach, hit
  draws.expect(15, 0).expect(20, 0).expect(3, 0);                 //    on a normal symbol,
  draws.expect(5, 2).expect(5, 0);                                //    promoted, shows ７
  draws.expect(14, 1).expect(3, 1).expect(3, 0);                  // 5: kakuhen reach, hit
  draws.expect(15, 0).expect(20, 0).expect(3, 0).expect(5, 0);    //    a normal jackpot
  draws.expect(14, 0).expect(11, 0).expect(14, 1).expect(14, 2);  // 6: no reach
  Host host(draws);
  SessionRecords records;
  host.watch(records);
  playGames(host, records, 6);
  EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " draws left";
  EXPECT_FALSE(records.inPlay());

  const std::string miss = strip(host, 0) + ' ' + strip(host, 2) + ' ' + strip(host, 1);
  const std::vector<GameEntry> games{
      {1, miss, Reach::None, std::nullopt, Mode::Normal, -11},
      {2, three(strip(host, 6)), Reach::Normal, JackpotKind::Kakuhen, Mode::Normal, 328},
      {3, strip(host, 3) + ' ' + strip(host, 5) + ' ' + strip(host, 3), Reach::Normal, std::nullopt,
       Mode::Kakuhen, 328},
      {4, three(strip(host, 6)), Reach::Normal, JackpotKind::Promotion, Mode::Kakuhen, 678},
      {5, three(strip(host, 1)), Reach::Normal, JackpotKind::Normal, Mode::Kakuhen, 1028},
      {6, miss, Reach::None, std::nullopt, Mode::Normal, 1017},
  };
  EXPECT_EQ(records.games(), games);

  // number, game, since the previous, kind, streak, place in it, paid
  const std::vector<JackpotEntry> jackpots{
      {1, 2, 2, JackpotKind::Kakuhen, 1, 1, 350},
      {2, 4, 2, JackpotKind::Promotion, 1, 2, 350},
      {3, 5, 1, JackpotKind::Normal, 1, 3, 350},
  };
  EXPECT_EQ(records.jackpots(), jackpots);

  const SessionFigures& f = records.figures();
  EXPECT_EQ(f.games, 6u);
  EXPECT_EQ(f.balance, 1017);
  EXPECT_EQ(f.jackpots, (std::array<std::uint64_t, 3>{1, 1, 1}));
  EXPECT_EQ(f.modeGames, (std::array<std::uint64_t, 2>{3, 3}));
  EXPECT_EQ(f.modeReaches, (std::array<std::uint64_t, 2>{1, 3}));
  EXPECT_EQ(f.modeJackpots, (std::array<std::uint64_t, 2>{1, 2}));
  EXPECT_EQ(f.sinceJackpot, 1u);
  EXPECT_EQ(f.longestDrought, 2u);
  EXPECT_EQ(f.longestStreak, 3u);
  EXPECT_EQ(f.best, 1028);
  EXPECT_EQ(f.worst, -11);
  // Its part in the lifetime records.
  const Lifetime l = lifetimeOf(f);
  EXPECT_EQ(l.sessions, 1u);
  EXPECT_EQ(l.games, 6u);
  EXPECT_EQ(Lifetime::since(l, lifetimeOf(SessionFigures{})), l);
}

// The engine counts a session at the ticks that decide each figure (before and after the
// handlers); the records read the board at each game's end. The same seeded games must give
// the same counts, streaks and droughts either way.
TEST(SessionRecords, AgreeWithTheSimulatorsCountsOfTheSameSeededGames) {
  constexpr std::uint64_t kSeed = 2024, kGames = 20'000;
  Host host(kSeed);
  SessionRecords records;
  host.watch(records);
  playGames(host, records, kGames);
  const SessionFigures& f = records.figures();

  sim::Tally t;
  const std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  const sim::SlumpGrid grid = sim::SlumpGrid::forGames(kGames);
  ASSERT_TRUE(sim::SessionPlayer(kSeed, kGames, grid, t, stop, finished).play(0).complete);
  const auto sum = [&](sim::Var v) { return static_cast<std::uint64_t>(t.moments.sum(v)); };

  EXPECT_EQ(f.modeGames[0], sum(sim::Var::GamesNormal));
  EXPECT_EQ(f.modeGames[1], sum(sim::Var::GamesKakuhen));
  EXPECT_EQ(f.modeReaches[0], sum(sim::Var::ReachesNormal));
  EXPECT_EQ(f.modeReaches[1], sum(sim::Var::ReachesKakuhen));
  EXPECT_EQ(f.modeJackpots[0], sum(sim::Var::HitsNormal));
  EXPECT_EQ(f.modeJackpots[1], sum(sim::Var::HitsKakuhen));
  EXPECT_EQ(f.kakuhenJackpots(), sum(sim::Var::KakuhenJackpots));
  EXPECT_EQ(f.jackpots[static_cast<int>(JackpotKind::Normal)], sum(sim::Var::NormalJackpots));
  EXPECT_EQ(f.jackpots[static_cast<int>(JackpotKind::Promotion)], sum(sim::Var::Promotions));
  EXPECT_EQ(f.balance, t.finalBalances.begin()->first);

  // Streaks: the lengths of those ended, and the one still running.
  sim::Histogram streaks;
  std::uint64_t place = 0;
  for (const JackpotEntry& j : records.jackpots()) {
    place = j.place;
    if (j.kind == JackpotKind::Normal) ++streaks[static_cast<std::int64_t>(j.place)];
  }
  EXPECT_EQ(streaks, t.chains);
  EXPECT_EQ(records.jackpots().back().kind != JackpotKind::Normal ? 1u : 0u, t.unfinishedChains);
  EXPECT_GT(place, 0u);

  // Droughts: every gap up to a jackpot, and the longest, the running one included.
  sim::Histogram droughts, counted;
  for (const JackpotEntry& j : records.jackpots()) {
    ++droughts[static_cast<std::int64_t>(j.sincePrevious)];
  }
  for (const sim::DroughtCounts& d : t.droughts) {
    for (const auto& [length, n] : d.completed) counted[length] += n;
  }
  EXPECT_EQ(droughts, counted);
  std::int64_t longest = 0;
  for (const sim::DroughtCounts& d : t.droughts) {
    longest = std::max(
        {longest, d.longestCensored, d.completed.empty() ? 0 : d.completed.rbegin()->first});
  }
  EXPECT_EQ(f.longestDrought, static_cast<std::uint64_t>(longest));
  EXPECT_EQ(f.longestStreak, std::max<std::uint64_t>(streaks.rbegin()->first, place));
}

}  // namespace
}  // namespace quindaro::records
