/*
 * Defines each figure of a run's report once and compares what the run measured with what the
 * model expects. Each definition pairs a measure over the Tally with, where the model has one, an
 * exact value from ExactFigures. evaluateFigures walks the table, which is built on first use;
 * evaluate takes the estimate, drops its ranges when too few events support it, and judges the
 * exact value against the bound. The bound's tail is one closing chance split over the judged
 * figures, so adding or removing one such figure shifts the tail given to all the others.
 */
#include "sim/report/figure_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "sim/report/format.h"

namespace quindaro::sim {

namespace {

using C = Combination;

// Events counted separately per mode or outcome are added up here, so that a figure over the whole
// run uses one combination. The balance is paid minus spent: 900 paid and 1,000 spent give -100.
const C kReaches = C::sumOf({Var::ReachesNormal, Var::ReachesKakuhen});
const C kHits = C::sumOf({Var::HitsNormal, Var::HitsKakuhen});
const C kJackpots = C::sumOf({Var::KakuhenJackpots, Var::NormalJackpots});
const C kBalance{{Var::Paid, 1}, {Var::Spent, -1}};

// The arrays by mode share one index, 0 for normal and 1 for kakuhen, and the same index goes into
// the model's arrays and the tally's droughts. Reordering one of them alone would compare one
// mode's counts with the other's exact value.
constexpr std::array<Var, kModeCount> kModeGames{Var::GamesNormal, Var::GamesKakuhen};
constexpr std::array<Var, kModeCount> kModeReaches{Var::ReachesNormal, Var::ReachesKakuhen};
constexpr std::array<Var, kModeCount> kModeHits{Var::HitsNormal, Var::HitsKakuhen};
constexpr std::array<Var, kModeCount> kModeDroughts{Var::DroughtsNormal, Var::DroughtsKakuhen};
constexpr std::array<Var, kModeCount> kModeDroughtGames{Var::DroughtGamesNormal,
                                                        Var::DroughtGamesKakuhen};
constexpr std::array<const char*, kModeCount> kModeKeys{"normal", "kakuhen"};
constexpr std::array<const char*, kModeCount> kModeNames{"normal mode", "kakuhen mode"};

// The place of an entry in kKinds is also its index into the model's kindShare and kindHitRate, so
// the order has to match theirs.
struct Kind {
  const char* key;
  const char* name;
  Var hits, misses;
};
constexpr std::array<Kind, kKindCount> kKinds{{
    {"normal", "normal reach", Var::NormalHits, Var::NormalMisses},
    {"super", "super reach", Var::SuperHits, Var::SuperMisses},
    {"group", "group super reach", Var::GroupHits, Var::GroupMisses},
}};
// As with the kinds, an entry's place in kPresentations is its index into the model's
// presentationShare.
struct Presentation {
  const char* key;
  Var var;
};
constexpr std::array<Presentation, kPresentationCount> kPresentations{{
    {"Hit1", Var::ChainHit1},
    {"Hit2", Var::ChainHit2},
    {"Hit3", Var::ChainHit3},
    {"Hit4", Var::ChainHit4},
    {"Out1", Var::ChainOut1},
    {"Out2", Var::ChainOut2},
}};

// The topics, in the order the report shows them. A figure names its topic by an id, so that
// none can name a topic that is not shown.
enum class TopicId {
  Play,
  NormalMode,
  KakuhenMode,
  Jackpots,
  Presentations,
  EcoPoints,
  Droughts,
  GameLengths,
  Sessions,
};
struct TopicName {
  TopicId id;
  const char* key;
  const char* title;
};
constexpr std::array<TopicName, 9> kTopics{{
    {TopicId::Play, "play", "Play"},
    {TopicId::NormalMode, "normal_mode", "Normal mode"},
    {TopicId::KakuhenMode, "kakuhen_mode", "Kakuhen mode"},
    {TopicId::Jackpots, "jackpots", "Jackpots"},
    {TopicId::Presentations, "presentations", "Presentations"},
    {TopicId::EcoPoints, "eco_points", "Eco points"},
    {TopicId::Droughts, "droughts", "Droughts (games up to a jackpot)"},
    {TopicId::GameLengths, "game_lengths", "Game lengths"},
    {TopicId::Sessions, "sessions", "Sessions (final eco balance)"},
}};
// evaluateFigures uses a topic's id as its index, so a row out of place would file figures under
// the wrong title. The last check takes the number of ids from Sessions (8 + 1 = 9 rows), which
// must therefore stay the last enumerator.
constexpr bool inIdOrder() {
  for (std::size_t i = 0; i < kTopics.size(); ++i) {
    if (static_cast<std::size_t>(kTopics[i].id) != i) return false;
  }
  return static_cast<std::size_t>(TopicId::Sessions) + 1 == kTopics.size();
}
static_assert(inIdOrder(), "kTopics holds every topic once, at the place of its id");
constexpr std::array<TopicId, kModeCount> kModeTopics{TopicId::NormalMode, TopicId::KakuhenMode};

// How a figure's ranges are made, which decides when they are trusted.
enum class Method {
  Batches,   // a ratio of counts, over batches: trusted with enough batches and events
  Trials,    // k of n independent trials: always
  Sessions,  // a mean over sessions: with enough sessions and events
  Extreme,   // the shortest or longest seen: its bound is what is possible
};

using Measure = std::function<std::optional<Estimate>(const Tally&, double tail)>;
using Exact = std::function<std::optional<double>(const ExactFigures&)>;

// One figure, defined once: where it is shown, how it is measured from the exact counts and
// how its ranges are made, its exact value from the model, and the events its judgement
// rests on.
struct Definition {
  // The measure and the exact value must come out in the same unit, for evaluate compares them
  // directly and converts neither.
  TopicId topic;
  std::string key;
  std::string label;
  Unit unit;
  Method method;
  // Gets the tail as an argument, because the tail depends on the number of judged figures, which
  // is known only once the table is complete.
  Measure measure;
  Exact exact;                        // empty when the model has no value for it
  std::vector<Combination> evidence;  // each must be enoughEvidence for the ranges to stand
};

// An absent estimate stays absent, so callers can pass on a ratio that could not be formed without
// testing it first.
std::optional<Estimate> times(const std::optional<Estimate>& e, double factor) {
  if (!e) return std::nullopt;
  return e->scaled(factor);
}

std::optional<Estimate> oneIn(const std::optional<Estimate>& e) {
  if (!e) return std::nullopt;
  return e->inverted();
}

// part / whole, kept within [0, 1]; it rests on the parts and on the rest.
Definition share(TopicId topic, std::string key, std::string label, const C& part, const C& whole,
                 Exact exact) {
  // The part must be a subset of the whole. Both the part and the remainder serve as evidence,
  // since a share near 1 has plenty of parts but few exceptions: 995 of 1,000 rests on just 5 of
  // them. The lambda copies both combinations, as it lives on in the table after the arguments are
  // gone.
  return {topic,
          std::move(key),
          std::move(label),
          Unit::Share,
          Method::Batches,
          [part, whole](const Tally& t, double tail) {
            // The delta method's range is symmetric about the ratio and can reach below 0 or above
            // 1, so a share near either end needs the clamp.
            std::optional<Estimate> e = ratioEstimate(t.moments, part, whole, tail);
            if (e) e = e->clamped(0, 1);
            return e;
          },
          std::move(exact),
          {part, whole.minus(part)}};
}

// A ratio of counts, scaled, resting on the given events.
Definition ratio(TopicId topic, std::string key, std::string label, Unit unit, const C& num,
                 const C& den, double scale, Exact exact, std::vector<C> evidence) {
  // The scale applies to the measured side alone, so the exact function must already return the
  // scaled value. With a scale of 3,600,000, 100 games in 1,800,000 ms become 200 per hour.
  // Nothing is clamped, as such a ratio may be negative or above 1.
  return {topic,
          std::move(key),
          std::move(label),
          unit,
          Method::Batches,
          [num, den, scale](const Tally& t, double tail) {
            return times(ratioEstimate(t.moments, num, den, tail), scale);
          },
          std::move(exact),
          std::move(evidence)};
}

// Sum of k x weight over a map of expected counts, over the sum of weights; nothing when
// nothing is expected.
std::optional<double> meanOf(const std::map<std::int64_t, double>& weights) {
  // The weights need not add up to 1: expecting 2 droughts of 10 games and 1 of 20 gives (20 + 20)
  // / 3, about 13.3.
  double sum = 0, total = 0;
  for (const auto& [k, w] : weights) {
    sum += static_cast<double>(k) * w;
    total += w;
  }
  // Written as a negation so that a NaN total is refused along with zero.
  if (!(total > 0)) return std::nullopt;
  return sum / total;
}

// A drought still open when its session ended counts with the length it had reached, so the result
// can exceed every completed one. The completed lengths are keyed in ascending order, which makes
// the last key the longest; without any drought the result is 0.
std::int64_t longestDrought(const Tally& t) {
  std::int64_t longest = 0;
  for (const DroughtCounts& d : t.droughts) {
    longest = std::max(longest, d.longestCensored);
    if (!d.completed.empty()) longest = std::max(longest, d.completed.rbegin()->first);
  }
  return longest;
}

// The histogram is ordered by length, so its first and last keys are the extremes and the counts
// do not matter. If the shortest game seen took 4,200 ms, the bound runs from minus infinity to
// 4,200: an exact shortest of 4,000 agrees, while 4,500 differs, since a shorter game was seen.
std::optional<Estimate> extreme(const Histogram& h, bool shortest) {
  if (h.empty()) return std::nullopt;
  const auto v = static_cast<double>(shortest ? h.begin()->first : h.rbegin()->first);
  // The possible extreme lies beyond the one seen: at most the shortest, at least the longest.
  const double inf = std::numeric_limits<double>::infinity();
  return Estimate{v, std::nullopt, shortest ? Range{-inf, v} : Range{v, inf}};
}

// The jackpot rate starts as a share to take over its key, label and evidence, then gets another
// unit and measure. Its exact function returns the model's "one in" number as it is, so only the
// measured side is inverted.
std::vector<Definition> modeFigures(int mode) {
  const Var games = kModeGames[mode], reaches = kModeReaches[mode], hits = kModeHits[mode];
  const TopicId topic = kModeTopics[mode];
  Definition rate = share(topic, "jackpot_rate", "jackpot rate", hits, games,
                          [mode](const ExactFigures& e) { return e.jackpotOneIn[mode]; });
  rate.unit = Unit::OneIn;
  rate.measure = [hits, games](const Tally& t, double tail) {
    // The clamp has to come before the inversion: a range reaching below 0 would otherwise turn
    // into negative "one in" values. A rate of 0.0025 becomes one in 400.
    std::optional<Estimate> e = ratioEstimate(t.moments, hits, games, tail);
    return e ? oneIn(e->clamped(0, 1)) : std::nullopt;
  };
  return {share(topic, "share_of_games", "share of games", games, kGames,
                [mode](const ExactFigures& e) { return e.gameShare[mode]; }),
          share(topic, "reach_rate", "reach rate", reaches, games,
                [mode](const ExactFigures& e) { return e.reachRate[mode]; }),
          share(topic, "hits_per_reach", "hits per reach", hits, reaches,
                [mode](const ExactFigures& e) { return e.hitPerReach[mode]; }),
          rate};
}

// A kind's reaches are its hits plus its misses. With 30 hits and 70 misses among 400 reaches, its
// share is 100 / 400 = 25 % and its hit rate 30 / 100 = 30 %. The loop indexes are captured by
// value, because the lambdas run long after the loops have ended.
std::vector<Definition> presentationFigures() {
  std::vector<Definition> list;
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    const Kind& kind = kKinds[k];
    const C reaches = C::sumOf({kind.hits, kind.misses});
    list.push_back(share(TopicId::Presentations, std::string(kind.key) + "_share",
                         std::string(kind.name) + ", share of reaches", reaches, kReaches,
                         [k](const ExactFigures& e) { return e.kindShare[k]; }));
    list.push_back(share(TopicId::Presentations, std::string(kind.key) + "_hit_rate",
                         std::string(kind.name) + ", hit rate", kind.hits, reaches,
                         [k](const ExactFigures& e) { return e.kindHitRate[k]; }));
  }
  for (std::size_t p = 0; p < kPresentations.size(); ++p) {
    const Presentation& chain = kPresentations[p];
    list.push_back(share(TopicId::Presentations, std::string(chain.key) + "_share",
                         std::string("chain ") + chain.key + ", share of reaches", chain.var,
                         kReaches, [p](const ExactFigures& e) { return e.presentationShare[p]; }));
  }
  return list;
}

// The chance that a drought reaches a mark, over both modes or in one: droughts are
// independent trials, each begun where the last ended.
Definition reaching(std::size_t d, std::optional<int> mode) {
  // Without a mode the counts of both are added before dividing, so each mode weighs by its
  // eligible droughts: 3 of 40 and 1 of 10 give 4 of 50, or 8 %, not the average of the two rates.
  // A mode adds a suffix to the key, which keeps the three figures of one mark distinct.
  const std::string games = std::to_string(kDroughtMarks[d]);
  const std::string key = "reaching_" + games + (mode ? std::string("_") + kModeKeys[*mode] : "");
  const std::string label = mode ? "  for one begun in " + std::string(kModeNames[*mode])
                                 : "chance of reaching " + games + " games";
  return {TopicId::Droughts,
          key,
          label,
          Unit::Share,
          Method::Trials,
          [d, mode](const Tally& t, double tail) {
            std::uint64_t k = 0, n = 0;
            for (int m = 0; m < kModeCount; ++m) {
              if (mode && m != *mode) continue;
              k += t.droughts[m].reached[d];
              n += t.droughts[m].eligible[d];
            }
            return trialsEstimate(k, n, tail);
          },
          [d, mode](const ExactFigures& e) -> std::optional<double> {
            // The model may hold fewer marks than kDroughtMarks; a mark it lacks yields no exact
            // value, and the figure is shown without a judgement.
            if (d >= e.droughtMarks.size()) return std::nullopt;
            const DroughtMark& mark = e.droughtMarks[d];
            if (mode) return mark.probability[*mode];
            // With no drought able to reach the mark in a session, the chance is undefined.
            double eligible = 0;
            for (const double x : mark.eligible) eligible += x;
            if (!(eligible > 0)) return std::nullopt;
            return mark.overall;
          },
          {}};
}

std::vector<Definition> droughtFigures() {
  std::vector<Definition> list;
  for (int mode = 0; mode < kModeCount; ++mode) {
    list.push_back(
        ratio(TopicId::Droughts, std::string("mean_") + kModeKeys[mode],
              std::string("mean, ") + kModeNames[mode], Unit::Number, kModeDroughtGames[mode],
              kModeDroughts[mode], 1,
              [mode](const ExactFigures& e) { return meanOf(e.completedDroughts[mode]); },
              {kModeDroughts[mode]}));
  }
  // The overall chance goes in before its two modes, as their indented labels ("for one begun in
  // ...") make sense only beneath it.
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    list.push_back(reaching(d, std::nullopt));
    for (int mode = 0; mode < kModeCount; ++mode) list.push_back(reaching(d, mode));
  }
  list.push_back({TopicId::Droughts,
                  "longest",
                  "longest (complete or not)",
                  Unit::Number,
                  Method::Extreme,
                  [](const Tally& t, double) {
                    // No interval and no bound: with no exact value to compare, this figure is
                    // only shown, never judged.
                    return std::optional(Estimate{static_cast<double>(longestDrought(t)),
                                                  std::nullopt, std::nullopt});
                  },
                  {},
                  {}});
  return list;
}

