#pragma once

// Estimates from merged counts, each with two intervals: its 95 % interval, and the wider
// bound a correct run's measurement leaves only with a given small chance (the judgement's).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "sim/engine/tally.h"
#include "sim/interval/interval.h"

namespace quindaro::sim {

struct Estimate {
  double value = 0;
  std::optional<Range> interval;  // 95 %, when there is enough data to make one
  std::optional<Range> bound;     // the judgement's, at the tail chance asked for

  // The estimate as 1 / value (a rate as "1 in N"), its ranges turned over; a range that
  // reaches 0 or below reaches infinity once turned. No value when the rate is 0.
  std::optional<Estimate> inverted() const;
  Estimate scaled(double factor) const;
  // Ranges cut to what the figure can be, e.g. [0, 1] for a share.
  Estimate clamped(double low, double high) const;
};

// A sum of batch figures with small integer weights, e.g. Paid - Spent.
struct Combination {
  std::vector<std::pair<Var, int>> terms;

  Combination(Var v) : terms{{v, 1}} {}  // NOLINT: a single figure reads as itself
  Combination(std::initializer_list<std::pair<Var, int>> t) : terms(t) {}
  static Combination sumOf(std::initializer_list<Var> vars);
  // This minus other, term by term.
  Combination minus(const Combination& other) const;
};

// The total of a combination over all batches.
std::int64_t total(const Moments& m, const Combination& c);

// How many batches a combination's total is spread over: (sum)^2 / (sum of squares), which is
// the number of batches when they hold equal parts and 1 when one batch holds it all.
double effectiveBatches(const Moments& m, const Combination& c);

// An interval over batches is trusted when the run has at least kMinBatches batches and the
// events the figure rests on number at least kMinEvents, spread over at least kMinSpread
// batches' worth (effectiveBatches). Below that the ratio's spread between batches says too
// little about its spread between runs: over many seeds such intervals cover the exact value
// far less often than they claim (bench/quindaro_sim_coverage shows it).
inline constexpr std::uint64_t kMinBatches = 10;
inline constexpr std::int64_t kMinEvents = 25;
inline constexpr double kMinSpread = 5;
bool enoughEvidence(const Moments& m, const Combination& events);

// numerator / denominator of the totals, with the ratio estimator's ranges from the spread
// between batches (the delta method, Student t with batches - 1 degrees of freedom). Batches
// of consecutive games carry the games' correlation (kakuhen mode lasts several games), which
// a binomial interval would ignore. No value when the denominator is 0; no ranges with fewer
// than two batches. `tail` is the bound's two-sided chance.
std::optional<Estimate> ratioEstimate(const Moments& m, const Combination& numerator,
                                      const Combination& denominator, double tail);

// k of n independent trials: the Wilson score interval (0 exactly with no event, 1 with no
// miss) and the Clopper-Pearson bound, exact for any n however small the tail.
std::optional<Estimate> trialsEstimate(std::uint64_t k, std::uint64_t n, double tail);

// The mean of n values from their exact sum and sum of squares, with Student t ranges.
std::optional<Estimate> meanEstimate(std::uint64_t n, Int128 sum, Int128 squares, double tail);

// The upper (1 - tail / 2) point of Student's t with the given degrees of freedom (> 0).
double studentT(double tail, double degreesOfFreedom);

// The q-quantile (0 <= q <= 1) of the values a histogram counts, interpolated between order
// statistics as most statistics packages do by default; the histogram must not be empty.
double quantile(const Histogram& h, double q);

}  // namespace quindaro::sim
