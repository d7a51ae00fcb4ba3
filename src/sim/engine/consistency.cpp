// The relations every run's counts obey, each with the reason it holds, checked on each file
// read and after each merge: a file whose parts do not add up is refused rather than reported.
//
// Each relation holds for one session, complete or cut short, and is a sum or a bound that
// sums keep, so it holds for any set of sessions and any merge of such sets. The machine's
// rules give the figures' meaning: a game started outside kakuhen mode costs kGameCost eco
// points and one in kakuhen mode nothing; every jackpot's celebration pays kJackpotPayout before
// the next game starts; a game has at most one reach, one hit and one jackpot. Below, G is the
// games per session, b = min(G, kBatchGames) the most games in a batch, "played" the sessions
// complete or cut short, and x a figure's value in one batch.
//
// Batches and games
//   - every figure counts events, time or eco points moved one way: x >= 0;
//   - the games are complete sessions x G plus the games of those cut short, in batches of
//     kBatchGames of a session's games, the last one shorter: the batches and the sum of the
//     squares of the games per batch follow from the sessions' games alone;
// Figures counted twice, equal in every batch (so their sums, and the sum of the squares of
// their difference, are equal and 0):
//   - spent = kGameCost x normal-mode games; paid = kJackpotPayout x hits;
//   - hits = kakuhen jackpots + normal jackpots: each jackpot bumps board slot 12 or 13 once;
//   - chains = normal jackpots: a chain ends with its first normal jackpot;
//   - completed droughts = hits, mode by mode: a drought ends with the hit of its last game and
//     is played in one mode, since the mode changes only at a jackpot;
//   - every reach starts one presentation (Hit1-4 on a hit, Out1-2 on a miss), and each kind's
//     board slots count those of its presentations: normal = Hit1, Hit2, Out1; super and group
//     share Hit3, Hit4 and Out2;
//   - play time = the games' lengths + the first start's delay (Timer8's interval) per session
//     played (in sums: play time runs from Start, the games from the first game's start);
// Bounds
//   - reaches <= games and hits <= reaches in each mode, lamps <= hits, promotions <= kakuhen
//     jackpots (a promotion is one);
//   - squares: (sum x)^2 <= batches x sum x^2 (Cauchy-Schwarz) and sum x^2 <= max x x sum x,
//     with max x the sum itself or, when less, the most a batch can hold: b (one per game), b x
//     kGameCost for spent, b x kJackpotPayout for paid, b x the longest game for game time (and the
//     first start's delay more for play time), G for chain jackpots and drought games (the chains,
//     and the droughts, that end in one batch are apart within one session); the products of the
//     figures are those of vectors (a Gram matrix): positive semi-definite, and 0 for a figure
//     whose squares sum to 0;
// Histograms, each counting as many as the figure it details, with that figure's sum:
//   - game lengths: every game, adding up to game time;
//   - chains: every chain that ended, of 1 to G jackpots, adding up to chain jackpots; every
//     hit is in one chain, so the hits not in completed chains are those of the unfinished
//     ones, at least one each, and none when none is unfinished; at most one per session;
//   - droughts, by mode: every completed one, of 1 to G games (the hit's game included),
//     adding up to drought games; each game of a mode is in one drought of that mode, so the
//     games not in completed droughts are those of the unfinished ones (censored, at most one
//     per session), at least one and at most the longest unfinished each;
//   - drought marks d: droughts that reached d are among those that could (eligible), fewer
//     for a longer d; they are the completed ones at least d long and some unfinished ones,
//     among them at least one when the longest unfinished is at least d, and none when it is
//     shorter; the eligible ones began by game played - d + 1 of their session, so in each
//     mode they are at most the droughts begun (completed and unfinished), over both modes at
//     most one per game up to there, and at least one per session of at least d games (the
//     drought its first game begins);
//   - final balances: every complete session, adding up to balance_sum and balance_squares,
//     each within what G games can pay or cost (-kGameCost x G to kJackpotPayout x G); their
//     sum is paid - spent over those sessions' games, so it is paid - spent of all games when
//     none was cut short, and otherwise differs by what the games cut short paid or cost;
//   - checkpoints: every complete session at each, in bins within what the games up to there
//     can pay or cost; the last checkpoint is the last game, so its bins are the final
//     balances binned;
//   - samples: each complete sampled session, none other; its balances move between
//     checkpoints (and from 0 at Start) by no more than the games between can pay or cost,
//     fall in bins its checkpoints hold, and end on a final balance.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machine/rules.h"
#include "sim/engine/checked.h"
#include "sim/engine/run.h"
#include "timers/roster.h"