// Lists the definitions in reading order: evaluateFigures groups them by topic but keeps this
// order within each. It must not reach figureTable, directly or through figureTail, for that would
// re-enter the initialisation it is part of.
std::vector<Definition> buildTable() {
  std::vector<Definition> table{
      ratio(TopicId::Play, "games_per_hour", "games per hour", Unit::Number, kGames, Var::PlayMs,
            3'600'000.0, [](const ExactFigures& e) { return e.gamesPerHour; }, {kGames})};
  for (int mode = 0; mode < kModeCount; ++mode) {
    for (Definition& d : modeFigures(mode)) table.push_back(std::move(d));
  }
  // Evidence is chosen per figure and need not be its denominator. The eco point ratios rest on
  // jackpots, so a run with many games but few jackpots still shows their values, without ranges.
  const std::vector<Definition> rest[] = {
      {share(TopicId::Jackpots, "kakuhen_share", "kakuhen share of jackpots", Var::KakuhenJackpots,
             kJackpots, [](const ExactFigures& e) { return e.kakuhenShare; }),
       share(TopicId::Jackpots, "promotions_per_jackpot", "re-lottery promotions per jackpot",
             Var::Promotions, kJackpots,
             [](const ExactFigures& e) { return e.promotionsPerJackpot; }),
       share(TopicId::Jackpots, "lamp_share", "premium lamp, share of hits", Var::Lamps, kHits,
             [](const ExactFigures& e) { return e.lampShare; }),
       ratio(TopicId::Jackpots, "chain_mean", "chain length, mean (jackpots)", Unit::Number,
             Var::ChainJackpots, Var::Chains, 1,
             [](const ExactFigures& e) { return meanOf(e.completedChains); }, {Var::Chains})},
      presentationFigures(),
      {ratio(TopicId::EcoPoints, "per_game", "per game", Unit::Number, kBalance, kGames, 1,
             [](const ExactFigures& e) { return e.ecoPerGame; }, {kJackpots}),
       ratio(TopicId::EcoPoints, "per_hour", "per hour", Unit::Number, kBalance, Var::PlayMs,
             3'600'000.0, [](const ExactFigures& e) { return e.ecoPerHour; }, {kJackpots}),
       ratio(TopicId::EcoPoints, "payout_ratio", "payout ratio (paid / spent)", Unit::Number,
             Var::Paid, Var::Spent, 1, [](const ExactFigures& e) { return e.payoutRatio; },
             {kJackpots}),
       ratio(TopicId::EcoPoints, "per_jackpot", "paid per jackpot", Unit::Number, Var::Paid,
             kJackpots, 1,
             [](const ExactFigures& e) -> std::optional<double> {
               // With no jackpots expected the quotient would be infinite or NaN, so the model
               // gives no value.
               if (!(e.expected.jackpots > 0)) return std::nullopt;
               return e.expected.paid / e.expected.jackpots;
             },
             {kJackpots})},
      droughtFigures(),
      {ratio(TopicId::GameLengths, "mean", "mean", Unit::Ms, Var::GameMs, kGames, 1,
             [](const ExactFigures& e) { return e.meanGameMs; }, {kReaches}),
       {TopicId::GameLengths,
        "shortest",
        "shortest (exact: shortest possible)",
        Unit::Ms,
        Method::Extreme,
        [](const Tally& t, double) { return extreme(t.gameLengthHistogram(), true); },
        [](const ExactFigures& e) { return static_cast<double>(e.shortestGameMs); },
        {}},
       {TopicId::GameLengths,
        "longest",
        "longest (exact: longest possible)",
        Unit::Ms,
        Method::Extreme,
        [](const Tally& t, double) { return extreme(t.gameLengthHistogram(), false); },
        [](const ExactFigures& e) { return static_cast<double>(e.longestGameMs); },
        {}}},
      {{TopicId::Sessions,
        "mean_balance",
        "mean final balance",
        Unit::Number,
        Method::Sessions,
        [](const Tally& t, double tail) {
          // The count, the sum and the sum of squares are enough for a mean and its spread, so the
          // sessions' balances are not gone through again.
          return meanEstimate(t.sessions, t.balanceSum, t.balanceSquares, tail);
        },
        [](const ExactFigures& e) { return e.expected.balance; },
        {kJackpots}},
       {TopicId::Sessions,
        "ahead",
        "chance of ending ahead",
        Unit::Share,
        Method::Trials,
        [](const Tally& t, double tail) {
          std::uint64_t ahead = 0;
          // Starts at the first balance above 0, so breaking even is not ending ahead. With 3
          // sessions at -50, 2 at 0 and 4 at 100, it counts 4 of 9.
          for (auto it = t.finalBalances.upper_bound(0); it != t.finalBalances.end(); ++it) {
            ahead += it->second;
          }
          return trialsEstimate(ahead, t.sessions, tail);
        },
        {},
        {}}},
  };
  for (const std::vector<Definition>& part : rest) {
    for (const Definition& d : part) table.push_back(d);
  }
  return table;
}

