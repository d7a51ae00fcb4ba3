#pragma once

// The report of a run: every figure measured from the merged counts beside its exact value,
// as readable text and as JSON. Both are made from the same rows, so they always agree.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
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

struct Row {
  std::string key;    // JSON name
  std::string label;  // text label
  Unit unit = Unit::Number;
  std::optional<Estimate> measured;
  std::optional<double> exact;
  // The exact value lies more than about four standard errors from the measurement: twice
  // as far as the 95 % interval reaches on its side.
  bool differs() const;
};

struct Topic {
  std::string key;
  std::string title;
  std::vector<Row> rows;
};

// Counts in ranges of a length, each as a share of all, beside the exact share.
struct Distribution {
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
  Unit unit = Unit::Number;
  std::optional<Estimate> measured;
  bool exactAgrees = false;     // the exact value, rounded as the caption rounds, is the claim
  bool measuredAgrees = false;  // the claim lies within the measurement's 95 % interval
};

// The slump graph's data: balances over sessions at each checkpoint, drawn from the counts.
struct Slump {
  struct Band {
    std::uint64_t game = 0;
    double q05 = 0, q25 = 0, q50 = 0, q75 = 0, q95 = 0;
  };
  struct Sample {
    std::uint64_t session = 0;
    std::vector<std::int64_t> balances;  // at the checkpoints' games
  };
  struct Bin {
    std::int64_t from = 0, to = 0;  // final balances from, up to but not including to
    std::uint64_t count = 0;
  };
  std::uint64_t sessions = 0;
  std::uint64_t gamesPerSession = 0;
  std::vector<std::uint64_t> games;  // the checkpoints
  std::vector<Band> bands;
  std::vector<Sample> samples;
  std::vector<Bin> finals;
};

struct Report {
  const Results* results = nullptr;
  std::uint64_t games = 0;
  std::int64_t playMs = 0;
  std::vector<Topic> topics;
  std::vector<Distribution> distributions;
  struct Quantile {
    double q = 0;
    double balance = 0;
  };
  std::vector<Quantile> balanceQuantiles;  // empty without complete sessions
  std::vector<Claim> claims;
};

// How the intervals are made, in one line.
extern const char* const kIntervalsNote;

Report makeReport(const Results& results, const ExactFigures& exact);
std::string reportText(const Report& report);
nlohmann::ordered_json reportJson(const Report& report);
Slump slumpData(const Results& results);

}  // namespace quindaro::sim
