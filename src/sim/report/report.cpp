/*
 * Builds the Report value from a run's merged counts and the model's exact figures. makeReport
 * copies the run's identity and totals, has the table of figures evaluated into topics, sorts the
 * histograms into ranges and checks what the captions claim. The claims come last because they
 * find their measurements through Report::figure, which searches the topics already stored in the
 * report.
 */
#include "sim/report/report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "common/decimal.h"
#include "sim/report/figure_table.h"
#include "sim/report/format.h"

namespace quindaro::sim {

namespace {

// ---- distributions

Distribution distribution(std::string key, std::string title, std::string unit,
                          const Histogram& counts, const std::map<std::int64_t, double>& exact,
                          const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) {
  // The total covers the whole histogram, not just the ranges, so a length outside every range
  // would leave the shares summing to less than 1.
  Distribution d{std::move(key), std::move(title), std::move(unit), countOf(counts), {}};
  double exactTotal = 0;
  // The exact values need not sum to 1, since each range is divided by their total: weights 2 and
  // 6 give shares 0.25 and 0.75.
  for (const auto& entry : exact) exactTotal += entry.second;
  for (const auto& [from, to] : ranges) {
    Distribution::Bin bin{from, to, 0, 0, std::nullopt};
    // Both ends are included. For the open range `to` is the largest int64, so the loop runs to
    // the end of the map.
    for (auto it = counts.lower_bound(from); it != counts.end() && it->first <= to; ++it) {
      bin.count += it->second;
    }
    // Without exact weights `exact` stays empty, which the renderings show as a blank or null
    // rather than as a share of 0.
    if (exactTotal > 0) {
      double share = 0;
      for (auto it = exact.lower_bound(from); it != exact.end() && it->first <= to; ++it) {
        share += it->second;
      }
      bin.exact = share / exactTotal;
    }
    bin.share = d.total > 0 ? static_cast<double>(bin.count) / static_cast<double>(d.total) : 0;
    d.bins.push_back(bin);
  }
  return d;
}

std::map<std::int64_t, double> sumOfMaps(const std::map<std::int64_t, double>& a,
                                         const std::map<std::int64_t, double>& b) {
  std::map<std::int64_t, double> sum = a;
  // A key found only in `b` is created at 0 by the subscript before the addition.
  for (const auto& [k, v] : b) sum[k] += v;
  return sum;
}

// Ranges of whole seconds, two at a time, that hold any game measured or possible.
std::vector<std::pair<std::int64_t, std::int64_t>> lengthRanges(const Histogram& counts,
                                                                const ExactFigures& e) {
  constexpr std::int64_t kWidth = 2000;
  std::int64_t low = e.shortestGameMs, high = e.longestGameMs;
  // A measured game outside the model's shortest and longest still gets a range, so no count is
  // lost from the table.
  if (!counts.empty()) {
    low = std::min(low, counts.begin()->first);
    high = std::max(high, counts.rbegin()->first);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  // Integer division moves the start down to a multiple of the width: a low of 5300 starts at
  // 4000, and the first range is 4000 to 5999.
  for (std::int64_t from = low / kWidth * kWidth; from <= high; from += kWidth) {
    ranges.emplace_back(from, from + kWidth - 1);
  }
  return ranges;
}

std::vector<Distribution> distributions(const Tally& t, const ExactFigures& e) {
  std::vector<std::pair<std::int64_t, std::int64_t>> chainRanges;
  for (std::int64_t k = 1; k <= 9; ++k) chainRanges.emplace_back(k, k);
  chainRanges.emplace_back(10, Distribution::kOpen);
  const std::vector<std::pair<std::int64_t, std::int64_t>> droughtRanges{
      {1, 10},    {11, 25},    {26, 50},
      {51, 100},  {101, 200},  {201, 300},
      {301, 500}, {501, 1000}, {1001, Distribution::kOpen}};
  // The droughts of both modes are merged into one histogram, and the exact side is summed over
  // the same two modes below so that the shares compare like with like.
  Histogram droughts = t.droughts[kNormalMode].completed;
  for (const auto& [k, n] : t.droughts[kKakuhenMode].completed) droughts[k] += n;
  const Histogram lengths = t.gameLengthHistogram();
  return {
      distribution("chain_length",
                   "Chain length (chains that ended; " + groupedCount(t.unfinishedChains) +
                       " still running at a session's end are left out)",
                   "jackpots", t.chains, e.completedChains, chainRanges),
      distribution("drought_length", "Drought length (droughts that ended in a jackpot)", "games",
                   droughts,
                   sumOfMaps(e.completedDroughts[kNormalMode], e.completedDroughts[kKakuhenMode]),
                   droughtRanges),
      distribution("game_length", "Game length", "ms", lengths, e.gameLengths,
                   lengthRanges(lengths, e)),
  };
}

// ---- caption claims

// Which figure measures each claim the model reads from the captions.
struct ClaimFigure {
  // Must equal the model's caption label character for character; a label without a match leaves
  // the claim with no figure and so no measurement.
  const char* label;
  const char* figure;
};
constexpr std::array<ClaimFigure, 4> kClaimFigures{{
    {"jackpot odds in normal mode", "normal_mode.jackpot_rate"},
    {"jackpot odds in kakuhen mode", "kakuhen_mode.jackpot_rate"},
    {"kakuhen share of jackpots", "jackpots.kakuhen_share"},
    {"eco points paid per jackpot", "eco_points.per_jackpot"},
}};

std::vector<Claim> claims(const Report& r, const ExactFigures& e) {
  std::vector<Claim> list;
  for (const CaptionClaim& caption : e.captionClaims) {
    Claim c{caption, "", Unit::Number, std::nullopt, false, std::nullopt};
    // Both values are rounded to the decimals of the claim. A claim of 7.41 has 2, so an exact
    // 7.4074 becomes 741 and agrees, while 7.404 becomes 740 and does not.
    const double unit = std::pow(10.0, decimalsOf(caption.claimed));
    c.exactAgrees = std::round(caption.exact * unit) == std::round(caption.claimed * unit);
    for (const ClaimFigure& link : kClaimFigures) {
      if (caption.label == link.label) c.figure = link.figure;
    }
    // An unmatched claim still has the empty key here. No figure has that key, because a key holds
    // at least the dot, so the lookup gives null.
    if (const Figure* f = r.figure(c.figure)) {
      // A caption gives a share in %.
      c.unit = f->unit == Unit::Share ? Unit::Percent : f->unit;
      c.measured = f->measured;
      // Scaled before the bound is compared, since the claim is in % and the figure's estimate is
      // a fraction.
      if (c.measured && f->unit == Unit::Share) c.measured = c.measured->scaled(100);
      if (c.measured && c.measured->bound) {
        c.measuredAgrees = c.measured->bound->first <= caption.claimed &&
                           caption.claimed <= c.measured->bound->second;
      }
    }
    list.push_back(std::move(c));
  }
  return list;
}

}  // namespace

// The pointer leads into `topics`, so it lasts only while the report and its topics stay
// unchanged.
const Figure* Report::figure(std::string_view key) const {
  for (const Topic& topic : topics) {
    for (const Figure& f : topic.figures) {
      // The length is tested first: it keeps the index of the dot in range and makes topic, dot
      // and figure key cover the whole text. "jackpots.kakuhen_share" needs 8 + 1 + 13 = 22
      // characters.
      if (key.size() == topic.key.size() + 1 + f.key.size() && key.starts_with(topic.key) &&
          key[topic.key.size()] == '.' && key.ends_with(f.key)) {
        return &f;
      }
    }
  }
  return nullptr;
}

std::size_t Report::count(Judgement j) const {
  std::size_t n = 0;
  for (const Topic& topic : topics) {
    for (const Figure& f : topic.figures) n += f.judgement == j;
  }
  return n;
}

Report makeReport(const Results& results, const ExactFigures& exact) {
  const Tally& t = results.tally;
  const Moments& m = t.moments;
  Report r;
  r.run = results.run;
  r.assigned = results.coverage.assigned;
  r.partial = results.coverage.partial();
  r.sessionsComplete = t.sessions;
  r.sessionsCut = results.coverage.cut.size();
  r.games = static_cast<std::uint64_t>(total(m, kGames));
  r.playMs = m.sum(Var::PlayMs);
  r.intervalsNote = intervalsNote();
  r.topics = evaluateFigures(t, exact);
  r.distributions = distributions(t, exact);
  // Quantiles are taken only when at least one session was played to its end; otherwise the list
  // stays empty and the text leaves its line out.
  if (t.sessions > 0) {
    for (const double q : {0.05, 0.25, 0.5, 0.75, 0.95}) {
      r.balanceQuantiles.push_back({q, quantile(t.finalBalances, q)});
    }
  }
  // Needs r.topics filled in, as each claim looks up its figure there.
  r.claims = claims(r, exact);
  return r;
}

}  // namespace quindaro::sim
