/*
 * Accumulates the integer counts of simulated games and adds tallies together without loss. While
 * a session is played, batches and game lengths go straight into one tally; later, whole tallies
 * are summed member by member with overflow checks. The grid for the slump graph is derived here
 * too, and checkpoint histograms can be added by position only when both sides used the same grid.
 */
#include "sim/engine/tally.h"

#include <algorithm>
#include <cmath>

#include "sim/engine/checked.h"

namespace quindaro::sim {

namespace {

// A key that `into` lacks is created with a count of zero first, so new and known keys take the
// same path.
void addHistogram(Histogram& into, const Histogram& from) {
  for (const auto& [key, count] : from) addChecked(into[key], count);
}

// Adds element by element; `into` grows to the longer of the two.
template <typename T>
void addAll(std::vector<T>& into, const std::vector<T>& from) {
  if (into.size() < from.size()) into.resize(from.size());
  for (std::size_t i = 0; i < from.size(); ++i) addChecked(into[i], from[i]);
}

// Looked up by the numeric value of Var, so the order must match that enum exactly; a new figure
// needs its name at the same position.
constexpr std::array<std::string_view, kVars> kVarNames{
    "games_normal",
    "games_kakuhen",
    "reaches_normal",
    "reaches_kakuhen",
    "hits_normal",
    "hits_kakuhen",
    "kakuhen_jackpots",
    "normal_jackpots",
    "promotions",
    "normal_hits",
    "normal_misses",
    "super_hits",
    "super_misses",
    "group_hits",
    "group_misses",
    "chain_hit1",
    "chain_hit2",
    "chain_hit3",
    "chain_hit4",
    "chain_out1",
    "chain_out2",
    "lamps",
    "spent",
    "paid",
    "game_ms",
    "play_ms",
    "chains",
    "chain_jackpots",
    "droughts_normal",
    "drought_games_normal",
    "droughts_kakuhen",
    "drought_games_kakuhen",
};

}  // namespace

std::uint64_t countOf(const Histogram& h) {
  std::uint64_t n = 0;
  for (const auto& entry : h) addChecked(n, entry.second);
  return n;
}

std::uint64_t roundStep(double x) {
  std::uint64_t decade = 1;
  while (true) {
    // Tries 1, 2, 5, then 10, 20, 50 and so on: 7 gives 10 and 30 gives 50. Anything up to 1, zero
    // and negative values included, gives 1.
    for (const std::uint64_t m : {1u, 2u, 5u}) {
      if (static_cast<double>(m * decade) >= x) return m * decade;
    }
    decade *= 10;
  }
}

std::string_view varName(Var v) { return kVarNames[static_cast<std::size_t>(v)]; }

void Moments::addBatch(const std::array<std::int64_t, kVars>& batch) {
  ++batches;
  for (int i = 0; i < kVars; ++i) {
    sums[static_cast<std::size_t>(i)] += batch[static_cast<std::size_t>(i)];
    const Int128 x = batch[static_cast<std::size_t>(i)];
    if (x == 0) continue;  // most figures are zero in most batches of short sessions
    for (int j = 0; j <= i; ++j) {
      // x is already 128 bits wide, so the product is formed at that width. Only j <= i is stored,
      // the other half being its mirror image; the pair (2, 1) lands at index 4.
      products[static_cast<std::size_t>(at(i, j))] += x * batch[static_cast<std::size_t>(j)];
    }
  }
}

// Products are sums over single batches, so two sets simply add up, with no cross terms between
// them.
void Moments::add(const Moments& other) {
  addChecked(batches, other.batches);
  for (std::size_t i = 0; i < sums.size(); ++i) addChecked(sums[i], other.sums[i]);
  for (std::size_t i = 0; i < products.size(); ++i) addChecked(products[i], other.products[i]);
}

void DroughtCounts::add(const DroughtCounts& other) {
  addHistogram(completed, other.completed);
  addChecked(censored, other.censored);
  longestCensored = std::max(longestCensored, other.longestCensored);
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    addChecked(eligible[d], other.eligible[d]);
    addChecked(reached[d], other.reached[d]);
  }
}

SlumpGrid SlumpGrid::forGames(std::uint64_t gamesPerSession) {
  SlumpGrid grid;
  constexpr double kMostCheckpoints = 200;
  grid.step = roundStep(static_cast<double>(gamesPerSession) / kMostCheckpoints);
  // Stops short of the last game, which is then added exactly once whether or not it is a multiple
  // of the step. For 10,000 games the step is 50, giving 50 to 9,950 and then 10,000: 200
  // checkpoints. For 301 games it is 2, and the final interval is a single game.
  for (std::uint64_t g = grid.step; g < gamesPerSession; g += grid.step) grid.games.push_back(g);
  grid.games.push_back(gamesPerSession);
  // A balance after g games spreads over some hundred times sqrt(g) points; bins of half a
  // square root of the session's games keep a band's edge well within a pixel of the graph
  // while a checkpoint holds a few thousand bins at most, however many sessions there are.
  grid.binWidth = static_cast<std::int64_t>(
      roundStep(std::sqrt(static_cast<double>(gamesPerSession)) / 2 - 0.5));
  return grid;
}

std::int64_t SlumpGrid::binOf(std::int64_t balance) const {
  const std::int64_t q = balance / binWidth;
  // Integer division rounds towards zero, so negative balances with a remainder go one bin lower.
  // At width 50, -1 falls in bin -1 and -51 in bin -2, while -50 stays in bin -1. Otherwise bin 0
  // would take in -49 to 49, nearly twice its share.
  return (balance % binWidth != 0 && balance < 0) ? q - 1 : q;
}

void Tally::addGameLength(std::int64_t ms) {
  // The length is itself the index, so it must not be negative; the vector grows to the longest
  // game seen.
  const auto i = static_cast<std::size_t>(ms);
  if (i >= gameLengths.size()) gameLengths.resize(i + 1);
  ++gameLengths[i];
}

Histogram Tally::gameLengthHistogram() const {
  Histogram h;
  for (std::size_t i = 0; i < gameLengths.size(); ++i) {
    // Lengths that never occurred are left out, so the histogram holds only keys with a count.
    if (gameLengths[i] != 0) h.emplace(static_cast<std::int64_t>(i), gameLengths[i]);
  }
  return h;
}

void Tally::add(const Tally& other) {
  moments.add(other.moments);
  addAll(gameLengths, other.gameLengths);
  addHistogram(chains, other.chains);
  addChecked(unfinishedChains, other.unfinishedChains);
  for (int m = 0; m < kModeCount; ++m) droughts[m].add(other.droughts[m]);

  addChecked(sessions, other.sessions);
  addHistogram(finalBalances, other.finalBalances);
  addChecked(balanceSum, other.balanceSum);
  addChecked(balanceSquares, other.balanceSquares);
  // A fresh tally has no checkpoints yet, as when playSessions starts its total, and takes its
  // size from the first one added.
  if (checkpoints.size() < other.checkpoints.size()) checkpoints.resize(other.checkpoints.size());
  for (std::size_t k = 0; k < other.checkpoints.size(); ++k) {
    addHistogram(checkpoints[k], other.checkpoints[k]);
  }
  // An existing entry would be kept, not replaced, so the two tallies must come from different
  // sessions.
  for (const auto& [session, balances] : other.samples) samples.emplace(session, balances);
}

}  // namespace quindaro::sim
