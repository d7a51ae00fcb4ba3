#include "sim/report/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace quindaro::sim {

const char* const kIntervalsNote =
    "95 % intervals: ratios of counts by the delta method over batches of 1,000 consecutive "
    "games of a session, or whole shorter sessions (Student t); counts under 10, drought and "
    "chain chances by Wilson; session figures over sessions.";

namespace {

using C = Combination;
using ordered_json = nlohmann::ordered_json;

constexpr std::int64_t kOpen = std::numeric_limits<std::int64_t>::max();

const C kGames = C::sumOf({Var::GamesNormal, Var::GamesKakuhen});
const C kReaches = C::sumOf({Var::ReachesNormal, Var::ReachesKakuhen});
const C kHits = C::sumOf({Var::HitsNormal, Var::HitsKakuhen});
const C kJackpots = C::sumOf({Var::KakuhenJackpots, Var::NormalJackpots});
const C kBalance{{Var::Paid, 1}, {Var::Spent, -1}};

constexpr std::array<Var, kModes> kModeGames{Var::GamesNormal, Var::GamesKakuhen};
constexpr std::array<Var, kModes> kModeReaches{Var::ReachesNormal, Var::ReachesKakuhen};
constexpr std::array<Var, kModes> kModeHits{Var::HitsNormal, Var::HitsKakuhen};
constexpr std::array<Var, kModes> kModeDroughts{Var::DroughtsNormal, Var::DroughtsKakuhen};
constexpr std::array<Var, kModes> kModeDroughtGames{Var::DroughtGamesNormal,
                                                    Var::DroughtGamesKakuhen};
constexpr std::array<const char*, kModes> kModeKeys{"normal", "kakuhen"};
constexpr std::array<const char*, kModes> kModeNames{"normal mode", "kakuhen mode"};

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
std::string grouped(double v, int decimals) {
  const std::string text = fixed(v, decimals);
  const std::size_t start = text[0] == '-' ? 1 : 0;
  const std::size_t point = std::min(text.find('.'), text.size());
  std::string out = text.substr(0, start);
  for (std::size_t i = start; i < point; ++i) {
    if (i > start && (point - i) % 3 == 0) out += ',';
    out += text[i];
  }
  return out + text.substr(point);
}

std::string groupedCount(std::uint64_t n) { return grouped(static_cast<double>(n), 0); }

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

// ---- rows

Row row(std::string key, std::string label, Unit unit, std::optional<Estimate> measured,
        std::optional<double> exact) {
  return {std::move(key), std::move(label), unit, measured, exact};
}

std::optional<Estimate> inverted(const std::optional<Estimate>& e) {
  if (!e || e->value == 0) return std::nullopt;
  return e->inverted();
}

std::optional<Estimate> scaled(const std::optional<Estimate>& e, double factor) {
  if (!e) return std::nullopt;
  return e->scaled(factor);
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

Topic playTopic(const Moments& m, const ExactFigures& e) {
  return {"play",
          "Play",
          {row("games_per_hour", "games per hour", Unit::Number,
               scaled(ratioEstimate(m, kGames, Var::PlayMs), 3'600'000.0), e.gamesPerHour)}};
}

Topic modeTopic(const Moments& m, const ExactFigures& e, int mode) {
  const Var games = kModeGames[mode], reaches = kModeReaches[mode], hits = kModeHits[mode];
  std::string title = kModeNames[mode];
  title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
  return {std::string(kModeKeys[mode]) + "_mode",
          title,
          {row("share_of_games", "share of games", Unit::Share,
               proportionEstimate(m, games, kGames), e.gameShare[mode]),
           row("reach_rate", "reach rate", Unit::Share, proportionEstimate(m, reaches, games),
               e.reachRate[mode]),
           row("hits_per_reach", "hits per reach", Unit::Share,
               proportionEstimate(m, hits, reaches), e.hitPerReach[mode]),
           row("jackpot_rate", "jackpot rate", Unit::OneIn,
               inverted(proportionEstimate(m, hits, games)), e.jackpotOneIn[mode])}};
}

Topic jackpotTopic(const Moments& m, const ExactFigures& e) {
  return {"jackpots",
          "Jackpots",
          {row("kakuhen_share", "kakuhen share of jackpots", Unit::Share,
               proportionEstimate(m, Var::KakuhenJackpots, kJackpots), e.kakuhenShare),
           row("promotions_per_jackpot", "re-lottery promotions per jackpot", Unit::Share,
               proportionEstimate(m, Var::Promotions, kJackpots), e.promotionsPerJackpot),
           row("lamp_share", "premium lamp, share of hits", Unit::Share,
               proportionEstimate(m, Var::Lamps, kHits), e.lampShare),
           row("chain_mean", "chain length, mean (jackpots)", Unit::Number,
               ratioEstimate(m, Var::ChainJackpots, Var::Chains), meanOf(e.completedChains))}};
}

Topic presentationTopic(const Moments& m, const ExactFigures& e) {
  Topic s{"presentations", "Presentations", {}};
  for (std::size_t k = 0; k < kKinds.size(); ++k) {
    const Kind& kind = kKinds[k];
    const C reaches = C::sumOf({kind.hits, kind.misses});
    s.rows.push_back(row(std::string(kind.key) + "_share",
                         std::string(kind.name) + ", share of reaches", Unit::Share,
                         proportionEstimate(m, reaches, kReaches), e.kindShare[k]));
    s.rows.push_back(row(std::string(kind.key) + "_hit_rate", std::string(kind.name) + ", hit rate",
                         Unit::Share, proportionEstimate(m, kind.hits, reaches), e.kindHitRate[k]));
  }
  for (std::size_t p = 0; p < kPresentations.size(); ++p) {
    const Presentation& chain = kPresentations[p];
    s.rows.push_back(row(std::string(chain.key) + "_share",
                         std::string("chain ") + chain.key + ", share of reaches", Unit::Share,
                         proportionEstimate(m, chain.var, kReaches), e.presentationShare[p]));
  }
  return s;
}

Topic ecoTopic(const Moments& m, const ExactFigures& e) {
  const double perJackpot = e.expected.jackpots > 0 ? e.expected.paid / e.expected.jackpots : 0;
  return {
      "eco_points",
      "Eco points",
      {row("per_game", "per game", Unit::Number, ratioEstimate(m, kBalance, kGames), e.ecoPerGame),
       row("per_hour", "per hour", Unit::Number,
           scaled(ratioEstimate(m, kBalance, Var::PlayMs), 3'600'000.0), e.ecoPerHour),
       row("payout_ratio", "payout ratio (paid / spent)", Unit::Number,
           ratioEstimate(m, Var::Paid, Var::Spent), e.payoutRatio),
       row("per_jackpot", "paid per jackpot", Unit::Number, ratioEstimate(m, Var::Paid, kJackpots),
           perJackpot)}};
}

std::int64_t longestDrought(const Tally& t) {
  std::int64_t longest = 0;
  for (const DroughtCounts& d : t.droughts) {
    longest = std::max(longest, d.longestCensored);
    if (!d.completed.empty()) longest = std::max(longest, d.completed.rbegin()->first);
  }
  return longest;
}

Topic droughtTopic(const Tally& t, const ExactFigures& e) {
  const Moments& m = t.moments;
  Topic s{"droughts", "Droughts (games up to a jackpot)", {}};
  for (int mode = 0; mode < kModes; ++mode) {
    s.rows.push_back(row(std::string("mean_") + kModeKeys[mode],
                         std::string("mean, ") + kModeNames[mode], Unit::Number,
                         ratioEstimate(m, kModeDroughtGames[mode], kModeDroughts[mode]),
                         meanOf(e.completedDroughts[mode])));
  }
  for (std::size_t d = 0; d < kDroughtMarks.size(); ++d) {
    const std::string games = std::to_string(kDroughtMarks[d]);
    const DroughtCounts &normal = t.droughts[kNormal], &kakuhen = t.droughts[kKakuhen];
    const std::optional<DroughtMark> exact =
        d < e.droughtMarks.size() ? std::optional(e.droughtMarks[d]) : std::nullopt;
    s.rows.push_back(row(
        "reaching_" + games, "chance of reaching " + games + " games", Unit::Share,
        wilson(normal.reached[d] + kakuhen.reached[d], normal.eligible[d] + kakuhen.eligible[d]),
        exact ? std::optional(exact->overall) : std::nullopt));
    for (int mode = 0; mode < kModes; ++mode) {
      const DroughtCounts& counts = t.droughts[mode];
      s.rows.push_back(row("reaching_" + games + "_" + kModeKeys[mode],
                           "  of those in " + std::string(kModeNames[mode]), Unit::Share,
                           wilson(counts.reached[d], counts.eligible[d]),
                           exact ? std::optional(exact->probability[mode]) : std::nullopt));
    }
  }
  s.rows.push_back(row("longest", "longest (complete or not)", Unit::Number,
                       Estimate{static_cast<double>(longestDrought(t)), std::nullopt},
                       std::nullopt));
  return s;
}

Topic gameLengthTopic(const Tally& t, const ExactFigures& e) {
  Topic s{
      "game_lengths",
      "Game lengths",
      {row("mean", "mean", Unit::Ms, ratioEstimate(t.moments, Var::GameMs, kGames), e.meanGameMs)}};
  const Histogram lengths = t.gameLengthHistogram();
  if (!lengths.empty()) {
    const auto ms = [](std::int64_t v) { return Estimate{static_cast<double>(v), std::nullopt}; };
    s.rows.push_back(row("shortest", "shortest (exact: shortest possible)", Unit::Ms,
                         ms(lengths.begin()->first), static_cast<double>(e.shortestGameMs)));
    s.rows.push_back(row("longest", "longest (exact: longest possible)", Unit::Ms,
                         ms(lengths.rbegin()->first), static_cast<double>(e.longestGameMs)));
  }
  return s;
}

Topic sessionTopic(const Tally& t, const ExactFigures& e) {
  std::uint64_t ahead = 0;
  for (auto it = t.finalBalances.upper_bound(0); it != t.finalBalances.end(); ++it) {
    ahead += it->second;
  }
  return {"sessions",
          "Sessions (final eco balance)",
          {row("mean_balance", "mean final balance", Unit::Number,
               meanEstimate(t.sessions, t.balanceSum, t.balanceSquares), e.expected.balance),
           row("ahead", "chance of ending ahead", Unit::Share, wilson(ahead, t.sessions),
               std::nullopt)}};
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
  Histogram droughts = t.droughts[kNormal].completed;
  for (const auto& [k, n] : t.droughts[kKakuhen].completed) droughts[k] += n;
  const Histogram lengths = t.gameLengthHistogram();
  return {
      distribution("chain_length",
                   "Chain length (chains that ended; " + groupedCount(t.unfinishedChains) +
                       " still running at a session's end are left out)",
                   "jackpots", t.chains, e.completedChains, chainRanges),
      distribution("drought_length", "Drought length (droughts that ended in a jackpot)", "games",
                   droughts, sumOfMaps(e.completedDroughts[kNormal], e.completedDroughts[kKakuhen]),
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

std::vector<Claim> claims(const Moments& m, const ExactFigures& e) {
  // In the order the model lists them: the jackpot odds in normal and in kakuhen mode, the
  // kakuhen share of jackpots in %, and the eco points paid per jackpot.
  const std::array<std::pair<Unit, std::optional<Estimate>>, 4> measured{{
      {Unit::OneIn, inverted(proportionEstimate(m, Var::HitsNormal, Var::GamesNormal))},
      {Unit::OneIn, inverted(proportionEstimate(m, Var::HitsKakuhen, Var::GamesKakuhen))},
      {Unit::Percent, scaled(proportionEstimate(m, Var::KakuhenJackpots, kJackpots), 100.0)},
      {Unit::Number, ratioEstimate(m, Var::Paid, kJackpots)},
  }};
  std::vector<Claim> list;
  for (std::size_t i = 0; i < e.captionClaims.size(); ++i) {
    Claim c{e.captionClaims[i], Unit::Number, std::nullopt, false, false};
    const double unit = std::pow(10.0, decimalsOf(c.caption.claimed));
    const auto same = [unit](double a, double b) {
      return std::round(a * unit) == std::round(b * unit);
    };
    c.exactAgrees = same(c.caption.exact, c.caption.claimed);
    if (i < measured.size()) {
      c.unit = measured[i].first;
      c.measured = measured[i].second;
      if (c.measured) {
        const auto& interval = c.measured->interval;
        c.measuredAgrees =
            interval ? interval->first <= c.caption.claimed && c.caption.claimed <= interval->second
                     : same(c.measured->value, c.caption.claimed);
      }
    }
    list.push_back(std::move(c));
  }
  return list;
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
  return j;
}

std::string rangeLabel(const Distribution::Bin& bin) {
  if (bin.to == kOpen) return grouped(static_cast<double>(bin.from), 0) + " or more";
  if (bin.from == bin.to) return grouped(static_cast<double>(bin.from), 0);
  return grouped(static_cast<double>(bin.from), 0) + " to " +
         grouped(static_cast<double>(bin.to), 0);
}

std::string claimVerdict(const Claim& c) {
  if (c.exactAgrees) {
    return c.measuredAgrees ? "it holds." : "it holds, though this run measures otherwise.";
  }
  return c.measuredAgrees ? "it is wrong, though this run is too short to show it."
                          : "it is wrong, and the measurement shows it.";
}

}  // namespace

bool Row::differs() const {
  if (!measured || !measured->interval || !exact) return false;
  const double value = measured->value;
  // "1 in N" figures are judged on the rate, where the interval is symmetric.
  const double x = *exact;
  const auto [low, high] = *measured->interval;
  if (x >= value) return x - value > 2 * (high - value);
  return value - x > 2 * (value - low);
}

Report makeReport(const Results& results, const ExactFigures& exact) {
  const Tally& t = results.tally;
  const Moments& m = t.moments;
  Report r;
  r.results = &results;
  r.games = static_cast<std::uint64_t>(total(m, kGames));
  r.playMs = m.sum(Var::PlayMs);
  r.topics = {playTopic(m, exact),    modeTopic(m, exact, kNormal), modeTopic(m, exact, kKakuhen),
              jackpotTopic(m, exact), presentationTopic(m, exact),  ecoTopic(m, exact),
              droughtTopic(t, exact), gameLengthTopic(t, exact),    sessionTopic(t, exact)};
  r.distributions = distributions(t, exact);
  if (t.sessions > 0) {
    for (const double q : {0.05, 0.25, 0.5, 0.75, 0.95}) {
      r.balanceQuantiles.push_back({q, quantile(t.finalBalances, q)});
    }
  }
  r.claims = claims(m, exact);
  return r;
}

std::string reportText(const Report& r) {
  const Results& results = *r.results;
  const RunIdentity& run = results.run;
  const Coverage& coverage = results.coverage;
  std::ostringstream out;
  out << "QUINDARO simulation: " << counted(run.sessions, "session") << " of "
      << counted(run.gamesPerSession, "game") << ", seed " << run.seed << " (quindaro-sim "
      << run.version << ")\n";
  const std::uint64_t assigned = sessionCount(coverage.assigned);
  if (assigned != run.sessions) {
    out << "These counts cover " << groupedCount(assigned) << " of the sessions:";
    for (const SessionSpan& span : coverage.assigned) {
      out << " " << span.first << (span.count() > 1 ? "-" + std::to_string(span.last) : "");
    }
    out << " (numbered from 0).\n";
  }
  if (coverage.partial()) {
    out << "PARTIAL: interrupted. " << groupedCount(results.tally.sessions) << " of "
        << groupedCount(assigned) << " sessions were played to their end and "
        << groupedCount(coverage.cut.size())
        << " cut short; the games they finished are counted, their final balances are not.\n";
  }
  const double hours = static_cast<double>(r.playMs) / 3.6e6;
  out << counted(r.games, "game") << " in "
      << (hours >= 1 ? grouped(hours, 1) + " hours" : grouped(hours * 60, 1) + " minutes")
      << " of virtual play.\n"
      << kIntervalsNote << "\n";

  constexpr std::size_t kLabel = 40, kValue = 16, kInterval = 34, kExact = 16;
  for (const Topic& s : r.topics) {
    out << "\n"
        << padded(s.title, kLabel + 2, false) << padded("measured", kValue, true)
        << padded("95 % interval", kInterval, true) << padded("exact", kExact, true) << "\n";
    for (const Row& row : s.rows) {
      const int decimals = decimalsFor(row.measured, row.unit);
      out << "  " << padded(row.label, kLabel, false);
      if (row.measured) {
        out << padded(valueText(row.measured->value, row.unit, decimals), kValue, true)
            << padded(intervalText(*row.measured, row.unit, decimals), kInterval, true);
      } else {
        out << padded("none", kValue, true) << padded("", kInterval, true);
      }
      if (row.exact) {
        // Beside a measurement, one digit more than it shows; alone, four significant digits.
        const bool measured = row.measured && row.measured->interval;
        const int exactDecimals = measured ? decimals : significantDecimals(*row.exact, row.unit);
        out << padded(exactText(*row.exact, row.unit, exactDecimals), kExact, true);
      }
      if (row.differs()) out << "  << differs";
      out << "\n";
    }
    if (s.key == "sessions" && !r.balanceQuantiles.empty()) {
      out << "  " << padded("final balance at 5/25/50/75/95 %", kLabel, false) << "  ";
      for (std::size_t i = 0; i < r.balanceQuantiles.size(); ++i) {
        out << (i > 0 ? " / " : "") << grouped(r.balanceQuantiles[i].balance, 0);
      }
      out << "\n";
    }
  }

  for (const Distribution& d : r.distributions) {
    out << "\n"
        << padded(d.title, kLabel + 2 + kValue, false) << "\n"
        << "  " << padded(d.unit, 20, false) << padded("count", 16, true)
        << padded("measured", 12, true) << padded("exact", 12, true) << "\n";
    for (const Distribution::Bin& bin : d.bins) {
      if (bin.count == 0 && (!bin.exact || *bin.exact < 5e-7)) continue;
      out << "  " << padded(rangeLabel(bin), 20, false) << padded(groupedCount(bin.count), 16, true)
          << padded(fixed(bin.share * 100, 3) + " %", 12, true)
          << padded(bin.exact ? fixed(*bin.exact * 100, 3) + " %" : "", 12, true) << "\n";
    }
  }

  out << "\nWhat the feature captions claim";
  const std::string* lastCaption = nullptr;
  for (const Claim& c : r.claims) {
    if (!lastCaption || *lastCaption != c.caption.caption) {
      out << "\n  \"" << c.caption.caption << "\"\n";
      lastCaption = &c.caption.caption;
    }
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
    out << ": " << claimVerdict(c) << "\n";
  }

  std::vector<std::string> differing;
  for (const Topic& s : r.topics) {
    for (const Row& row : s.rows) {
      if (row.differs()) differing.push_back(s.title + ": " + row.label);
    }
  }
  out << "\n";
  if (differing.empty()) {
    out << "Measured and exact agree: every exact value lies within about four standard errors "
           "of its measurement.\n";
  } else {
    out << "Measured and exact differ by more than about four standard errors for:\n";
    for (const std::string& what : differing) out << "  " << what << "\n";
  }
  return out.str();
}

ordered_json reportJson(const Report& r) {
  const Results& results = *r.results;
  ordered_json j;
  j["partial"] = results.coverage.partial();
  j["sessions_complete"] = results.tally.sessions;
  j["sessions_cut_short"] = results.coverage.cut.size();
  j["games"] = r.games;
  j["play_time_ms"] = r.playMs;
  j["intervals"] = kIntervalsNote;
  ordered_json figures = ordered_json::object();
  ordered_json differing = ordered_json::array();
  for (const Topic& s : r.topics) {
    ordered_json topic = ordered_json::object();
    for (const Row& row : s.rows) {
      ordered_json figure = estimateJson(row.measured);
      figure["exact"] = row.exact ? number(*row.exact) : nullptr;
      figure["differs"] = row.differs();
      topic[row.key] = figure;
      if (row.differs()) differing.push_back(s.key + "." + row.key);
    }
    figures[s.key] = topic;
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
                          {"claimed", number(c.caption.claimed)},
                          {"exact", number(c.caption.exact)}};
    claim.update(estimateJson(c.measured));
    claim["exact_agrees"] = c.exactAgrees;
    claim["measured_agrees"] = c.measuredAgrees;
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
