#pragma once

// The data the slump graph draws, plain values with no Qt: the report makes it from a run's
// counts, and the graph draws it knowing nothing of where it comes from.

#include <cstdint>
#include <string>
#include <vector>

namespace quindaro::sim {

// What the slump graph shows: the eco balance of many sessions against the games played.
// Every session starts at balance 0 before its first game; the graph draws that origin
// itself, so the checkpoints start after game 0.
struct SlumpPlotData {
  std::uint64_t sessions = 0;
  std::uint64_t gamesPerSession = 0;
  // Empty: "QUINDARO: <sessions> sessions of <games> games".
  std::string title;

  // The quantiles of the balance over all sessions just after game `game` (its payout
  // included), in ascending order of games.
  struct Band {
    std::uint64_t game = 0;
    double q05 = 0, q25 = 0, q50 = 0, q75 = 0, q95 = 0;
  };
  std::vector<Band> bands;

  // One session's balance at the checkpoints of `bands`, in the same order. Entries beyond
  // the last band are not drawn.
  struct Sample {
    std::uint64_t session = 0;
    std::vector<std::int64_t> balance;
  };
  std::vector<Sample> samples;

  // `count` sessions ended with a balance b, from <= b < to. A bin with to <= from holds the
  // single balance `from`.
  struct Bin {
    std::int64_t from = 0, to = 0;
    std::uint64_t count = 0;
  };
  std::vector<Bin> finals;

  // Beside the chart, the histogram of the final balances; a graph of one session in play has
  // none (its chart then takes the width).
  bool histogram = true;

  // What the picture says, in the words of whoever shows it. An empty legend label leaves
  // its entry out (one session has no bands to name).
  struct Words {
    std::string outer = "5–95 % of sessions";
    std::string inner = "25–75 %";
    std::string median = "median";
    std::string breakEven = "break-even";
    std::string games = "games";
    std::string eco = "eco points";
    std::string sessions = "sessions";
    std::string finalBalance = "final balance";
    std::string noGames = "no games played";
    std::string noSessions = "no sessions";
  };
  Words words;
};

}  // namespace quindaro::sim