// A local static is built once, on the first call, even when several threads arrive together, and
// the reference stays good until the program exits.
const std::vector<Definition>& figureTable() {
  static const std::vector<Definition> table = buildTable();
  return table;
}

// Each figure's two-sided chance of crossing its bound on a correct run.
double figureTail() { return kClosingChance / static_cast<double>(judgedFigures()); }

// Sessions stand in for batches where a figure is a mean over sessions, hence the same minimum. A
// definition without evidence passes the second test, as all_of holds for an empty list; this is
// what lets trials and extremes keep their ranges in the smallest run.
bool trusted(const Definition& d, const Tally& t) {
  if (d.method == Method::Sessions && t.sessions < kMinBatches) return false;
  return std::all_of(d.evidence.begin(), d.evidence.end(),
                     [&](const C& events) { return enoughEvidence(t.moments, events); });
}

Figure evaluate(const Definition& d, const Tally& t, const ExactFigures& e) {
  Figure f{d.key,
           d.label,
           d.unit,
           d.measure(t, figureTail()),
           d.exact ? d.exact(e) : std::nullopt,
           Judgement::None};
  // An infinite or NaN exact value counts as none. This must precede the judgement, where a NaN
  // would fail both comparisons and be reported as a difference.
  if (f.exact && !std::isfinite(*f.exact)) f.exact.reset();
  // Only the ranges go; the measured value itself is still reported. The missing bound is what the
  // judgement below reads as too few games.
  if (f.measured && !trusted(d, t)) {
    f.measured->interval.reset();
    f.measured->bound.reset();
  }
  // A figure lacking either side keeps the judgement None. The bound includes its ends: from 0.24
  // to 0.26, an exact 0.26 agrees and 0.27 differs.
  if (f.exact && f.measured) {
    const std::optional<Range>& bound = f.measured->bound;
    f.judgement = !bound                                                  ? Judgement::TooFewGames
                  : bound->first <= *f.exact && *f.exact <= bound->second ? Judgement::Agrees
                                                                          : Judgement::Differs;
  }
  return f;
}

}  // namespace