namespace quindaro::sim {

namespace {

constexpr Int128 kCost = rules::kGameCost;
constexpr Int128 kPayout = rules::kJackpotPayout;
// The first game starts when Timer8 first runs after Start, at its interval as created.
constexpr Int128 kFirstStartMs = kRoster[static_cast<std::size_t>(TimerId::Timer8)].interval;
// A product matrix may be singular, as figures counted twice are equal; its rounding in long
// double is some 10^-17 of its diagonal, far below this margin.
constexpr long double kSemiDefiniteMargin = 1e-12L;

// The first broken relation, thrown as its sentence.
struct Broken {
  // Completes the refusal text: a sentence that starts with the path of the offending field, as in
  // "counts.droughts: ...". It leaves through inconsistency() as a returned string.
  std::string what;
};

// The sentence is built by the caller before the test, so it costs the same whether or not the
// rule holds; that matters inside loops.
void expect(bool holds, const std::string& what) {
  if (!holds) throw Broken{what};
}

std::string number(Int128 n) { return int128Text(n); }

void expectEqual(Int128 a, Int128 b, const std::string& what) {
  expect(a == b, what + " (" + number(a) + ", not " + number(b) + ")");
}

Int128 sum(Int128 a, Int128 b) { return sumChecked(a, b); }
Int128 times(Int128 a, Int128 b) { return productChecked(a, b); }

// How many values a histogram counts, and the sums of its keys and of their squares.
struct Totals {
  Int128 count = 0;
  Int128 sum = 0;
  Int128 squares = 0;
};

Totals totals(const Histogram& h, bool squares = false) {
  Totals t;
  for (const auto& [key, n] : h) {
    const Int128 k = key;
    const Int128 count = n;
    addChecked(t.count, count);
    addChecked(t.sum, times(k, count));
    if (squares) addChecked(t.squares, times(times(k, k), count));
  }
  return t;
}

Totals totals(const std::vector<std::uint64_t>& dense) {
  Totals t;
  for (std::size_t ms = 0; ms < dense.size(); ++ms) {
    addChecked(t.count, static_cast<Int128>(dense[ms]));
    addChecked(t.sum, times(static_cast<Int128>(ms), dense[ms]));
  }
  return t;
}

// The keys lie within [least, most].
void expectKeys(const Histogram& h, Int128 least, Int128 most, const std::string& what) {
  expect(h.empty() || (h.begin()->first >= least && h.rbegin()->first <= most),
         what + " has a key outside " + number(least) + " to " + number(most));
}

// A figure counted twice: the weighted sum of the figures is 0 in every batch.
struct Term {
  Var var;
  Int128 weight;
};
struct Identity {
  std::vector<Term> terms;
  std::string says;
};

std::vector<Identity> identities() {
  using V = Var;
  const std::string cost = std::to_string(rules::kGameCost);
  const std::string payout = std::to_string(rules::kJackpotPayout);
  return {
      {{{V::Spent, 1}, {V::GamesNormal, -kCost}}, "spent is " + cost + " per normal-mode game"},
      {{{V::Paid, 1}, {V::HitsNormal, -kPayout}, {V::HitsKakuhen, -kPayout}},
       "paid is " + payout + " per hit"},
      {{{V::HitsNormal, 1}, {V::HitsKakuhen, 1}, {V::KakuhenJackpots, -1}, {V::NormalJackpots, -1}},
       "the hits are the kakuhen and the normal jackpots"},
      {{{V::Chains, 1}, {V::NormalJackpots, -1}}, "the chains are the normal jackpots"},
      {{{V::DroughtsNormal, 1}, {V::HitsNormal, -1}}, "the normal droughts are the normal hits"},
      {{{V::DroughtsKakuhen, 1}, {V::HitsKakuhen, -1}},
       "the kakuhen droughts are the kakuhen hits"},
      {{{V::ChainHit1, 1},
        {V::ChainHit2, 1},
        {V::ChainHit3, 1},
        {V::ChainHit4, 1},
        {V::ChainOut1, 1},
        {V::ChainOut2, 1},
        {V::ReachesNormal, -1},
        {V::ReachesKakuhen, -1}},
       "the presentations are the reaches"},
      {{{V::ChainHit1, 1},
        {V::ChainHit2, 1},
        {V::ChainHit3, 1},
        {V::ChainHit4, 1},
        {V::HitsNormal, -1},
        {V::HitsKakuhen, -1}},
       "the hit presentations are the hits"},
      {{{V::NormalHits, 1}, {V::ChainHit1, -1}, {V::ChainHit2, -1}},
       "the normal reaches' hits are Hit1 and Hit2"},
      {{{V::NormalMisses, 1}, {V::ChainOut1, -1}}, "the normal reaches' misses are Out1"},
      {{{V::SuperHits, 1}, {V::GroupHits, 1}, {V::ChainHit3, -1}, {V::ChainHit4, -1}},
       "the super and group reaches' hits are Hit3 and Hit4"},
      {{{V::SuperMisses, 1}, {V::GroupMisses, 1}, {V::ChainOut2, -1}},
       "the super and group reaches' misses are Out2"},
  };
}

// How many batches a session of `games` games has, and the sum of their squared sizes.
Int128 batchesOf(std::uint64_t games) { return games / kBatchGames + (games % kBatchGames != 0); }
Int128 squaredBatchesOf(std::uint64_t games) {
  const Int128 rest = games % kBatchGames;
  return times(games / kBatchGames, kBatchGames * kBatchGames) + rest * rest;
}

// Whether the symmetric matrix (the lower triangle, row by row) is positive semi-definite,
// up to the margin: Cholesky's factoring of it scaled to a unit diagonal, plus the margin.
bool semiDefinite(const std::vector<std::vector<long double>>& a) {
  const std::size_t n = a.size();
  std::vector<std::vector<long double>> l(n, std::vector<long double>(n, 0));
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      long double s = a[i][j] + (i == j ? kSemiDefiniteMargin : 0);
      for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
      if (i == j) {
        if (!(s > 0)) return false;
        l[i][i] = std::sqrt(s);
      } else {
        l[i][j] = s / l[j][j];
      }
    }
  }
  return true;
}

