#include "sim/report/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "common/decimal.h"

namespace quindaro::sim {

namespace {

using C = Combination;
using ordered_json = nlohmann::ordered_json;

constexpr std::int64_t kOpen = std::numeric_limits<std::int64_t>::max();

const C kGames = C::sumOf({Var::GamesNormal, Var::GamesKakuhen});
const C kReaches = C::sumOf({Var::ReachesNormal, Var::ReachesKakuhen});
const C kHits = C::sumOf({Var::HitsNormal, Var::HitsKakuhen});
const C kJackpots = C::sumOf({Var::KakuhenJackpots, Var::NormalJackpots});
const C kBalance{{Var::Paid, 1}, {Var::Spent, -1}};

constexpr std::array<Var, kModeCount> kModeGames{Var::GamesNormal, Var::GamesKakuhen};
constexpr std::array<Var, kModeCount> kModeReaches{Var::ReachesNormal, Var::ReachesKakuhen};
constexpr std::array<Var, kModeCount> kModeHits{Var::HitsNormal, Var::HitsKakuhen};
constexpr std::array<Var, kModeCount> kModeDroughts{Var::DroughtsNormal, Var::DroughtsKakuhen};
constexpr std::array<Var, kModeCount> kModeDroughtGames{Var::DroughtGamesNormal,
                                                        Var::DroughtGamesKakuhen};
constexpr std::array<const char*, kModeCount> kModeKeys{"normal", "kakuhen"};
constexpr std::array<const char*, kModeCount> kModeNames{"normal mode", "kakuhen mode"};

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

// ---- numbers as text, the same in every locale

std::string fixed(double v, int decimals) {
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  std::string text(buffer, r.ptr);
  if (text.find_first_not_of("-0.") == std::string::npos && text[0] == '-') text.erase(0, 1);
  return text;
}

// With thousands separators: 1,234,567.89.
std::string grouped(double v, int decimals) { return groupedDigits(fixed(v, decimals)); }

// "1 game", "2,000 games".
std::string counted(std::uint64_t n, const std::string& noun) {
  return groupedCount(n) + " " + noun + (n == 1 ? "" : "s");
}

// The value as the unit shows it: shares in %.
double shown(double v, Unit unit) { return unit == Unit::Share ? v * 100 : v; }

std::string withUnit(const std::string& number, Unit unit) {
  switch (unit) {
    case Unit::Share:
    case Unit::Percent:
      return number + " %";
    case Unit::OneIn:
      return "1 in " + number;
    case Unit::Ms:
      return number + " ms";
    case Unit::Number:
      break;
  }
  return number;
}

// Decimals that show an interval's half-width to two significant digits; whole numbers
// without a spread have none.
int decimalsFor(const std::optional<Estimate>& e, Unit unit) {
  if (!e) return 0;
  const double half = e->interval ? shown((e->interval->second - e->interval->first) / 2, unit) : 0;
  if (!(half > 0) || !std::isfinite(half)) {
    return e->value == std::round(e->value) ? 0 : (unit == Unit::Ms ? 0 : 2);
  }
  return std::clamp(1 - static_cast<int>(std::floor(std::log10(half))), 0, 6);
}

// Decimals that show four significant digits of a value as its unit shows it.
int significantDecimals(double v, Unit unit) {
  const double x = std::fabs(shown(v, unit));
  if (!(x > 0) || !std::isfinite(x)) return 0;
  return std::clamp(3 - static_cast<int>(std::floor(std::log10(x))), 0, 6);
}

std::string valueText(double v, Unit unit, int decimals) {
  return withUnit(grouped(shown(v, unit), decimals), unit);
}

// An exact value to one decimal more than its measurement, without trailing zeros beyond
// the measurement's own decimals: 57.75, 350, 6,888.1.
std::string exactText(double v, Unit unit, int decimals) {
  std::string number = grouped(shown(v, unit), decimals + 1);
  if (number.find('.') != std::string::npos) {
    const std::size_t keep = number.find('.') + (decimals > 0 ? decimals + 1 : 0);
    while (number.size() > keep && number.back() == '0') number.pop_back();
    if (number.back() == '.') number.pop_back();
  }
  return withUnit(number, unit);
}

std::string intervalText(const Estimate& e, Unit unit, int decimals) {
  if (!e.interval) return "";
  const std::string low = grouped(shown(e.interval->first, unit), decimals);
  const std::string high = grouped(shown(e.interval->second, unit), decimals);
  return withUnit(low + " to " + high, unit);
}

std::string padded(std::string text, std::size_t width, bool right) {
  // Width in characters as shown: count the bytes that start a UTF-8 character.
  std::size_t shownWidth = 0;
  for (const char c : text) shownWidth += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  if (shownWidth >= width) return text;
  const std::string fill(width - shownWidth, ' ');
  return right ? fill + text : text + fill;
}

// ---- the table of figures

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
  std::string topic;
  std::string key;
  std::string label;
  Unit unit;
  Method method;
  Measure measure;
  Exact exact;                        // empty when the model has no value for it
  std::vector<Combination> evidence;  // each must be enoughEvidence for the ranges to stand
};

struct TopicName {
  const char* key;
  const char* title;
};
constexpr std::array<TopicName, 9> kTopics{{
    {"play", "Play"},
    {"normal_mode", "Normal mode"},
    {"kakuhen_mode", "Kakuhen mode"},
    {"jackpots", "Jackpots"},
    {"presentations", "Presentations"},
    {"eco_points", "Eco points"},
    {"droughts", "Droughts (games up to a jackpot)"},
    {"game_lengths", "Game lengths"},
    {"sessions", "Sessions (final eco balance)"},
}};

std::optional<Estimate> times(const std::optional<Estimate>& e, double factor) {
  if (!e) return std::nullopt;
  return e->scaled(factor);
}

std::optional<Estimate> oneIn(const std::optional<Estimate>& e) {
  if (!e) return std::nullopt;
  return e->inverted();
}

// part / whole, kept within [0, 1]; it rests on the parts and on the rest.
Definition share(std::string topic, std::string key, std::string label, const C& part,
                 const C& whole, Exact exact) {
  return {std::move(topic),
          std::move(key),
          std::move(label),
          Unit::Share,
          Method::Batches,
          [part, whole](const Tally& t, double tail) {
            std::optional<Estimate> e = ratioEstimate(t.moments, part, whole, tail);
            if (e) e = e->clamped(0, 1);
            return e;
          },
          std::move(exact),
          {part, whole.minus(part)}};
}

// A ratio of counts, scaled, resting on the given events.
Definition ratio(std::string topic, std::string key, std::string label, Unit unit, const C& num,
                 const C& den, double scale, Exact exact, std::vector<C> evidence) {
  return {std::move(topic),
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
  double sum = 0, total = 0;
  for (const auto& [k, w] : weights) {
    sum += static_cast<double>(k) * w;
    total += w;
  }
  if (!(total > 0)) return std::nullopt;
  return sum / total;
}

std::int64_t longestDrought(const Tally& t) {
  std::int64_t longest = 0;
  for (const DroughtCounts& d : t.droughts) {
    longest = std::max(longest, d.longestCensored);
    if (!d.completed.empty()) longest = std::max(longest, d.completed.rbegin()->first);
  }
  return longest;
}

std::optional<Estimate> extreme(const Histogram& h, bool shortest) {
  if (h.empty()) return std::nullopt;
  const auto v = static_cast<double>(shortest ? h.begin()->first : h.rbegin()->first);
  // The possible extreme lies beyond the one seen: at most the shortest, at least the longest.
  const double inf = std::numeric_limits<double>::infinity();
  return Estimate{v, std::nullopt, shortest ? Range{-inf, v} : Range{v, inf}};
}

std::vector<Definition> modeFigures(int mode) {
  const Var games = kModeGames[mode], reaches = kModeReaches[mode], hits = kModeHits[mode];
  const std::string topic = std::string(kModeKeys[mode]) + "_mode";
  Definition rate = share(topic, "jackpot_rate", "jackpot rate", hits, games,
                          [mode](const ExactFigures& e) { return e.jackpotOneIn[mode]; });
  rate.unit = Unit::OneIn;
  rate.measure = [hits, games](const Tally& t, double tail) {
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

std::vector<Definition> presentationFigures() {
  std::vector<Definition> list;
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    const Kind& kind = kKinds[k];
    const C reaches = C::sumOf({kind.hits, kind.misses});
    list.push_back(share("presentations", std::string(kind.key) + "_share",
                         std::string(kind.name) + ", share of reaches", reaches, kReaches,
                         [k](const ExactFigures& e) { return e.kindShare[k]; }));
    list.push_back(share("presentations", std::string(kind.key) + "_hit_rate",
                         std::string(kind.name) + ", hit rate", kind.hits, reaches,
                         [k](const ExactFigures& e) { return e.kindHitRate[k]; }));
  }
  for (std::size_t p = 0; p < kPresentations.size(); ++p) {
    const Presentation& chain = kPresentations[p];
    list.push_back(share("presentations", std::string(chain.key) + "_share",
                         std::string("chain ") + chain.key + ", share of reaches", chain.var,
                         kReaches, [p](const ExactFigures& e) { return e.presentationShare[p]; }));
  }
  return list;
}

// The chance that a drought reaches a mark, over both modes or in one: droughts are
// independent trials, each begun where the last ended.
Definition reaching(std::size_t d, std::optional<int> mode) {
  const std::string games = std::to_string(kDroughtMarks[d]);
  const std::string key = "reaching_" + games + (mode ? std::string("_") + kModeKeys[*mode] : "");
  const std::string label = mode ? "  for one begun in " + std::string(kModeNames[*mode])
                                 : "chance of reaching " + games + " games";
  return {"droughts",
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
        ratio("droughts", std::string("mean_") + kModeKeys[mode],
              std::string("mean, ") + kModeNames[mode], Unit::Number, kModeDroughtGames[mode],
              kModeDroughts[mode], 1,
              [mode](const ExactFigures& e) { return meanOf(e.completedDroughts[mode]); },
              {kModeDroughts[mode]}));
  }
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    list.push_back(reaching(d, std::nullopt));
    for (int mode = 0; mode < kModeCount; ++mode) list.push_back(reaching(d, mode));
  }
  list.push_back({"droughts",
                  "longest",
                  "longest (complete or not)",
                  Unit::Number,
                  Method::Extreme,
                  [](const Tally& t, double) {
                    return std::optional(Estimate{static_cast<double>(longestDrought(t)),
                                                  std::nullopt, std::nullopt});
                  },
                  {},
                  {}});
  return list;
}

std::vector<Definition> buildTable() {
  std::vector<Definition> table{
      ratio("play", "games_per_hour", "games per hour", Unit::Number, kGames, Var::PlayMs,
            3'600'000.0, [](const ExactFigures& e) { return e.gamesPerHour; }, {kGames})};
  for (int mode = 0; mode < kModeCount; ++mode) {
    for (Definition& d : modeFigures(mode)) table.push_back(std::move(d));
  }
  const std::vector<Definition> rest[] = {
      {share("jackpots", "kakuhen_share", "kakuhen share of jackpots", Var::KakuhenJackpots,
             kJackpots, [](const ExactFigures& e) { return e.kakuhenShare; }),
       share("jackpots", "promotions_per_jackpot", "re-lottery promotions per jackpot",
             Var::Promotions, kJackpots,
             [](const ExactFigures& e) { return e.promotionsPerJackpot; }),
       share("jackpots", "lamp_share", "premium lamp, share of hits", Var::Lamps, kHits,
             [](const ExactFigures& e) { return e.lampShare; }),
       ratio("jackpots", "chain_mean", "chain length, mean (jackpots)", Unit::Number,
             Var::ChainJackpots, Var::Chains, 1,
             [](const ExactFigures& e) { return meanOf(e.completedChains); }, {Var::Chains})},
      presentationFigures(),
      {ratio("eco_points", "per_game", "per game", Unit::Number, kBalance, kGames, 1,
             [](const ExactFigures& e) { return e.ecoPerGame; }, {kJackpots}),
       ratio("eco_points", "per_hour", "per hour", Unit::Number, kBalance, Var::PlayMs, 3'600'000.0,
             [](const ExactFigures& e) { return e.ecoPerHour; }, {kJackpots}),
       ratio("eco_points", "payout_ratio", "payout ratio (paid / spent)", Unit::Number, Var::Paid,
             Var::Spent, 1, [](const ExactFigures& e) { return e.payoutRatio; }, {kJackpots}),
       ratio("eco_points", "per_jackpot", "paid per jackpot", Unit::Number, Var::Paid, kJackpots, 1,
             [](const ExactFigures& e) -> std::optional<double> {
               if (!(e.expected.jackpots > 0)) return std::nullopt;
               return e.expected.paid / e.expected.jackpots;
             },
             {kJackpots})},
      droughtFigures(),
      {ratio("game_lengths", "mean", "mean", Unit::Ms, Var::GameMs, kGames, 1,
             [](const ExactFigures& e) { return e.meanGameMs; }, {kReaches}),
       {"game_lengths",
        "shortest",
        "shortest (exact: shortest possible)",
        Unit::Ms,
        Method::Extreme,
        [](const Tally& t, double) { return extreme(t.gameLengthHistogram(), true); },
        [](const ExactFigures& e) { return static_cast<double>(e.shortestGameMs); },
        {}},
       {"game_lengths",
        "longest",
        "longest (exact: longest possible)",
        Unit::Ms,
        Method::Extreme,
        [](const Tally& t, double) { return extreme(t.gameLengthHistogram(), false); },
        [](const ExactFigures& e) { return static_cast<double>(e.longestGameMs); },
        {}}},
      {{"sessions",
        "mean_balance",
        "mean final balance",
        Unit::Number,
        Method::Sessions,
        [](const Tally& t, double tail) {
          return meanEstimate(t.sessions, t.balanceSum, t.balanceSquares, tail);
        },
        [](const ExactFigures& e) { return e.expected.balance; },
        {kJackpots}},
       {"sessions",
        "ahead",
        "chance of ending ahead",
        Unit::Share,
        Method::Trials,
        [](const Tally& t, double tail) {
          std::uint64_t ahead = 0;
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

const std::vector<Definition>& figureTable() {
  static const std::vector<Definition> table = buildTable();
  return table;
}

// Each figure's two-sided chance of crossing its bound on a correct run.
double figureTail() { return kClosingChance / static_cast<double>(judgedFigures()); }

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
  if (f.exact && !std::isfinite(*f.exact)) f.exact.reset();
  if (f.measured && !trusted(d, t)) {
    f.measured->interval.reset();
    f.measured->bound.reset();
  }
  if (f.exact && f.measured) {
    const std::optional<Range>& bound = f.measured->bound;
    f.judgement = !bound                                                  ? Judgement::TooFewGames
                  : bound->first <= *f.exact && *f.exact <= bound->second ? Judgement::Agrees
                                                                          : Judgement::Differs;
  }
  return f;
}

std::string intervalsNote() {
  const double tail = figureTail();
  return "95 % intervals: ratios of counts by the delta method over batches of " +
         groupedCount(kBatchGames) +
         " consecutive games of a session, or whole shorter sessions (Student t); drought "
         "chances by Wilson, as independent trials; session figures over sessions. An interval "
         "over batches is shown from " +
         groupedCount(kMinBatches) + " batches and " + groupedCount(kMinEvents) +
         " of the events its figure counts, spread over at least " + grouped(kMinSpread, 0) +
         " batches' worth; with fewer there are too few games to judge. A figure differs when "
         "its exact value lies outside the bound that a correct run crosses once in " +
         groupedCount(static_cast<std::uint64_t>(std::llround(1 / tail))) +
         " runs (Student t or Clopper-Pearson), so that all " + groupedCount(judgedFigures()) +
         " figures together cross theirs less than once in " +
         groupedCount(static_cast<std::uint64_t>(std::llround(1 / kClosingChance))) + " runs.";
}

// ---- distributions

Distribution distribution(std::string key, std::string title, std::string unit,
                          const Histogram& counts, const std::map<std::int64_t, double>& exact,
                          const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) {
  Distribution d{std::move(key), std::move(title), std::move(unit), countOf(counts), {}};
  double exactTotal = 0;
  for (const auto& entry : exact) exactTotal += entry.second;
  for (const auto& [from, to] : ranges) {
    Distribution::Bin bin{from, to, 0, 0, std::nullopt};
    for (auto it = counts.lower_bound(from); it != counts.end() && it->first <= to; ++it) {
      bin.count += it->second;
    }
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
  for (const auto& [k, v] : b) sum[k] += v;
  return sum;
}

// Ranges of whole seconds, two at a time, that hold any game measured or possible.
std::vector<std::pair<std::int64_t, std::int64_t>> lengthRanges(const Histogram& counts,
                                                                const ExactFigures& e) {
  constexpr std::int64_t kWidth = 2000;
  std::int64_t low = e.shortestGameMs, high = e.longestGameMs;
  if (!counts.empty()) {
    low = std::min(low, counts.begin()->first);
    high = std::max(high, counts.rbegin()->first);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  for (std::int64_t from = low / kWidth * kWidth; from <= high; from += kWidth) {
    ranges.emplace_back(from, from + kWidth - 1);
  }
  return ranges;
}

std::vector<Distribution> distributions(const Tally& t, const ExactFigures& e) {
  std::vector<std::pair<std::int64_t, std::int64_t>> chainRanges;
  for (std::int64_t k = 1; k <= 9; ++k) chainRanges.emplace_back(k, k);
  chainRanges.emplace_back(10, kOpen);
  const std::vector<std::pair<std::int64_t, std::int64_t>> droughtRanges{
      {1, 10},    {11, 25},   {26, 50},    {51, 100},    {101, 200},
      {201, 300}, {301, 500}, {501, 1000}, {1001, kOpen}};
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

// The decimals a claimed number is written with.
int decimalsOf(double claimed) {
  for (int d = 0; d < 6; ++d) {
    const double scaled = claimed * std::pow(10.0, d);
    if (std::fabs(scaled - std::round(scaled)) < 1e-6) return d;
  }
  return 6;
}

// Which figure measures each claim the model reads from the captions.
struct ClaimFigure {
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
    const double unit = std::pow(10.0, decimalsOf(caption.claimed));
    c.exactAgrees = std::round(caption.exact * unit) == std::round(caption.claimed * unit);
    for (const ClaimFigure& link : kClaimFigures) {
      if (caption.label == link.label) c.figure = link.figure;
    }
    if (const Figure* f = r.figure(c.figure)) {
      // A caption gives a share in %.
      c.unit = f->unit == Unit::Share ? Unit::Percent : f->unit;
      c.measured = f->unit == Unit::Share ? times(f->measured, 100) : f->measured;
      if (c.measured && c.measured->bound) {
        c.measuredAgrees = c.measured->bound->first <= caption.claimed &&
                           caption.claimed <= c.measured->bound->second;
      }
    }
    list.push_back(std::move(c));
  }
  return list;
}

std::string claimVerdict(const Claim& c) {
  if (!c.measuredAgrees) {
    return c.exactAgrees ? "it holds (not measured: too few games to judge)."
                         : "it is wrong (not measured: too few games to judge).";
  }
  if (c.exactAgrees) {
    return *c.measuredAgrees ? "it holds." : "it holds, though this run measures otherwise.";
  }
  return *c.measuredAgrees ? "it is wrong, though this run is too short to show it."
                           : "it is wrong, and the measurement shows it.";
}

// ---- JSON

ordered_json number(double v) {
  if (!std::isfinite(v)) return nullptr;
  return v;
}

ordered_json estimateJson(const std::optional<Estimate>& e) {
  ordered_json j = ordered_json::object();
  j["measured"] = e ? number(e->value) : nullptr;
  j["low"] = e && e->interval ? number(e->interval->first) : nullptr;
  j["high"] = e && e->interval ? number(e->interval->second) : nullptr;
  // The judgement's bound; an end at infinity (a rate that may be 0, as "1 in N") is null.
  j["bound_low"] = e && e->bound ? number(e->bound->first) : nullptr;
  j["bound_high"] = e && e->bound ? number(e->bound->second) : nullptr;
  return j;
}

const char* judgementName(Judgement j) {
  switch (j) {
    case Judgement::Agrees:
      return "agrees";
    case Judgement::Differs:
      return "differs";
    case Judgement::TooFewGames:
      return "too few games to judge";
    case Judgement::None:
      break;
  }
  return nullptr;
}

std::string rangeLabel(const Distribution::Bin& bin) {
  if (bin.to == kOpen) return grouped(static_cast<double>(bin.from), 0) + " or more";
  if (bin.from == bin.to) return grouped(static_cast<double>(bin.from), 0);
  return grouped(static_cast<double>(bin.from), 0) + " to " +
         grouped(static_cast<double>(bin.to), 0);
}

// The report's lines, each written whole and kept without the spaces that padding leaves at
// its end. line() ends the line before and starts the next; it may hold line breaks.
class Lines {
 public:
  std::ostringstream& line() {
    flush();
    return current_;
  }
  std::string text() {
    flush();
    return out_;
  }

 private:
  void flush() {
    std::istringstream in(current_.str());
    for (std::string l; std::getline(in, l);) {
      l.erase(l.find_last_not_of(' ') + 1);
      out_ += l + "\n";
    }
    current_.str("");
  }
  std::ostringstream current_;
  std::string out_;
};

}  // namespace

std::size_t judgedFigures() {
  const auto& table = figureTable();
  return static_cast<std::size_t>(
      std::count_if(table.begin(), table.end(), [](const Definition& d) {
        return static_cast<bool>(d.exact) && d.method != Method::Extreme;
      }));
}

const Figure* Report::figure(std::string_view key) const {
  for (const Topic& topic : topics) {
    for (const Figure& f : topic.figures) {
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
  for (const TopicName& name : kTopics) r.topics.push_back({name.key, name.title, {}});
  for (const Definition& d : figureTable()) {
    for (Topic& topic : r.topics) {
      if (topic.key == d.topic) topic.figures.push_back(evaluate(d, t, exact));
    }
  }
  r.distributions = distributions(t, exact);
  if (t.sessions > 0) {
    for (const double q : {0.05, 0.25, 0.5, 0.75, 0.95}) {
      r.balanceQuantiles.push_back({q, quantile(t.finalBalances, q)});
    }
  }
  r.claims = claims(r, exact);
  return r;
}

namespace {

constexpr std::size_t kLabel = 40, kValue = 16, kInterval = 34, kExact = 16;

void figureLine(std::ostream& out, const Figure& f) {
  const int decimals = decimalsFor(f.measured, f.unit);
  out << "  " << padded(f.label, kLabel, false);
  if (f.measured) {
    out << padded(valueText(f.measured->value, f.unit, decimals), kValue, true)
        << padded(intervalText(*f.measured, f.unit, decimals), kInterval, true);
  } else {
    out << padded("none", kValue, true) << padded("", kInterval, true);
  }
  if (f.exact) {
    // Beside a measurement, one digit more than it shows; alone, four significant digits.
    const bool measured = f.measured && f.measured->interval;
    const int exactDecimals = measured ? decimals : significantDecimals(*f.exact, f.unit);
    out << padded(exactText(*f.exact, f.unit, exactDecimals), kExact, true);
  }
  if (f.judgement == Judgement::Differs) out << "  << differs";
  if (f.judgement == Judgement::TooFewGames) out << "  too few games to judge";
}

void closing(std::ostream& out, const Report& r) {
  std::vector<std::string> differing;
  for (const Topic& topic : r.topics) {
    for (const Figure& f : topic.figures) {
      if (f.differs()) differing.push_back(topic.title + ": " + f.label);
    }
  }
  const std::size_t tooFew = r.count(Judgement::TooFewGames);
  const std::string unjudged =
      tooFew == 0 ? "" : " (" + counted(tooFew, "figure") + " with too few games to judge)";
  if (!differing.empty()) {
    out << "Measured and exact differ, each outside its bound, which all the figures of a "
           "correct run together cross less than once in 10,000 runs:\n";
    for (const std::string& what : differing) out << "  " << what << "\n";
  } else if (r.count(Judgement::Agrees) > 0) {
    out << "Measured and exact agree: every exact value lies within its bound, which all the "
           "figures of a correct run together cross less than once in 10,000 runs"
        << unjudged << ".\n";
  } else {
    out << "Too few games to judge any figure against its exact value.\n";
  }
}

}  // namespace

std::string reportText(const Report& r) {
  Lines lines;
  const RunIdentity& run = r.run;
  lines.line() << "QUINDARO simulation: " << counted(run.sessions, "session") << " of "
               << counted(run.gamesPerSession, "game") << ", seed " << run.seed << " (quindaro-sim "
               << run.version << ")";
  const std::uint64_t assigned = sessionCount(r.assigned);
  if (assigned != run.sessions) {
    std::ostringstream& out = lines.line();
    out << "These counts cover " << groupedCount(assigned) << " of the sessions:";
    for (const SessionSpan& span : r.assigned) {
      out << " " << span.first << (span.count() > 1 ? "-" + std::to_string(span.last) : "");
    }
    out << " (numbered from 0).";
  }
  if (r.partial) {
    lines.line() << "PARTIAL: interrupted. " << groupedCount(r.sessionsComplete) << " of "
                 << groupedCount(assigned) << " sessions were played to their end and "
                 << groupedCount(r.sessionsCut)
                 << " cut short; the games they finished are counted, their final balances are "
                    "not.";
  }
  const double hours = static_cast<double>(r.playMs) / 3.6e6;
  lines.line() << counted(r.games, "game") << " in "
               << (hours >= 1 ? grouped(hours, 1) + " hours" : grouped(hours * 60, 1) + " minutes")
               << " of virtual play.";
  lines.line() << r.intervalsNote;

  for (const Topic& topic : r.topics) {
    lines.line() << "\n"
                 << padded(topic.title, kLabel + 2, false) << padded("measured", kValue, true)
                 << padded("95 % interval", kInterval, true) << padded("exact", kExact, true);
    for (const Figure& f : topic.figures) figureLine(lines.line(), f);
    if (topic.key == "sessions" && !r.balanceQuantiles.empty()) {
      std::ostringstream& out = lines.line();
      out << "  " << padded("final balance at 5/25/50/75/95 %", kLabel, false) << "  ";
      for (std::size_t i = 0; i < r.balanceQuantiles.size(); ++i) {
        out << (i > 0 ? " / " : "") << grouped(r.balanceQuantiles[i].balance, 0);
      }
    }
  }

  for (const Distribution& d : r.distributions) {
    lines.line() << "\n" << d.title;
    lines.line() << "  " << padded(d.unit, 20, false) << padded("count", 16, true)
                 << padded("measured", 12, true) << padded("exact", 12, true);
    for (const Distribution::Bin& bin : d.bins) {
      if (bin.count == 0 && (!bin.exact || *bin.exact < 5e-7)) continue;
      lines.line() << "  " << padded(rangeLabel(bin), 20, false)
                   << padded(groupedCount(bin.count), 16, true)
                   << padded(fixed(bin.share * 100, 3) + " %", 12, true)
                   << padded(bin.exact ? fixed(*bin.exact * 100, 3) + " %" : "", 12, true);
    }
  }

  lines.line() << "\nWhat the feature captions claim";
  const std::string* lastCaption = nullptr;
  for (const Claim& c : r.claims) {
    if (!lastCaption || *lastCaption != c.caption.caption) {
      lines.line() << (lastCaption ? "\n" : "") << "  \"" << c.caption.caption << "\"";
      lastCaption = &c.caption.caption;
    }
    std::ostringstream& out = lines.line();
    const int decimals = decimalsOf(c.caption.claimed);
    out << "    " << c.caption.label << ": claimed "
        << valueText(c.caption.claimed, c.unit, decimals) << ", exact "
        << exactText(c.caption.exact, c.unit, decimals);
    if (c.measured) {
      const int shownDecimals = decimalsFor(c.measured, c.unit);
      out << ", measured " << valueText(c.measured->value, c.unit, shownDecimals);
      if (c.measured->interval) {
        out << " (" << intervalText(*c.measured, c.unit, shownDecimals) << ")";
      }
    }
    out << ": " << claimVerdict(c);
  }
  closing(lines.line() << "\n", r);
  return lines.text();
}

ordered_json reportJson(const Report& r) {
  ordered_json j;
  j["partial"] = r.partial;
  j["sessions_complete"] = r.sessionsComplete;
  j["sessions_cut_short"] = r.sessionsCut;
  j["games"] = r.games;
  j["play_time_ms"] = r.playMs;
  j["intervals"] = r.intervalsNote;
  ordered_json figures = ordered_json::object();
  ordered_json differing = ordered_json::array();
  for (const Topic& topic : r.topics) {
    ordered_json entries = ordered_json::object();
    for (const Figure& f : topic.figures) {
      ordered_json figure = estimateJson(f.measured);
      figure["exact"] = f.exact ? number(*f.exact) : nullptr;
      const char* judgement = judgementName(f.judgement);
      figure["judgement"] = judgement ? ordered_json(judgement) : ordered_json(nullptr);
      figure["differs"] = f.differs();
      entries[f.key] = figure;
      if (f.differs()) differing.push_back(topic.key + "." + f.key);
    }
    figures[topic.key] = entries;
  }
  j["figures"] = figures;
  ordered_json quantiles = ordered_json::array();
  for (const Report::Quantile& q : r.balanceQuantiles) {
    quantiles.push_back({{"q", q.q}, {"balance", number(q.balance)}});
  }
  j["final_balance_quantiles"] = quantiles;
  ordered_json dists = ordered_json::object();
  for (const Distribution& d : r.distributions) {
    ordered_json bins = ordered_json::array();
    for (const Distribution::Bin& bin : d.bins) {
      bins.push_back({{"from", bin.from},
                      {"to", bin.to == kOpen ? ordered_json(nullptr) : ordered_json(bin.to)},
                      {"count", bin.count},
                      {"share", number(bin.share)},
                      {"exact", bin.exact ? number(*bin.exact) : nullptr}});
    }
    dists[d.key] = {{"unit", d.unit}, {"total", d.total}, {"bins", bins}};
  }
  j["distributions"] = dists;
  ordered_json claimsJson = ordered_json::array();
  for (const Claim& c : r.claims) {
    ordered_json claim = {{"label", c.caption.label},
                          {"unit", c.caption.unit},
                          {"caption", c.caption.caption},
                          {"figure", c.figure},
                          {"claimed", number(c.caption.claimed)},
                          {"exact", number(c.caption.exact)}};
    claim.update(estimateJson(c.measured));
    claim["exact_agrees"] = c.exactAgrees;
    claim["measured_agrees"] =
        c.measuredAgrees ? ordered_json(*c.measuredAgrees) : ordered_json(nullptr);
    claimsJson.push_back(claim);
  }
  j["caption_claims"] = claimsJson;
  j["differences"] = differing;
  return j;
}

Slump slumpData(const Results& results) {
  const Tally& t = results.tally;
  const SlumpGrid grid = SlumpGrid::forGames(results.run.gamesPerSession);
  Slump s;
  s.sessions = t.sessions;
  s.gamesPerSession = results.run.gamesPerSession;
  s.games = grid.games;
  const double width = static_cast<double>(grid.binWidth);
  // A bin's balances run from bin x width to one below the next bin: its middle stands for it.
  const auto balanceOf = [&](double bin) { return bin * width + (width - 1) / 2; };
  for (std::size_t k = 0; k < t.checkpoints.size() && k < grid.games.size(); ++k) {
    const Histogram& h = t.checkpoints[k];
    if (h.empty()) continue;
    s.bands.push_back({grid.games[k], balanceOf(quantile(h, 0.05)), balanceOf(quantile(h, 0.25)),
                       balanceOf(quantile(h, 0.5)), balanceOf(quantile(h, 0.75)),
                       balanceOf(quantile(h, 0.95))});
  }
  for (const auto& [session, balances] : t.samples) s.samples.push_back({session, balances});
  if (!t.finalBalances.empty()) {
    const std::int64_t low = t.finalBalances.begin()->first;
    const std::int64_t high = t.finalBalances.rbegin()->first;
    constexpr double kBins = 40;
    const auto step =
        static_cast<std::int64_t>(roundStep(static_cast<double>(high - low + 1) / kBins));
    std::int64_t from = low >= 0 ? low / step * step : -((-low + step - 1) / step) * step;
    for (; from <= high; from += step) {
      Slump::Bin bin{from, from + step, 0};
      for (auto it = t.finalBalances.lower_bound(from);
           it != t.finalBalances.end() && it->first < from + step; ++it) {
        bin.count += it->second;
      }
      s.finals.push_back(bin);
    }
  }
  return s;
}

}  // namespace quindaro::sim