// Counts from the definitions alone, whatever the run held, so figures that end as too few games
// still take their part of the closing chance and the bounds do not depend on the outcome.
// Extremes are judged too but left out here, because their bounds do not use the tail.
std::size_t judgedFigures() {
  const auto& table = figureTable();
  return static_cast<std::size_t>(
      std::count_if(table.begin(), table.end(), [](const Definition& d) {
        return static_cast<bool>(d.exact) && d.method != Method::Extreme;
      }));
}

// The limits and odds are put in from the constants and the table, so the text follows when they
// change. A tail is told as its reciprocal: were the closing chance 0.001 and 50 figures judged,
// the tail would be 0.00002, or once in 50,000 runs.
std::string intervalsNote() {
  const double tail = figureTail();
  return "95 % intervals: ratios of counts by the delta method over batches of " +
         groupedCount(kBatchGames) +
         " consecutive games of a session, or whole shorter sessions (Student t); drought "
         "chances by Wilson, as independent trials; session figures over sessions. An interval "
         "over batches is shown from " +
         groupedCount(kMinBatches) + " batches and " + groupedCount(kMinEvents) +
         " of the events its figure counts, spread over at least " + groupedText(kMinSpread, 0) +
         " batches' worth; with fewer there are too few games to judge. A figure differs when "
         "its exact value lies outside the bound that a correct run crosses once in " +
         groupedCount(static_cast<std::uint64_t>(std::llround(1 / tail))) +
         " runs (Student t or Clopper-Pearson), so that all " + groupedCount(judgedFigures()) +
         " figures together cross theirs less than once in " +
         groupedCount(static_cast<std::uint64_t>(std::llround(1 / kClosingChance))) + " runs.";
}

// All topics are created first, in the order of kTopics, so that an id can index the list; a topic
// would appear even if it had no figures. The figures are evaluated anew on each call, while their
// definitions are shared.
std::vector<Topic> evaluateFigures(const Tally& t, const ExactFigures& e) {
  std::vector<Topic> topics;
  for (const TopicName& name : kTopics) topics.push_back({name.key, name.title, {}});
  for (const Definition& d : figureTable()) {
    topics[static_cast<std::size_t>(d.topic)].figures.push_back(evaluate(d, t, e));
  }
  return topics;
}

}  // namespace quindaro::sim
