// The invariants every run's counts obey, checked on each file read and after each merge:
// a file whose parts do not add up is refused rather than reported.

#include <string>

#include "sim/engine/checked.h"
#include "sim/engine/run.h"

namespace quindaro::sim {

namespace {

// The first broken invariant, thrown as its sentence.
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

// The cast back to signed lets a negative total that a caller had cast to unsigned reappear as the
// negative value it was.
std::string number(UInt128 n) { return int128Text(static_cast<Int128>(n)); }

// The first value is the one found and the second the one required, so a mismatch ends in "(7, not
// 8)". A negative total cast to unsigned becomes a huge number and so cannot pass for a valid
// count.
void expectEqual(UInt128 a, UInt128 b, const std::string& what) {
  expect(a == b, what + " (" + number(a) + ", not " + number(b) + ")");
}

// How many values a histogram counts, and the sum of key times count.
struct Totals {
  UInt128 count = 0;
  Int128 sum = 0;
  Int128 squares = 0;
};

// For {2: 3, 5: 1} the count is 4, the sum 2x3 + 5x1 = 11 and the squares 4x3 + 25x1 = 37. Every
// step is checked and throws CountOverflow; squares are computed on request, since they outgrow
// the type soonest, and stay 0 otherwise.
Totals totals(const Histogram& h, bool squares = false) {
  Totals t;
  for (const auto& [key, n] : h) {
    addChecked(t.count, static_cast<UInt128>(n));
    const Int128 k = key;
    const auto times = static_cast<Int128>(n);
    addChecked(t.sum, productChecked(k, times));
    if (squares) addChecked(t.squares, productChecked(productChecked(k, k), times));
  }
  return t;
}

// The keys lie within [least, most].
void expectKeys(const Histogram& h, std::int64_t least, std::int64_t most,
                const std::string& what) {
  // The histogram is ordered by key, so its first and last keys bound all the others. Emptiness is
  // tested first because an empty one has no first key to read.
  expect(h.empty() || (h.begin()->first >= least && h.rbegin()->first <= most),
         what + " has a length outside " + std::to_string(least) + " to " + std::to_string(most));
}

// Rounds up without adding to `games` first, which could wrap near the top of the type: 0 games
// give 0 batches, kBatchGames give 1, and one game more gives 2.
std::uint64_t batchesOf(std::uint64_t games) {
  return games / kBatchGames + (games % kBatchGames != 0);
}

// Throws Broken at the first rule that fails, or CountOverflow from a checked sum. The order
// matters: the signs are tested first, because later comparisons read the sums as unsigned.
void check(const Results& r) {
  const Tally& t = r.tally;
  const Moments& m = t.moments;
  const std::uint64_t perSession = r.run.gamesPerSession;
  const auto sum = [&](Var v) { return m.sum(v); };
  // Meaningful only for a sum already known not to be negative; any variable read through it must
  // be in the list below.
  const auto wide = [&](Var v) { return static_cast<UInt128>(m.sum(v)); };

  // Counts of things that happen (games, reaches, lengths) are never negative.
  for (const Var v : {Var::GamesNormal,
                      Var::GamesKakuhen,
                      Var::ReachesNormal,
                      Var::ReachesKakuhen,
                      Var::HitsNormal,
                      Var::HitsKakuhen,
                      Var::ChainHit1,
                      Var::ChainHit2,
                      Var::ChainHit3,
                      Var::ChainHit4,
                      Var::ChainOut1,
                      Var::ChainOut2,
                      Var::Lamps,
                      Var::GameMs,
                      Var::PlayMs,
                      Var::Chains,
                      Var::ChainJackpots,
                      Var::DroughtsNormal,
                      Var::DroughtGamesNormal,
                      Var::DroughtsKakuhen,
                      Var::DroughtGamesKakuhen}) {
    expect(sum(v) >= 0, "counts.batches.sums: " + std::string(varName(v)) + " is negative");
  }
  for (int i = 0; i < kVars; ++i) {
    // The diagonal entry (i, i) holds the sum of the variable's squares over the batches.
    const Int128 square = m.products[static_cast<std::size_t>(Moments::at(i, i))];
    const Int128 s = m.sums[static_cast<std::size_t>(i)];
    // A sum of squares, and by Cauchy-Schwarz (sum x)^2 <= batches x sum x^2.
    const UInt128 magnitude =
        s < 0 ? UInt128{0} - static_cast<UInt128>(s) : static_cast<UInt128>(s);
    // Batches of 3 and 5 have sum 8 and squares 34, and 64 <= 2 x 34 = 68 holds; squares of 30
    // would give 60 and be refused. A bound too large for 128 bits counts as met.
    UInt128 bound = 0;
    const bool huge = __builtin_mul_overflow(static_cast<UInt128>(m.batches),
                                             static_cast<UInt128>(square), &bound);
    expect(square >= 0 && (huge || magnitude * magnitude <= bound),
           "counts.batches.products: the squares of " + std::string(varName(static_cast<Var>(i))) +
               " cannot come from its sums");
  }

  // Every game is part of a complete session or of one cut short.
  UInt128 cutGames = 0;
  std::uint64_t batches = 0;
  for (const auto& [session, games] : r.coverage.cut) {
    addChecked(cutGames, static_cast<UInt128>(games));
    // Batches do not run across sessions, so each cut session is rounded up by itself.
    addChecked(batches, batchesOf(games));
  }
  // Cut sessions count here too: this is the limit for unfinished chains and droughts, of which a
  // session leaves at most one each.
  const std::uint64_t played = t.sessions + r.coverage.cut.size();
  const UInt128 games = wide(Var::GamesNormal) + wide(Var::GamesKakuhen);
  // Widened before multiplying, so that sessions x games is formed in 128 bits.
  expectEqual(games, static_cast<UInt128>(t.sessions) * perSession + cutGames,
              "counts.batches.sums: the games are not complete sessions x " +
                  std::to_string(perSession) + " + the games of those cut short");
  // With sessions of kBatchGames + 1 games, three complete ones need 3 x 2 = 6 batches, not the
  // rounded-up total of their games.
  addChecked(batches, productChecked(t.sessions, batchesOf(perSession)));
  expectEqual(m.batches, batches, "counts.batches.count does not match the games played");

  for (const int mode : {kNormalMode, kKakuhenMode}) {
    const bool normal = mode == kNormalMode;
    const std::string name = normal ? "normal" : "kakuhen";
    const Var g = normal ? Var::GamesNormal : Var::GamesKakuhen;
    const Var reaches = normal ? Var::ReachesNormal : Var::ReachesKakuhen;
    const Var hits = normal ? Var::HitsNormal : Var::HitsKakuhen;
    expect(sum(reaches) <= sum(g),
           "counts.batches.sums: more reaches than games in " + name + " mode");
    expect(sum(hits) <= sum(reaches),
           "counts.batches.sums: more hits than reaches in " + name + " mode");
  }
  const UInt128 hits = wide(Var::HitsNormal) + wide(Var::HitsKakuhen);
  const UInt128 reaches = wide(Var::ReachesNormal) + wide(Var::ReachesKakuhen);
  expect(wide(Var::Lamps) <= hits, "counts.batches.sums: more premium lamps than hits");
  UInt128 chainStarts = 0;
  for (const Var v : {Var::ChainHit1, Var::ChainHit2, Var::ChainHit3, Var::ChainHit4,
                      Var::ChainOut1, Var::ChainOut2}) {
    chainStarts += wide(v);
  }
  expect(chainStarts <= reaches, "counts.batches.sums: more presentation chains than reaches");

  const Totals lengths = totals(t.gameLengthHistogram());
  // Count and sum are both compared: a game moved to another length keeps the count but changes
  // the sum.
  expectEqual(lengths.count, games, "counts.game_lengths_ms does not count every game");
  expectEqual(static_cast<UInt128>(lengths.sum), wide(Var::GameMs),
              "counts.game_lengths_ms does not add up to game_ms");

  const Totals chains = totals(t.chains);
  // A chain's key is its number of jackpots, at least 1. {1: 5, 3: 2} stands for 7 chains and 11
  // jackpots.
  expectKeys(t.chains, 1, INT64_MAX, "counts.chains.completed");
  expectEqual(chains.count, wide(Var::Chains),
              "counts.chains.completed does not count every chain");
  expectEqual(static_cast<UInt128>(chains.sum), wide(Var::ChainJackpots),
              "counts.chains.completed does not add up to chain_jackpots");
  // Not an equality: chain_jackpots covers completed chains only, so the hits of an unfinished one
  // are left over.
  expect(wide(Var::ChainJackpots) <= hits, "counts.chains: more jackpots in chains than hits");
  expect(t.unfinishedChains <= played, "counts.chains.unfinished exceeds the sessions played");

  UInt128 droughts = 0, censored = 0;
  for (const int mode : {kNormalMode, kKakuhenMode}) {
    const bool normal = mode == kNormalMode;
    const std::string path = std::string("counts.droughts.") + (normal ? "normal" : "kakuhen");
    const DroughtCounts& d = t.droughts[mode];
    const Totals completed = totals(d.completed);
    // Unlike a chain, a drought may have length 0, and none can outlast its session.
    expectKeys(d.completed, 0, static_cast<std::int64_t>(perSession), path + ".completed");
    expectEqual(completed.count, wide(normal ? Var::DroughtsNormal : Var::DroughtsKakuhen),
                path + ".completed does not count every drought");
    expectEqual(static_cast<UInt128>(completed.sum),
                wide(normal ? Var::DroughtGamesNormal : Var::DroughtGamesKakuhen),
                path + ".completed does not add up to its games");
    droughts += completed.count;
    censored += d.censored;
    // The sign is tested before the cast to unsigned. With no unfinished drought the longest must
    // be 0.
    expect(d.longestCensored >= 0 && static_cast<std::uint64_t>(d.longestCensored) <= perSession &&
               (d.censored > 0 || d.longestCensored == 0),
           path + ".longest_censored is out of range");
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) {
      const std::string mark = " at " + std::to_string(kDroughtMarks[k]) + " games";
      expect(d.reached[k] <= d.eligible[k],
             path + ": more droughts reached" + mark + " than could");
      if (k > 0) {
        // The marks rise, so a drought that reaches one has reached those before it, and neither
        // count may grow from mark to mark.
        expect(d.reached[k] <= d.reached[k - 1] && d.eligible[k] <= d.eligible[k - 1],
               path + ": more droughts reach" + mark + " than a shorter length");
      }
      // Completed droughts at least as long as the mark; lower_bound includes a length equal to
      // it.
      UInt128 longer = 0;
      for (auto it = d.completed.lower_bound(kDroughtMarks[k]); it != d.completed.end(); ++it) {
        longer += it->second;
      }
      // Whatever the completed droughts do not explain must come from unfinished ones. At a mark
      // of 100, {40: 3, 100: 2, 150: 1} explains 3, so a reached count of 4 needs at least one
      // censored drought. The first test also keeps the unsigned subtraction from wrapping.
      expect(longer <= d.reached[k] && d.reached[k] - longer <= d.censored,
             path + ".reached" + mark + " does not match the droughts' lengths");
    }
  }
  // Each hit ends exactly one drought, in one mode or the other.
  expectEqual(droughts, hits, "counts.droughts: the completed droughts are not the hits");
  expect(censored <= played, "counts.droughts: more unfinished droughts than sessions played");