class Check {
 public:
  explicit Check(const Results& r)
      : r_(r), t_(r.tally), m_(r.tally.moments), games_(r.run.gamesPerSession) {
    for (const auto& [session, games] : r.coverage.cut) addChecked(cutGames_, Int128{games});
    played_ = sum(t_.sessions, r.coverage.cut.size());
  }

  void all() {
    batchesAndGames();
    countedTwice();
    bounds();
    squares();
    gameLengths();
    chains();
    for (const int mode : {kNormalMode, kKakuhenMode}) droughts(mode);
    droughtMarks();
    balances();
    samples();
  }

 private:
  Int128 s(Var v) const { return m_.sum(v); }
  Int128 product(Var a, Var b) const { return m_.product(a, b); }
  Int128 hits() const { return s(Var::HitsNormal) + s(Var::HitsKakuhen); }
  // The most a balance can move in `games` games, down and up.
  static Int128 lowest(Int128 games) { return times(-kCost, games); }
  static Int128 highest(Int128 games) { return times(kPayout, games); }

  void batchesAndGames() {
    for (int v = 0; v < kVars; ++v) {
      expect(m_.sums[static_cast<std::size_t>(v)] >= 0,
             "counts.batches.sums: " + std::string(varName(static_cast<Var>(v))) + " is negative");
    }
    const Int128 games = s(Var::GamesNormal) + s(Var::GamesKakuhen);
    expectEqual(games, sum(times(t_.sessions, games_), cutGames_),
                "counts.batches.sums: the games are not complete sessions x " +
                    std::to_string(games_) + " + the games of those cut short");
    Int128 batches = times(t_.sessions, batchesOf(games_));
    Int128 squares = times(t_.sessions, squaredBatchesOf(games_));
    for (const auto& [session, cut] : r_.coverage.cut) {
      addChecked(batches, batchesOf(cut));
      addChecked(squares, squaredBatchesOf(cut));
    }
    expectEqual(m_.batches, batches, "counts.batches.count does not match the games played");
    const Int128 gameSquares = sum(sum(product(Var::GamesNormal, Var::GamesNormal),
                                       times(2, product(Var::GamesNormal, Var::GamesKakuhen))),
                                   product(Var::GamesKakuhen, Var::GamesKakuhen));
    expectEqual(gameSquares, squares,
                "counts.batches.products: the squares of the games per batch do not match the "
                "sessions' games");
  }

