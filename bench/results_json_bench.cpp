// Writing and reading a results file against the number of distinct final balances: both
// must grow with the file's size, not with its square.
//
//   quindaro_bench_results_json                 10,000 to 160,000 distinct balances
//   quindaro_bench_results_json --benchmark_format=json
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "sim/engine/results_json.h"

namespace quindaro::sim {
namespace {

// Batches of the same figures, `n` of them, added to the moments at once.
void addBatches(Moments& m, const std::array<std::int64_t, kVars>& x, std::uint64_t n) {
  m.batches += n;
  for (int i = 0; i < kVars; ++i) {
    m.sums[static_cast<std::size_t>(i)] +=
        x[static_cast<std::size_t>(i)] * static_cast<std::int64_t>(n);
    for (int j = 0; j <= i; ++j) {
      m.products[static_cast<std::size_t>(Moments::at(i, j))] +=
          Int128{x[static_cast<std::size_t>(i)]} * x[static_cast<std::size_t>(j)] * n;
    }
  }
}

// Counts that add up: `balances` complete sessions of a hundred times as many games, session s
// winning s jackpots in its last s games, so that every session ends on a balance of its own
// while the checkpoints before hold one bin each, as in a real run. Every game is a normal-mode
// game of 5.5 s, every jackpot a chain of one.
Results withBalances(std::int64_t balances) {
  constexpr std::int64_t kMs = 5'500;
  constexpr auto kBatch = static_cast<std::int64_t>(kBatchGames);
  const auto sessions = static_cast<std::uint64_t>(balances);
  const std::int64_t games = (balances / 10 + 1) * kBatch;  // whole batches, 100 x balances
  Results r;
  r.run = {QUINDARO_VERSION, 1, static_cast<std::uint64_t>(games), sessions};
  r.coverage.assigned = r.coverage.complete = {{0, sessions - 1}};
  Tally& t = r.tally;
  const SlumpGrid grid = SlumpGrid::forGames(r.run.gamesPerSession);
  t.checkpoints.resize(grid.games.size());
  DroughtCounts& d = t.droughts[kNormalMode];
  for (std::int64_t s = 0; s < balances; ++s) {
    const std::int64_t firstHit = games - s + 1;  // game numbers from 1
    // The batch holding games from `first` + 1 to `first` + 1000.
    const auto batch = [&](std::int64_t first) {
      std::array<std::int64_t, kVars> x{};
      const auto at = [&x](Var v) -> std::int64_t& { return x[static_cast<std::size_t>(v)]; };
      const std::int64_t won = std::clamp<std::int64_t>(first + kBatch - firstHit + 1, 0, kBatch);
      at(Var::GamesNormal) = kBatch;
      at(Var::Spent) = kBatch * 11;
      at(Var::GameMs) = at(Var::PlayMs) = kBatch * kMs;
      if (first == 0) at(Var::PlayMs) += 1'500;
      for (const Var v : {Var::ReachesNormal, Var::HitsNormal, Var::NormalJackpots, Var::NormalHits,
                          Var::ChainHit1, Var::Chains, Var::ChainJackpots, Var::DroughtsNormal})
        at(v) = won;
      at(Var::Paid) = won * 350;
      // The first drought, as long as the games up to the first jackpot, ends in this batch;
      // the others are of one game.
      const bool endsFirst = won > 0 && firstHit > first;
      at(Var::DroughtGamesNormal) = endsFirst ? firstHit + won - 1 : won;
      return x;
    };
    const std::int64_t quiet = (firstHit - 1) / kBatch;  // batches before the first jackpot's
    addBatches(t.moments, batch(0), 1);
    if (quiet > 1) addBatches(t.moments, batch(kBatch), static_cast<std::uint64_t>(quiet - 1));
    for (std::int64_t first = std::max<std::int64_t>(quiet, 1) * kBatch; first < games;
         first += kBatch) {
      addBatches(t.moments, batch(first), 1);
    }

    const auto balanceAt = [&](std::int64_t game) {
      return 350 * std::max<std::int64_t>(0, game - firstHit + 1) - 11 * game;
    };
    const std::int64_t balance = balanceAt(games);
    ++t.finalBalances[balance];
    t.balanceSum += balance;
    t.balanceSquares += static_cast<Int128>(balance) * balance;
    std::vector<std::int64_t> sample;
    for (std::size_t k = 0; k < grid.games.size(); ++k) {
      const auto game = static_cast<std::int64_t>(grid.games[k]);
      ++t.checkpoints[k][grid.binOf(balanceAt(game))];
      sample.push_back(balanceAt(game));
    }
    if (s < static_cast<std::int64_t>(kSampleSessions)) {
      t.samples[static_cast<std::uint64_t>(s)] = sample;
    }
    if (s == 0) {  // no jackpot: one drought, unfinished, of the whole session
      ++d.censored;
      d.longestCensored = games;
    } else {
      ++d.completed[firstHit];
      if (s > 1) d.completed[1] += static_cast<std::uint64_t>(s - 1);
      t.chains[1] += static_cast<std::uint64_t>(s);
    }
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) {
      // The first drought reaches every mark; those after the k-th jackpot could if it came
      // by game G - d.
      d.eligible[k] +=
          1 + static_cast<std::uint64_t>(std::max<std::int64_t>(0, s - kDroughtMarks[k]));
      ++d.reached[k];
    }
  }
  t.gameLengths.assign(kMs + 1, 0);
  t.gameLengths[kMs] = sessions * static_cast<std::uint64_t>(games);
  t.sessions = sessions;
  return r;
}

void WriteResults(benchmark::State& state) {
  const Results r = withBalances(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = resultsDocument(r, nlohmann::ordered_json::object());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(WriteResults)->RangeMultiplier(2)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond);

void ReadResults(benchmark::State& state) {
  const Results counts = withBalances(state.range(0));
  if (const auto broken = inconsistency(counts)) {
    state.SkipWithError(broken->c_str());
    return;
  }
  const std::string text = resultsDocument(counts, {});
  for (auto _ : state) {
    const Results r = parseResultsDocument(text);
    benchmark::DoNotOptimize(r.tally.sessions);
  }
}
BENCHMARK(ReadResults)->RangeMultiplier(2)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quindaro::sim

BENCHMARK_MAIN();