  const Totals finals = totals(t.finalBalances, true);
  expectEqual(finals.count, t.sessions,
              "counts.sessions.final_balances does not count every complete session");
  // Compared as signed values, since balances can be negative: -10 and 30 give sum 20 and squares
  // 1000.
  expect(finals.sum == t.balanceSum, "counts.sessions.balance_sum does not match final_balances");
  expect(finals.squares == t.balanceSquares,
         "counts.sessions.balance_squares does not match final_balances");
  for (const Histogram& h : t.checkpoints) {
    expectEqual(totals(h).count, t.sessions,
                "counts.sessions.checkpoints do not count every complete session");
  }
  std::uint64_t sampled = 0;
  for (const SessionSpan& span : r.coverage.complete) {
    // The limit on s also ends the loop early on a very long span.
    for (std::uint64_t s = span.first; s <= span.last && s < kSampleSessions; ++s) {
      expect(t.samples.count(s) == 1,
             "counts.sessions.samples lacks complete session " + std::to_string(s));
      ++sampled;
    }
  }
  // Every expected session was found above, so an equal size leaves no room for an extra one.
  expect(t.samples.size() == sampled, "counts.sessions.samples holds a session not complete");
}

}  // namespace

// An empty result means that every rule held. An overflow is reported as an inconsistency too,
// while other exceptions pass through to the caller.
std::optional<std::string> inconsistency(const Results& results) {
  try {
    check(results);
  } catch (const Broken& broken) {
    return broken.what;
  } catch (const CountOverflow&) {
    return "the counts add up to more than their type holds";
  }
  return std::nullopt;
}

}  // namespace quindaro::sim
