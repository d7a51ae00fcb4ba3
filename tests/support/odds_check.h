#pragma once

// Every exact figure against a seeded simulation. Free of any test framework, so that the long
// check in bench/ checks exactly what the unit suite checks, only on more games: the engine's
// measurements and the model's exact values, two routes to the same numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
#include "sim/report/report.h"

namespace quindaro::sim {

struct Deviation {
  std::string figure;
  double measured = 0;
  double exact = 0;
  double sigma = 0;  // standard error of the measurement
  double z() const { return sigma > 0 ? std::fabs(measured - exact) / sigma : 0; }
};

struct OddsCheck {
  std::uint64_t games = 0;
  std::vector<Deviation> checked;
  std::vector<std::string> failures;  // figures further than the bound, with their numbers
};

namespace detail {

// The spread of a ratio of sums between independent groups: the delta method again, here over
// groups of whole sessions, which shares no correlation at all between groups.
inline double groupRatioSigma(const std::vector<double>& parts, const std::vector<double>& wholes) {
  double u = 0, w = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    u += parts[i];
    w += wholes[i];
  }
  if (w <= 0 || parts.size() < 2) return 0;
  const double r = u / w;
  double residual = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    residual += (parts[i] - r * wholes[i]) * (parts[i] - r * wholes[i]);
  }
  const double n = static_cast<double>(parts.size());
  return std::sqrt(residual * n / (n - 1)) / w;
}

inline double share(const std::map<std::int64_t, double>& m, std::int64_t from, std::int64_t to) {
  double total = 0, part = 0;
  for (const auto& [k, p] : m) {
    total += p;
    if (k >= from && k <= to) part += p;
  }
  return total > 0 ? part / total : 0;
}

}  // namespace detail

// Plays `groups` independent groups of sessions (seeded, each group its own sessions of one
// run) and compares with the model: every report figure that has an exact value, by its own
// interval; and every bin of the chain, drought and game-length distributions, by the spread
// between groups (never less than the binomial spread). A figure fails when it lies more than
// `bound` standard errors from its exact value.
inline OddsCheck checkOdds(std::uint64_t seed, std::uint64_t gamesPerSession,
                           std::uint64_t sessionsPerGroup, std::uint64_t groups, unsigned jobs,
                           double bound) {
  const RunIdentity run{QUINDARO_VERSION, seed, gamesPerSession, sessionsPerGroup * groups};
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  std::vector<Results> parts;
  for (std::uint64_t g = 0; g < groups; ++g) {
    parts.push_back(playSessions(run, {{g * sessionsPerGroup, (g + 1) * sessionsPerGroup - 1}},
                                 jobs, stop, finished));
  }
  Results all = parts.front();
  for (std::size_t g = 1; g < parts.size(); ++g) mergeInto(all, parts[g]);
  const ExactFigures exact = exactFigures(gamesPerSession);
  const Report report = makeReport(all, exact);

  OddsCheck check;
  check.games = report.games;
  const auto judge = [&](Deviation d) {
    if (d.z() > bound ||
        (d.sigma == 0 && std::fabs(d.measured - d.exact) > 1e-9 * std::fabs(d.exact))) {
      check.failures.push_back(d.figure + ": measured " + std::to_string(d.measured) + ", exact " +
                               std::to_string(d.exact) + ", sigma " + std::to_string(d.sigma) +
                               " (" + std::to_string(d.z()) + " sigma)");
    }
    check.checked.push_back(std::move(d));
  };

  for (const Topic& topic : report.topics) {
    for (const Figure& f : topic.figures) {
      if (!f.exact || !f.measured) continue;
      const std::string name = topic.key + "." + f.key;
      const double value = f.measured->value, x = *f.exact;
      // Every range holds its own value and runs forwards; else the distance below means
      // nothing (a negative reach would let any figure pass).
      for (const auto& range : {f.measured->interval, f.measured->bound}) {
        if (range && !(range->first <= value && value <= range->second)) {
          check.failures.push_back(name + ": " + std::to_string(value) + " outside its range " +
                                   std::to_string(range->first) + " to " +
                                   std::to_string(range->second));
        }
      }
      if (f.judgement == Judgement::TooFewGames) {
        check.failures.push_back(name + ": too few games to judge on this many");
        continue;
      }
      if (!f.measured->interval) {
        // Shortest and longest game: measured within what is possible.
        if (f.differs()) check.failures.push_back(name + " is " + std::to_string(value));
        continue;
      }
      // A 95 % interval reaches about 1.96 standard errors to each side; Student t and Wilson
      // reach a little further, which only makes sigma larger here. The side towards the exact
      // value is the one that counts.
      const auto [low, high] = *f.measured->interval;
      const double reach = x >= value ? high - value : value - low;
      judge({name, value, x, reach / 1.959964});
    }
  }

  struct Binned {
    std::string name;
    std::int64_t from, to;
    double exact;
    std::vector<double> counts, totals;
  };
  std::vector<Binned> bins;
  for (const Distribution& d : report.distributions) {
    for (const Distribution::Bin& bin : d.bins) {
      if (bin.exact)
        bins.push_back(
            {d.key + "[" + std::to_string(bin.from) + "]", bin.from, bin.to, *bin.exact, {}, {}});
    }
  }
  for (const Results& part : parts) {
    const Report r = makeReport(part, exact);
    std::size_t i = 0;
    for (const Distribution& d : r.distributions) {
      for (const Distribution::Bin& bin : d.bins) {
        if (!bin.exact) continue;
        bins[i].counts.push_back(static_cast<double>(bin.count));
        bins[i].totals.push_back(static_cast<double>(d.total));
        ++i;
      }
    }
  }
  for (const Binned& b : bins) {
    double count = 0, total = 0;
    for (std::size_t g = 0; g < b.counts.size(); ++g) {
      count += b.counts[g];
      total += b.totals[g];
    }
    if (total == 0) continue;
    const double binomial = std::sqrt(std::max(b.exact * (1 - b.exact), 1e-12) / total);
    judge({b.name, count / total, b.exact,
           std::max(detail::groupRatioSigma(b.counts, b.totals), binomial)});
  }
  return check;
}

}  // namespace quindaro::sim
