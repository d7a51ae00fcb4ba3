// Writing and reading a results file against the number of distinct final balances: both
// must grow with the file's size, not with its square.
//
//   quindaro_bench_results_json                 10,000 to 160,000 distinct balances
//   quindaro_bench_results_json --benchmark_format=json
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "sim/engine/results_json.h"

namespace quindaro::sim {
namespace {

// Counts that add up: `balances` complete sessions of one game each, every one ending on a
// balance of its own.
Results withBalances(std::int64_t balances) {
  Results r;
  const auto sessions = static_cast<std::uint64_t>(balances);
  r.run = {QUINDARO_VERSION, 1, 1, sessions};
  r.coverage.assigned = r.coverage.complete = {{0, sessions - 1}};
  Tally& t = r.tally;
  t.moments.batches = sessions;
  t.moments.sums[static_cast<std::size_t>(Var::GamesNormal)] = balances;
  t.moments.products[0] = balances;
  t.gameLengths = {sessions};
  t.sessions = sessions;
  t.checkpoints.assign(1, Histogram{});
  for (std::int64_t b = 0; b < balances; ++b) {
    t.finalBalances[b] = 1;
    t.checkpoints[0][b] = 1;
    t.balanceSum += b;
    t.balanceSquares += static_cast<Int128>(b) * b;
  }
  for (std::uint64_t s = 0; s < kSampleSessions; ++s) t.samples[s] = {static_cast<std::int64_t>(s)};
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
  const std::string text = resultsDocument(withBalances(state.range(0)), {});
  for (auto _ : state) {
    const Results r = parseResultsDocument(text);
    benchmark::DoNotOptimize(r.tally.sessions);
  }
}
BENCHMARK(ReadResults)->RangeMultiplier(2)->Range(10'000, 160'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quindaro::sim

BENCHMARK_MAIN();
