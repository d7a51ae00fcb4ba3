/*
 * Turns a run's merged results into the numbers its slump plot is drawn from. slumpData() takes
 * the bands from the checkpoint histograms, whose keys are bin numbers and must be turned back
 * into balances, while the final balances are exact and are grouped here into even steps. Sample
 * lines pass through unchanged.
 */
#include <cstdint>
#include <string>

#include "common/decimal.h"
#include "sim/report/report.h"

namespace quindaro::sim {

namespace {

// "QUINDARO: 6 sessions of 1,500 games, seed 42"; the sessions of a set that lacks some as
// "4 of 6", and an interrupted run's marked so.
std::string title(const Results& results) {
  const std::uint64_t sessions = results.tally.sessions;
  const std::uint64_t assigned = sessionCount(results.coverage.assigned);
  return "QUINDARO: " +
         (sessions == assigned ? groupedCount(sessions)
                               : groupedCount(sessions) + " of " + groupedCount(assigned)) +
         " sessions of " + groupedCount(results.run.gamesPerSession) + " games, seed " +
         std::to_string(results.run.seed) + (results.coverage.partial() ? " (interrupted)" : "");
}

}  // namespace

SlumpPlotData slumpData(const Results& results) {
  const Tally& t = results.tally;
  const SlumpGrid grid = SlumpGrid::forGames(results.run.gamesPerSession);
  SlumpPlotData s;
  s.sessions = t.sessions;
  s.gamesPerSession = results.run.gamesPerSession;
  s.title = title(results);
  const double width = static_cast<double>(grid.binWidth);
  // A bin's balances run from bin x width to one below the next bin: its middle stands for it.
  const auto balanceOf = [&](double bin) { return bin * width + (width - 1) / 2; };
  for (std::size_t k = 0; k < t.checkpoints.size() && k < grid.games.size(); ++k) {
    const Histogram& h = t.checkpoints[k];
    // quantile() needs at least one value, so a checkpoint without counts gets no band.
    if (h.empty()) continue;
    s.bands.push_back({grid.games[k], balanceOf(quantile(h, 0.05)), balanceOf(quantile(h, 0.25)),
                       balanceOf(quantile(h, 0.5)), balanceOf(quantile(h, 0.75)),
                       balanceOf(quantile(h, 0.95))});
  }
  for (const auto& [session, balances] : t.samples) s.samples.push_back({session, balances});
  if (!t.finalBalances.empty()) {
    const std::int64_t low = t.finalBalances.begin()->first;
    const std::int64_t high = t.finalBalances.rbegin()->first;
    constexpr double kBins = 40;
    const auto step =
        static_cast<std::int64_t>(roundStep(static_cast<double>(high - low + 1) / kBins));
    // Rounds down to a multiple of step below zero too, where plain division would round up: low
    // -130 with step 50 starts at -150, not at -100, which would lose the balances under -100.
    std::int64_t from = low >= 0 ? low / step * step : -((-low + step - 1) / step) * step;
    for (; from <= high; from += step) {
      SlumpPlotData::Bin bin{from, from + step, 0};
      // Bins are half-open, so a balance on an edge counts once, in the upper bin; bins without
      // balances are kept with count 0.
      for (auto it = t.finalBalances.lower_bound(from);
           it != t.finalBalances.end() && it->first < from + step; ++it) {
        bin.count += it->second;
      }
      s.finals.push_back(bin);
    }
  }
  return s;
}

}  // namespace quindaro::sim