  void countedTwice() {
    for (const Identity& identity : identities()) {
      Int128 total = 0;
      Int128 squares = 0;
      for (const Term& a : identity.terms) {
        addChecked(total, times(a.weight, s(a.var)));
        for (const Term& b : identity.terms) {
          addChecked(squares, times(times(a.weight, b.weight), product(a.var, b.var)));
        }
      }
      expect(total == 0 && squares == 0,
             "counts.batches: not in every batch does " + identity.says);
    }
    expectEqual(s(Var::PlayMs), sum(s(Var::GameMs), times(kFirstStartMs, played_)),
                "counts.batches.sums: play_ms is not game_ms + " + number(kFirstStartMs) +
                    " ms per session played");
  }

  void bounds() {
    for (const int mode : {kNormalMode, kKakuhenMode}) {
      const bool normal = mode == kNormalMode;
      const std::string name = normal ? "normal" : "kakuhen";
      const Var reaches = normal ? Var::ReachesNormal : Var::ReachesKakuhen;
      const Var hits = normal ? Var::HitsNormal : Var::HitsKakuhen;
      expect(s(reaches) <= s(normal ? Var::GamesNormal : Var::GamesKakuhen),
             "counts.batches.sums: more reaches than games in " + name + " mode");
      expect(s(hits) <= s(reaches),
             "counts.batches.sums: more hits than reaches in " + name + " mode");
    }
    expect(s(Var::Lamps) <= hits(), "counts.batches.sums: more premium lamps than hits");
    expect(s(Var::Promotions) <= s(Var::KakuhenJackpots),
           "counts.batches.sums: more promotions than kakuhen jackpots");
  }

  // The most one batch can hold of each figure.
  Int128 mostPerBatch(Var v) const {
    const Int128 games = std::min<std::uint64_t>(games_, kBatchGames);
    const Int128 longest = t_.gameLengths.empty() ? 0 : t_.gameLengths.size() - 1;
    switch (v) {
      case Var::Spent:
        return games * kCost;
      case Var::Paid:
        return games * kPayout;
      case Var::GameMs:
        return games * longest;
      case Var::PlayMs:
        return games * longest + kFirstStartMs;
      case Var::ChainJackpots:
      case Var::DroughtGamesNormal:
      case Var::DroughtGamesKakuhen:
        return games_;
      default:
        return games;
    }
  }

  void squares() {
    std::vector<int> spread;  // figures whose squares do not sum to 0
    for (int i = 0; i < kVars; ++i) {
      const Var v = static_cast<Var>(i);
      const std::string name(varName(v));
      const Int128 square = product(v, v);
      const Int128 x = s(v);
      UInt128 bound = 0;
      const bool huge = __builtin_mul_overflow(static_cast<UInt128>(m_.batches),
                                               static_cast<UInt128>(square), &bound);
      expect(square >= 0 && (huge || static_cast<UInt128>(x) * static_cast<UInt128>(x) <= bound),
             "counts.batches.products: the squares of " + name + " are fewer than its sums allow");
      // x^2 <= max x x, and no batch holds more than the sum.
      expect(square <= times(std::min(mostPerBatch(v), x), x),
             "counts.batches.products: the squares of " + name + " are more than its sums allow");
      for (int j = 0; j < kVars; ++j) {
        expect(square != 0 || product(v, static_cast<Var>(j)) == 0,
               "counts.batches.products: " + name + " is 0 in every batch, but not its products");
      }
      if (square != 0) spread.push_back(i);
    }
    std::vector<std::vector<long double>> scaled(spread.size());
    for (std::size_t i = 0; i < spread.size(); ++i) {
      const auto vi = static_cast<Var>(spread[i]);
      for (std::size_t j = 0; j <= i; ++j) {
        const auto vj = static_cast<Var>(spread[j]);
        scaled[i].push_back(static_cast<long double>(product(vi, vj)) /
                            std::sqrt(static_cast<long double>(product(vi, vi)) *
                                      static_cast<long double>(product(vj, vj))));
      }
    }
    expect(semiDefinite(scaled),
           "counts.batches.products: cannot be the products of the batches' figures (the "
           "matrix is not positive semi-definite)");
  }

