#pragma once

// The report of a run: every figure measured from the merged counts beside its exact value
// and judged against it, as readable text and as JSON. Every figure is defined once, in one
// table; the report is that table evaluated, and both renderings read only the report.

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
#include "sim/plot/slump_plot_data.h"
#include "sim/report/stats.h"

namespace quindaro::sim {

// How a figure is shown.
enum class Unit {
  Share,    // a fraction, shown in %
  Percent,  // already in %
  OneIn,    // a chance shown as "1 in N"; the estimate holds N
  Number,   // a plain quantity
  Ms,       // milliseconds
};

// What the judgement makes of a figure beside its exact value.
enum class Judgement {
  None,         // nothing to judge: no exact value, or nothing measured
  Agrees,       // the exact value lies within the figure's bound
  Differs,      // outside it: a correct run does this less than once in 10,000 runs
  TooFewGames,  // measured, but on too few games or events for its interval to be trusted
};

// One figure of the report, evaluated from the counts: a value, not a view of them.
struct Figure {
  std::string key;    // JSON name within its topic
  std::string label;  // text label
  Unit unit = Unit::Number;
  std::optional<Estimate> measured;  // its interval and bound only where they are trusted
  std::optional<double> exact;
  Judgement judgement = Judgement::None;
  bool differs() const { return judgement == Judgement::Differs; }
};

struct Topic {
  std::string key;
  std::string title;
  std::vector<Figure> figures;
};

// Counts in ranges of a length, each as a share of all, beside the exact share.
struct Distribution {
  // The `to` of the last range, which has no end.
  static constexpr std::int64_t kOpen = std::numeric_limits<std::int64_t>::max();
  struct Bin {
    std::int64_t from = 0, to = 0;  // both included
    std::uint64_t count = 0;
    double share = 0;
    std::optional<double> exact;
  };
  std::string key;
  std::string title;
  std::string unit;  // what the ranges count, e.g. "jackpots"
  std::uint64_t total = 0;
  std::vector<Bin> bins;
};

struct Claim {
  CaptionClaim caption;
  std::string figure;  // the key ("topic.figure") of the figure that measures it
  Unit unit = Unit::Number;
  std::optional<Estimate> measured;
  bool exactAgrees = false;  // the exact value, rounded as the caption rounds, is the claim
  // Whether the claim lies within the measurement's judgement bound; nothing when the run
  // does not measure it (too few games, or none of what it counts).
  std::optional<bool> measuredAgrees;
};

// The report: everything the text and the JSON show, made once from the counts.
struct Report {
  RunIdentity run;
  std::vector<SessionSpan> assigned;  // the sessions the counts are of
  bool partial = false;
  std::uint64_t sessionsComplete = 0;
  std::uint64_t sessionsCut = 0;
  std::uint64_t games = 0;
  std::int64_t playMs = 0;
  std::string intervalsNote;
  std::vector<Topic> topics;
  std::vector<Distribution> distributions;
  struct Quantile {
    double q = 0;
    double balance = 0;
  };
  std::vector<Quantile> balanceQuantiles;  // empty without complete sessions
  std::vector<Claim> claims;

  // The figure of that key ("topic.figure"), or nothing.
  const Figure* figure(std::string_view key) const;
  // How many figures the judgement found in each state.
  std::size_t count(Judgement j) const;
};

// The chance that a correct run has at least one figure outside its bound, and the number of
// figures that share it: each figure's bound is crossed with kClosingChance / judgedFigures().
inline constexpr double kClosingChance = 1e-4;
std::size_t judgedFigures();

Report makeReport(const Results& results, const ExactFigures& exact);
std::string reportText(const Report& report);
nlohmann::ordered_json reportJson(const Report& report);

// What the slump graph draws of a run: the balances at its checkpoints over the sessions
// played to their end, the first sessions' own, and the final balances in some forty bins;
// titled with the run's shape and seed.
SlumpPlotData slumpData(const Results& results);

}  // namespace quindaro::sim
