#pragma once

// The exact counts of a simulation run. Every measured figure is an integer count, a sum, a
// maximum or a histogram, so that the counts of sessions played on any number of threads or
// shards add up to exactly the counts of one run; statistics come only from merged counts.

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "sim/engine/int128.h"
#include "sim/model/exact_model.h"  // kDroughtMarks: the drought lengths both sides report on

namespace quindaro::sim {

// An integer key (ms, games, jackpots, eco points) to how often it was seen.
using Histogram = std::map<std::int64_t, std::uint64_t>;

// How many values a histogram counts (CountOverflow when that outgrows 64 bits).
std::uint64_t countOf(const Histogram& h);

// Per-mode arrays are indexed by the model's kNormalMode and kKakuhenMode: a game's mode is
// kakuhen mode as `Tkaku` stands at its start.

// What is summed over each batch of consecutive games of a session. The spread of these sums
// between batches gives the confidence intervals, so every figure that is a ratio of two
// counts needs both counts here.
enum class Var : int {
  GamesNormal,
  GamesKakuhen,
  ReachesNormal,
  ReachesKakuhen,
  HitsNormal,
  HitsKakuhen,
  KakuhenJackpots,  // board slot 12: kakuhen-symbol jackpots and promotions
  NormalJackpots,   // board slot 13
  Promotions,       // board slot 23: re-lottery promotions
  NormalHits,       // board slots 14 to 19: reaches by the kind that counts them
  NormalMisses,
  SuperHits,
  SuperMisses,
  GroupHits,
  GroupMisses,
  ChainHit1,  // reaches by the presentation chain the lottery starts
  ChainHit2,
  ChainHit3,
  ChainHit4,
  ChainOut1,
  ChainOut2,
  Lamps,           // hits that light the premium lamp
  Spent,           // eco points paid to play
  Paid,            // eco points won
  GameMs,          // sum of the lengths of the games
  PlayMs,          // virtual time, from Start for a session's first batch
  Chains,          // chains that ended
  ChainJackpots,   // their jackpots
  DroughtsNormal,  // droughts completed, by the mode they are played in
  DroughtGamesNormal,
  DroughtsKakuhen,
  DroughtGamesKakuhen,
};
inline constexpr int kVars = static_cast<int>(Var::DroughtGamesKakuhen) + 1;
// Each figure's name in the results file.
std::string_view varName(Var v);
inline constexpr int kProducts = kVars * (kVars + 1) / 2;

// Sums over batches and their second moments. Products of batch sums outgrow 64 bits over
// long runs, so they are kept in 128.
struct Moments {
  std::uint64_t batches = 0;
  std::array<std::int64_t, kVars> sums{};
  std::array<Int128, kProducts> products{};  // lower triangle, row by row: (i, j), j <= i

  static constexpr int at(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : at(j, i); }
  std::int64_t sum(Var v) const { return sums[static_cast<std::size_t>(v)]; }
  Int128 product(Var a, Var b) const {
    return products[static_cast<std::size_t>(at(static_cast<int>(a), static_cast<int>(b)))];
  }
  void addBatch(const std::array<std::int64_t, kVars>& batch);
  void add(const Moments& other);
};

struct DroughtCounts {
  Histogram completed;         // lengths of the droughts that ended in a jackpot
  std::uint64_t censored = 0;  // droughts still running at a session's end
  std::int64_t longestCensored = 0;
  // Per mark d: droughts whose first game came early enough to reach d within the session,
  // and those among them that did.
  std::array<std::uint64_t, kDroughtMarks.size()> eligible{};
  std::array<std::uint64_t, kDroughtMarks.size()> reached{};

  void add(const DroughtCounts& other);
};

// 1, 2 or 5 times a power of ten: the smallest such step at least x (and at least 1).
std::uint64_t roundStep(double x);

// Which checkpoints the slump graph samples and how finely balances there are binned; both
// follow from the games per session alone, so every shard of a run uses the same grid.
struct SlumpGrid {
  std::uint64_t step = 1;
  std::vector<std::uint64_t> games;  // step, 2 x step, ..., and the session's last game
  std::int64_t binWidth = 1;         // balances at checkpoints kept to this many eco points

  static SlumpGrid forGames(std::uint64_t gamesPerSession);
  bool operator==(const SlumpGrid&) const = default;
  // The bin a balance falls in: floor(balance / binWidth).
  std::int64_t binOf(std::int64_t balance) const;
};

struct Tally {
  Moments moments;
  std::vector<std::uint64_t> gameLengths;  // by ms: how many games took that long
  Histogram chains;                        // lengths of the chains that ended
  std::uint64_t unfinishedChains = 0;
  std::array<DroughtCounts, kModeCount> droughts;

  // Over the sessions played to their end.
  std::uint64_t sessions = 0;
  Histogram finalBalances;
  Int128 balanceSum = 0;
  Int128 balanceSquares = 0;
  std::vector<Histogram> checkpoints;                          // per checkpoint: bins of balances
  std::map<std::uint64_t, std::vector<std::int64_t>> samples;  // the first sessions' balances

  // Adds the counts of other sessions. Every part is a sum, a maximum or a union keyed by
  // session, so the order in which tallies are added never shows in the result.
  // Throws CountOverflow when a sum outgrows its type, leaving this tally part added.
  void add(const Tally& other);
  void addGameLength(std::int64_t ms);
  Histogram gameLengthHistogram() const;
};

// Sessions whose balances are drawn one by one in the slump graph: those with index below.
inline constexpr std::uint64_t kSampleSessions = 5;
// Consecutive games of a session summed into one batch.
inline constexpr std::uint64_t kBatchGames = 1000;

}  // namespace quindaro::sim