  void gameLengths() {
    const Totals lengths = totals(t_.gameLengths);
    expectEqual(lengths.count, s(Var::GamesNormal) + s(Var::GamesKakuhen),
                "counts.game_lengths_ms does not count every game");
    expectEqual(lengths.sum, s(Var::GameMs), "counts.game_lengths_ms does not add up to game_ms");
  }

  void chains() {
    const Totals chains = totals(t_.chains);
    expectKeys(t_.chains, 1, games_, "counts.chains.completed");
    expectEqual(chains.count, s(Var::Chains), "counts.chains.completed does not count every chain");
    expectEqual(chains.sum, s(Var::ChainJackpots),
                "counts.chains.completed does not add up to chain_jackpots");
    const Int128 outside = hits() - s(Var::ChainJackpots);
    expect(outside >= t_.unfinishedChains,
           "counts.chains: fewer hits outside completed chains than unfinished chains");
    expect(t_.unfinishedChains > 0 || outside == 0,
           "counts.chains: hits outside completed chains, and no unfinished chain");
    expect(t_.unfinishedChains <= played_, "counts.chains.unfinished exceeds the sessions played");
  }

  void droughts(int mode) {
    const bool normal = mode == kNormalMode;
    const std::string path = std::string("counts.droughts.") + (normal ? "normal" : "kakuhen");
    const DroughtCounts& d = t_.droughts[mode];
    const Totals completed = totals(d.completed);
    expectKeys(d.completed, 1, games_, path + ".completed");
    expectEqual(completed.count, s(normal ? Var::DroughtsNormal : Var::DroughtsKakuhen),
                path + ".completed does not count every drought");
    expectEqual(completed.sum, s(normal ? Var::DroughtGamesNormal : Var::DroughtGamesKakuhen),
                path + ".completed does not add up to its games");
    expect(d.censored == 0 ? d.longestCensored == 0
                           : d.longestCensored >= 1 && d.longestCensored <= Int128{games_},
           path + ".longest_censored is out of range");
    const Int128 rest = s(normal ? Var::GamesNormal : Var::GamesKakuhen) - completed.sum;
    expect(rest >= d.censored && rest <= times(d.censored, d.longestCensored),
           path + ": the games outside completed droughts do not fit the unfinished ones");
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) {
      const std::string mark = " at " + std::to_string(kDroughtMarks[k]) + " games";
      expect(d.reached[k] <= d.eligible[k],
             path + ": more droughts reached" + mark + " than could");
      expect(k == 0 || (d.reached[k] <= d.reached[k - 1] && d.eligible[k] <= d.eligible[k - 1]),
             path + ": more droughts reach" + mark + " than a shorter length");
      Int128 longer = 0;
      for (auto it = d.completed.lower_bound(kDroughtMarks[k]); it != d.completed.end(); ++it) {
        longer += it->second;
      }
      const Int128 unfinished = Int128{d.reached[k]} - longer;
      expect(unfinished >= 0 && unfinished <= d.censored,
             path + ".reached" + mark + " does not match the droughts' lengths");
      expect((unfinished > 0) == (d.longestCensored >= kDroughtMarks[k]),
             path + ".reached" + mark + " does not match longest_censored");
      expect(d.eligible[k] <= sum(completed.count, d.censored),
             path + ".eligible" + mark + " exceeds the droughts begun");
    }
  }

  void droughtMarks() {
    Int128 censored = 0;
    for (const DroughtCounts& d : t_.droughts) censored += d.censored;
    expect(censored <= played_, "counts.droughts: more unfinished droughts than sessions played");
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) {
      const auto mark = static_cast<std::uint64_t>(kDroughtMarks[k]);
      // Sessions of at least d games, and their games up to game - d + 1.
      const auto early = [mark](std::uint64_t games) -> Int128 {
        return games < mark ? 0 : games - mark + 1;
      };
      Int128 longEnough = games_ >= mark ? t_.sessions : 0;
      Int128 starts = times(t_.sessions, early(games_));
      for (const auto& [session, games] : r_.coverage.cut) {
        longEnough += games >= mark;
        starts += early(games);
      }
      const Int128 eligible =
          Int128{t_.droughts[kNormalMode].eligible[k]} + t_.droughts[kKakuhenMode].eligible[k];
      const std::string says = "counts.droughts.*.eligible at " + std::to_string(mark) + " games: ";
      expect(eligible <= starts, says + "more than one per game that can begin one");
      expect(eligible >= longEnough, says + "fewer than one per session long enough");
    }
  }

  void balances() {
    const Totals finals = totals(t_.finalBalances, true);
    expectEqual(finals.count, t_.sessions,
                "counts.sessions.final_balances does not count every complete session");
    expect(finals.sum == t_.balanceSum,
           "counts.sessions.balance_sum does not match final_balances");
    expect(finals.squares == t_.balanceSquares,
           "counts.sessions.balance_squares does not match final_balances");
    expectKeys(t_.finalBalances, lowest(games_), highest(games_), "counts.sessions.final_balances");
    // Paid - spent of all games is the final balances' sum plus what the games cut short moved.
    const Int128 moved = sum(s(Var::Paid), -s(Var::Spent)) - t_.balanceSum;
    expect(moved >= lowest(cutGames_) && moved <= highest(cutGames_),
           "counts.sessions.balance_sum does not match paid - spent (" + number(moved) +
               " apart, with " + number(cutGames_) + " games cut short)");

    const SlumpGrid grid = SlumpGrid::forGames(games_);
    expect(t_.checkpoints.size() == grid.games.size(),
           "counts.sessions.checkpoints: " + std::to_string(t_.checkpoints.size()) +
               " checkpoints, not " + std::to_string(grid.games.size()));
    for (std::size_t k = 0; k < t_.checkpoints.size(); ++k) {
      const Histogram& h = t_.checkpoints[k];
      expectEqual(totals(h).count, t_.sessions,
                  "counts.sessions.checkpoints do not count every complete session");
      const Int128 games = grid.games[k];
      expectKeys(h, grid.binOf(static_cast<std::int64_t>(lowest(games))),
                 grid.binOf(static_cast<std::int64_t>(highest(games))),
                 "counts.sessions.checkpoints[" + std::to_string(k) + "]");
    }
    Histogram binned;
    for (const auto& [balance, n] : t_.finalBalances) binned[grid.binOf(balance)] += n;
    expect(binned == t_.checkpoints.back(),
           "counts.sessions.checkpoints: the last is not the final balances binned");
  }

  void samples() {
    std::uint64_t sampled = 0;
    for (const SessionSpan& span : r_.coverage.complete) {
      for (std::uint64_t s = span.first; s <= span.last && s < kSampleSessions; ++s) {
        expect(t_.samples.count(s) == 1,
               "counts.sessions.samples lacks complete session " + std::to_string(s));
        ++sampled;
      }
    }
    expect(t_.samples.size() == sampled, "counts.sessions.samples holds a session not complete");
    const SlumpGrid grid = SlumpGrid::forGames(games_);
    for (const auto& [session, balances] : t_.samples) {
      const std::string says = "counts.sessions.samples: session " + std::to_string(session);
      expect(balances.size() == grid.games.size(),
             says + " has " + std::to_string(balances.size()) + " balances, not " +
                 std::to_string(grid.games.size()));
      Int128 before = 0, at = 0;
      for (std::size_t k = 0; k < balances.size(); ++k) {
        const Int128 games = grid.games[k] - at;
        const Int128 move = Int128{balances[k]} - before;
        expect(move >= lowest(games) && move <= highest(games),
               says + " moves more by game " + std::to_string(grid.games[k]) +
                   " than its games can pay or cost");
        expect(
            t_.checkpoints[k].count(grid.binOf(balances[k])) == 1,
            says + " is in a bin its checkpoint lacks, at game " + std::to_string(grid.games[k]));
        before = balances[k];
        at = grid.games[k];
      }
      expect(t_.finalBalances.count(balances.back()) == 1,
             says + " ends on a balance no session ends on");
    }
  }

  const Results& r_;
  const Tally& t_;
  const Moments& m_;
  const std::uint64_t games_;
  Int128 cutGames_ = 0;
  Int128 played_ = 0;
};

}  // namespace

std::optional<std::string> inconsistency(const Results& results) {
  try {
    Check(results).all();
  } catch (const Broken& broken) {
    return broken.what;
  } catch (const CountOverflow&) {
    return "the counts add up to more than their type holds";
  }
  return std::nullopt;
}

}  // namespace quindaro::sim
