// What a session counts, game by game, on scripted draws; and how sessions spread over threads
// and shards, and stop when asked.

#include "sim/engine/session.h"

#include <gtest/gtest.h>

#include <thread>

#include "sim/engine/results_json.h"
#include "sim/engine/run.h"
#include "sim/report/report.h"
#include "support/scripted_draws.h"

namespace quindaro::sim {
namespace {

std::int64_t sum(const Tally& t, Var v) { return t.moments.sum(v); }

// Four scripted games: a miss without a reach, a kakuhen-symbol hit with the lamp, then in
// kakuhen mode a missed reach and a normal-symbol hit, with the lamp, that ends the chain and
// the mode.
TEST(Session, CountsEachGameAsTheMachinePlaysIt) {
  testing::ScriptedDraws draws;
  draws.expect(14, 0).expect(11, 0).expect(14, 1).expect(14, 2);  // game 1: no reach
  draws.expect(14, 6).expect(11, 1).expect(9, 0);                 // game 2: reach, hit
  draws.expect(15, 1).expect(20, 0).expect(3, 0);  // lamp after 100 ms, Hit1, no notice
  draws.expect(14, 3).expect(3, 1).expect(3, 1);   // game 3: kakuhen reach, miss
  draws.expect(20, 0).expect(3, 0).expect(14, 5);  // Out1 to symbol 5
  draws.expect(14, 0).expect(3, 1).expect(3, 0);   // game 4: kakuhen reach, hit
  draws.expect(15, 5).expect(20, 0).expect(3, 0);  // lamp after 1 s, Hit1
  draws.expect(5, 0);                              // symbol 0 is a normal one: no promotion

  const SlumpGrid grid = SlumpGrid::forGames(4);
  Tally t;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  SessionPlayer player(1, 4, grid, t, stop, finished);
  const SessionResult result = player.play(0, draws);
  EXPECT_TRUE(draws.exhausted()) << draws.remaining() << " draws left";

  EXPECT_TRUE(result.complete);
  EXPECT_EQ(finished.load(), 4u);
  const std::array<std::pair<Var, std::int64_t>, 24> expected{{
      {Var::GamesNormal, 2},     {Var::GamesKakuhen, 2},
      {Var::ReachesNormal, 1},   {Var::ReachesKakuhen, 2},
      {Var::HitsNormal, 1},      {Var::HitsKakuhen, 1},
      {Var::KakuhenJackpots, 1}, {Var::NormalJackpots, 1},
      {Var::Promotions, 0},      {Var::NormalHits, 2},
      {Var::NormalMisses, 1},    {Var::SuperHits, 0},
      {Var::ChainHit1, 2},       {Var::ChainOut1, 1},
      {Var::ChainOut2, 0},       {Var::Lamps, 2},
      {Var::Spent, 22},          {Var::Paid, 700},
      {Var::Chains, 1},          {Var::ChainJackpots, 2},
      {Var::DroughtsNormal, 1},  {Var::DroughtGamesNormal, 2},
      {Var::DroughtsKakuhen, 1}, {Var::DroughtGamesKakuhen, 2},
  }};
  for (const auto& [v, n] : expected) EXPECT_EQ(sum(t, v), n) << varName(v);
  EXPECT_EQ(t.moments.batches, 1u);
  // Play time runs from Start: the first game begins 1.5 s after the click.
  EXPECT_EQ(sum(t, Var::PlayMs), 1500 + sum(t, Var::GameMs));
  EXPECT_EQ(t.gameLengths[5500], 1u) << "a normal-mode game without a reach";

  EXPECT_EQ(t.chains, (Histogram{{2, 1}}));
  EXPECT_EQ(t.unfinishedChains, 0u);
  EXPECT_EQ(t.droughts[kNormalMode].completed, (Histogram{{2, 1}}));
  EXPECT_EQ(t.droughts[kKakuhenMode].completed, (Histogram{{2, 1}}));
  EXPECT_EQ(t.droughts[kNormalMode].censored + t.droughts[kKakuhenMode].censored, 0u);

  EXPECT_EQ(t.sessions, 1u);
  EXPECT_EQ(t.finalBalances, (Histogram{{678, 1}}));
  // After each game, its payout included.
  EXPECT_EQ(t.samples.at(0), (std::vector<std::int64_t>{-11, 328, 328, 678}));
}

// Sessions of G games from many seeds: what must hold between the counts whatever is drawn.
TEST(Session, CountsAgreeWithEachOther) {
  constexpr std::uint64_t kGames = 2'500;  // three batches, the last one short
  const RunIdentity run{QUINDARO_VERSION, 7, kGames, 12};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  const Results r = playSessions(run, {{0, 11}}, 4, stop, finished);
  const Tally& t = r.tally;
  const auto games = static_cast<std::int64_t>(12 * kGames);

  EXPECT_EQ(finished.load(), 12 * kGames);
  EXPECT_EQ(sum(t, Var::GamesNormal) + sum(t, Var::GamesKakuhen), games);
  EXPECT_EQ(t.moments.batches, 12u * 3);
  EXPECT_EQ(sum(t, Var::Spent), 11 * sum(t, Var::GamesNormal));
  const std::int64_t jackpots = sum(t, Var::KakuhenJackpots) + sum(t, Var::NormalJackpots);
  EXPECT_EQ(jackpots, sum(t, Var::HitsNormal) + sum(t, Var::HitsKakuhen));
  EXPECT_EQ(sum(t, Var::Paid), 350 * jackpots);
  EXPECT_EQ(sum(t, Var::NormalHits) + sum(t, Var::SuperHits) + sum(t, Var::GroupHits), jackpots);
  std::int64_t chainStarts = 0, kinds = 0;
  for (Var v = Var::ChainHit1; v <= Var::ChainOut2; v = static_cast<Var>(static_cast<int>(v) + 1)) {
    chainStarts += sum(t, v);
  }
  for (Var v = Var::NormalHits; v <= Var::GroupMisses;
       v = static_cast<Var>(static_cast<int>(v) + 1)) {
    kinds += sum(t, v);
  }
  EXPECT_EQ(chainStarts, sum(t, Var::ReachesNormal) + sum(t, Var::ReachesKakuhen));
  EXPECT_EQ(kinds, chainStarts);
  EXPECT_EQ(sum(t, Var::PlayMs), sum(t, Var::GameMs) + 12 * 1500);

  std::uint64_t lengths = 0;
  for (const std::uint64_t n : t.gameLengths) lengths += n;
  EXPECT_EQ(lengths, 12 * kGames);
  // Every drought ends in exactly one jackpot, and every chain in exactly one normal jackpot.
  EXPECT_EQ(sum(t, Var::DroughtsNormal) + sum(t, Var::DroughtsKakuhen), jackpots);
  EXPECT_EQ(sum(t, Var::Chains), sum(t, Var::NormalJackpots));
  EXPECT_EQ(static_cast<std::int64_t>(countOf(t.chains)), sum(t, Var::Chains));
  // Each session leaves one drought running unless its last game won.
  EXPECT_LE(t.droughts[kNormalMode].censored + t.droughts[kKakuhenMode].censored, 12u);
  for (const DroughtCounts& d : t.droughts) {
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) EXPECT_LE(d.reached[k], d.eligible[k]);
  }
  EXPECT_EQ(t.sessions, 12u);
  EXPECT_EQ(t.samples.size(), kSampleSessions);
  Int128 balances = 0;
  for (const auto& [b, n] : t.finalBalances) balances += static_cast<Int128>(b) * n;
  EXPECT_TRUE(balances == t.balanceSum);
  EXPECT_TRUE(balances == sum(t, Var::Paid) - sum(t, Var::Spent));
}

TEST(Session, NeighbouringSessionsDrawUnrelatedStreams) {
  // Seeds of consecutive sessions and of consecutive run seeds differ in about half their bits.
  for (std::uint64_t i = 0; i < 64; ++i) {
    const int bits = __builtin_popcountll(sessionSeed(1, i) ^ sessionSeed(1, i + 1));
    const int acrossRuns = __builtin_popcountll(sessionSeed(1, i) ^ sessionSeed(2, i));
    EXPECT_GT(bits, 12) << i;
    EXPECT_GT(acrossRuns, 12) << i;
  }
}

std::string document(const Results& r) {
  return resultsDocument(r, reportJson(makeReport(r, exactFigures(r.run.gamesPerSession))));
}

Results play(const RunIdentity& run, const std::vector<SessionSpan>& spans, unsigned jobs) {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  return playSessions(run, spans, jobs, stop, finished);
}

TEST(Run, TheResultDoesNotDependOnThreadsOrShards) {
  const RunIdentity run{QUINDARO_VERSION, 99, 1'200, 7};
  const std::string one = document(play(run, {{0, 6}}, 1));
  EXPECT_EQ(document(play(run, {{0, 6}}, 5)), one);

  Results merged = play(run, shardSessions(7, 2, 3), 2);
  mergeInto(merged, play(run, shardSessions(7, 3, 3), 3));
  mergeInto(merged, play(run, shardSessions(7, 1, 3), 1));
  EXPECT_EQ(document(merged), one);
  // Through the file, as the merge command reads it.
  EXPECT_EQ(document(parseResultsDocument(one)), one);
}

TEST(Run, ShardsCoverEverySessionOnce) {
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases{
      {1, 1}, {7, 3}, {3, 7}, {100, 4}, {1'000'000'000, 999'983}};
  for (const auto& [sessions, n] : cases) {
    std::uint64_t next = 0, fewest = UINT64_MAX, most = 0;
    for (std::uint64_t k = 1; k <= n; ++k) {
      const std::vector<SessionSpan> spans = shardSessions(sessions, k, n);
      const std::uint64_t size = sessionCount(spans);
      fewest = std::min(fewest, size);
      most = std::max(most, size);
      if (size == 0) continue;
      ASSERT_EQ(spans.front().first, next) << sessions << " in " << n;
      next = spans.front().last + 1;
    }
    EXPECT_EQ(next, sessions) << sessions << " in " << n;
    EXPECT_LE(most - fewest, 1u) << sessions << " in " << n;
  }
}

TEST(Run, MergeRefusesPartsOfDifferentRunsAndOverlaps) {
  const RunIdentity run{QUINDARO_VERSION, 3, 50, 6};
  const Results first = play(run, shardSessions(6, 1, 2), 1);
  struct Case {
    const char* what;
    RunIdentity run;
    std::vector<SessionSpan> spans;
  };
  const std::vector<Case> cases{
      {"another seed", {QUINDARO_VERSION, 4, 50, 6}, {{3, 5}}},
      {"other sessions", {QUINDARO_VERSION, 3, 60, 6}, {{3, 5}}},
      {"more sessions in all", {QUINDARO_VERSION, 3, 50, 7}, {{3, 5}}},
      {"another program", {"0.9", 3, 50, 6}, {{3, 5}}},
      {"an overlap", run, {{2, 5}}},
  };
  for (const Case& c : cases) {
    Results into = first;
    EXPECT_THROW(mergeInto(into, play(c.run, c.spans, 1)), MergeError) << c.what;
  }
}

TEST(Run, StopEndsEverySessionAtAGameStartAndSaysWhichFinished) {
  const RunIdentity run{QUINDARO_VERSION, 5, 100'000, 40};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  std::thread stopper([&] {
    while (finished.load() < 40'000) std::this_thread::yield();
    stop = true;
  });
  const Results r = playSessions(run, {{0, 39}}, 3, stop, finished);
  stopper.join();

  const Coverage& c = r.coverage;
  EXPECT_TRUE(c.partial());
  EXPECT_FALSE(c.cut.empty());
  EXPECT_EQ(r.tally.sessions, sessionCount(c.complete));
  std::uint64_t games = sessionCount(c.complete) * run.gamesPerSession;
  for (const auto& [session, played] : c.cut) {
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, run.gamesPerSession);
    games += played;
  }
  const Tally& t = r.tally;
  EXPECT_EQ(static_cast<std::uint64_t>(sum(t, Var::GamesNormal) + sum(t, Var::GamesKakuhen)),
            games);
  EXPECT_EQ(finished.load(), games);
  // A cut session's final balance is not one of a whole session.
  EXPECT_EQ(countOf(t.finalBalances), t.sessions);
  // The partial result is a results document like any other.
  EXPECT_TRUE(parseResultsDocument(document(r)).coverage == c);
}

}  // namespace
}  // namespace quindaro::sim
