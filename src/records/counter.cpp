/*
 * Turns a session's figures, its odds and the lifetime records into a CounterView, ready-made text
 * in Japanese or English. counterView picks one table of words and fills the view from it part by
 * part, so the languages differ only in their words. Values meet their words by position or by an
 * enum's number, so an order changed in the tables has to change in counterView as well. Nothing
 * is remembered between calls.
 */
#include "records/counter.h"

#include <array>
#include <cmath>

#include "common/decimal.h"
#include "records/slump.h"

namespace quindaro::records {

namespace {

// Every word the counter shows, in one language.
struct Words {
  // Both tables below fill these members by position, so a member added or moved here must be
  // added or moved in both. Two neighbouring strings swapped by mistake would still compile.
  const char* title;
  const char* session;
  std::array<const char*, 7> sessionItems;  // games, balance, kakuhen, promotions, normal,
                                            // since the last jackpot, longest drought
  const char* odds;
  // One header for each cell of an odds row: the rate with its chance, the session's count, the
  // expected count and the range.
  std::array<const char*, 4> oddsHeaders;
  std::array<const char*, 4> rates;  // by Rate
  const char* allJackpots;
  const char* balance;
  const char* inGames;     // "%s / %s回転", "%s in %s games"
  const char* ofJackpots;  // "%s / %s回", "%s of %s jackpots"
  const char* history;
  // In the order counterView pushes a jackpot's seven cells.
  std::array<const char*, 7> historyHeaders;
  std::array<const char*, 3> kinds;  // by JackpotKind
  const char* lifetime;
  const char* lifetimeThisSession;
  // Matched by position with the nine records counterView lists.
  std::array<const char*, 9> lifetimeItems;
  const char* graphName;
  const char* graphTitle;        // "今回のセッション: %s回転"
  const char* graphDescription;  // "最高 %s、最低 %s、現在 %s"
  const char* noGames;
  const char* graphGames;
  const char* graphEco;
  const char* saveLog;
  const char* saveHistory;
};

// An array given too few texts still compiles and ends in null pointers, from which counterView
// would then build strings.
constexpr Words kJapanese{
    "QUINDARO データカウンター",
    "今回のセッション",
    {"回転数", "エコポイント", "確変当たり", "再抽選昇格", "通常当たり", "大当たり後の回転数",
     "最大はまり"},
    "確率 (正確な値との比較)",
    {"項目", "今回", "期待値", "95 %"},
    {"通常時の大当たり", "確変中の大当たり", "通常時のリーチ", "確変割合"},
    "大当たり合計",
    "エコポイント",
    "%s / %s回転",
    "%s / %s回",
    "大当たり履歴 (新しい順)",
    {"回", "回転数", "はまり", "種別", "連チャン", "連目", "払出"},
    {"確変", "通常", "昇格"},
    "通算記録",
    "通算記録 (記録しない設定のため今回のみ)",
    {"通算セッション数", "通算回転数", "通算確変当たり", "通算再抽選昇格", "通算通常当たり",
     "最長連チャン", "最高エコポイント", "最低エコポイント", "最大はまり"},
    "スランプグラフ",
    "今回のセッション: %s回転",
    "最高 %s、最低 %s、現在 %s",
    "まだゲームがありません",
    "回転数",
    "エコポイント",
    "ゲーム記録をCSVで保存…",
    "大当たり履歴をCSVで保存…",
};

// The patterns take their texts in the same order as the Japanese ones: events before trials,
// highest before lowest before last.
constexpr Words kEnglish{
    "QUINDARO data counter",
    "This session",
    {"Games", "Eco balance", "Kakuhen jackpots", "Re-lottery promotions", "Normal jackpots",
     "Games since the last jackpot", "Longest drought"},
    "Odds beside their exact values",
    {"Rate", "This session", "Expected", "95 %"},
    {"Jackpots in normal mode", "Jackpots in kakuhen mode", "Reaches in normal mode",
     "Kakuhen share of jackpots"},
    "All jackpots",
    "Eco balance",
    "%s in %s games",
    "%s of %s jackpots",
    "Jackpot history, newest first",
    {"#", "Game", "Since last", "Kind", "Streak", "In streak", "Paid"},
    {"kakuhen", "normal", "promotion"},
    "Lifetime records",
    "Lifetime records (not kept: this session only)",
    {"Lifetime sessions", "Lifetime games", "Lifetime kakuhen jackpots", "Lifetime promotions",
     "Lifetime normal jackpots", "Longest kakuhen streak", "Best balance", "Worst balance",
     "Longest drought"},
    "slump graph",
    "This session: %s games",
    "highest %s, lowest %s, last %s",
    "no games yet",
    "games",
    "eco points",
    "Save the game log as CSV…",
    "Save the jackpot history as CSV…",
};

// Japanese answers for every value other than English.
const Words& wordsFor(Language language) {
  return language == Language::English ? kEnglish : kJapanese;
}

// A pattern with its %s filled in by the texts, in order.
std::string filled(const char* pattern, std::initializer_list<std::string> texts) {
  // Only "%s" is special: a lone percent sign is copied, a "%s" with no text left stays as it is,
  // and surplus texts are dropped. "%s of %s jackpots" with "3" and "7" gives "3 of 7 jackpots".
  std::string out;
  auto next = texts.begin();
  for (const char* c = pattern; *c != '\0'; ++c) {
    // Reading c[1] stays within the pattern, since at its last character c[1] is the closing NUL.
    if (c[0] == '%' && c[1] == 's' && next != texts.end()) {
      out += *next++;
      ++c;
    } else {
      out += *c;
    }
  }
  return out;
}

std::string count(std::uint64_t n) { return groupedCount(n); }

// x to `decimals` places, grouped by thousands, the same in every locale (the program's
// locale may write a decimal comma).
std::string fixed(double x, int decimals) {
  // Works on a whole number of the smallest decimal step, so no locale can touch the point. 57.84
  // to one decimal becomes 578, then 57 and 8, "57.8". x must be finite and fit a long long once
  // scaled, or llround's result is unspecified.
  std::uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const auto m =
      static_cast<std::uint64_t>(std::llround(std::fabs(x) * static_cast<double>(scale)));
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary.
  std::string text;
  // The sign waits for the rounding: -0.04 to one decimal rounds to 0 and reads "0.0", not "-0.0".
  if (x < 0 && m != 0) text += '-';
  text += groupedCount(m / scale);
  if (decimals > 0) {
    const std::string fraction = std::to_string(m % scale);
    text += '.';
    // Puts back the zeros to_string drops: 305 hundredths leave a fraction of "5", which needs one
    // zero to read "3.05". The remainder is below scale, so the subtraction cannot wrap.
    text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

// A chance as the counter says it beside its rate: "1/57.8", or a share "48.6 %".
std::string chanceText(Rate rate, double chance) {
  // A share is given in percent, 0.486 as "48.6 %"; the other rates are turned over, 0.02 as
  // "1/50.0", which needs a chance above zero.
  if (rate == Rate::KakuhenShare) return fixed(100 * chance, 1) + " %";
  return "1/" + fixed(1 / chance, 1);
}

// A balance not yet known is a dash, to keep it apart from a balance of 0.
std::string balanceText(const std::optional<std::int64_t>& b) {
  return b ? groupedNumber(*b) : "—";
}

}  // namespace

std::string groupedNumber(std::int64_t n) { return groupedDigits(decimalText(n)); }

std::string counterTitle(Language language) { return wordsFor(language).title; }

Offers offers(Language language) {
  if (language == Language::English) {
    return {"Data counter", "Continue where I left off",
            "There is no session to continue; a fresh one starts.",
            "The last session cannot be played again from its record; a fresh one starts."};
  }
  return {"データカウンター", "前回の続きから",
          "続けられるセッションがありません。新しいセッションで始めます。",
          "前回のセッションは記録から再現できません。新しいセッションで始めます。"};
}

// The odds must be those of this same session: the odds table sets the expected values from odds
// beside jackpots and a balance taken from session.
CounterView counterView(const SessionRecords& session, const Odds& odds, const Lifetime& lifetime,
                        bool keepsFile, Language language) {
  const Words& w = wordsFor(language);
  const SessionFigures& f = session.figures();
  CounterView v;
  v.title = w.title;

  v.session.caption = w.session;
  // In the order of sessionItems; both arrays hold seven, so the loop below cannot run past
  // either.
  const std::array<std::string, 7> values{
      count(f.games),
      groupedNumber(f.balance),
      count(f.kakuhenJackpots()),
      count(f.jackpots[static_cast<int>(JackpotKind::Promotion)]),
      count(f.jackpots[static_cast<int>(JackpotKind::Normal)]),
      count(f.sinceJackpot),
      count(f.longestDrought)};
  for (std::size_t i = 0; i < values.size(); ++i) {
    v.session.items.push_back({w.sessionItems[i], values[i]});
  }

  v.odds.caption = w.odds;
  v.odds.headers.assign(w.oddsHeaders.begin(), w.oddsHeaders.end());
  for (const RateRow& r : odds.rates) {
    // The kakuhen share is counted among jackpots, the other rates among games, so the trials are
    // named differently.
    const char* of = r.rate == Rate::KakuhenShare ? w.ofJackpots : w.inGames;
    v.odds.rows.push_back(
        {std::string(w.rates[static_cast<int>(r.rate)]) + ' ' + chanceText(r.rate, r.chance),
         filled(of, {count(r.events), count(r.trials)}), fixed(r.expected, 1),
         count(r.low) + "–" + count(r.high)});
  }
  // The two totals have no range, and a dash fills the fourth cell to keep the rows equally long.
  v.odds.rows.push_back({w.allJackpots, count(f.allJackpots()), fixed(odds.jackpots, 1), "—"});
  v.odds.rows.push_back({w.balance, groupedNumber(f.balance), fixed(odds.balance, 0), "—"});

  v.history.caption = w.history;
  v.history.headers.assign(w.historyHeaders.begin(), w.historyHeaders.end());
  const std::vector<JackpotEntry>& jackpots = session.jackpots();
  // Walked from the back, which puts the newest jackpot in the first row.
  for (auto it = jackpots.rbegin(); it != jackpots.rend(); ++it) {
    v.history.rows.push_back({count(it->number), count(it->game), count(it->sincePrevious),
                              w.kinds[static_cast<int>(it->kind)], count(it->streak),
                              count(it->place), groupedNumber(it->paid)});
  }

  v.lifetime.caption = keepsFile ? w.lifetime : w.lifetimeThisSession;
  // The lifetime keeps the three kinds apart, so promotions are added to the kakuhen count and
  // also listed alone: 5 kakuhen and 2 promotions show as 7 and 2.
  const std::array<std::string, 9> records{
      count(lifetime.sessions),
      count(lifetime.games),
      count(lifetime.jackpots[static_cast<int>(JackpotKind::Kakuhen)] +
            lifetime.jackpots[static_cast<int>(JackpotKind::Promotion)]),
      count(lifetime.jackpots[static_cast<int>(JackpotKind::Promotion)]),
      count(lifetime.jackpots[static_cast<int>(JackpotKind::Normal)]),
      count(lifetime.longestStreak),
      balanceText(lifetime.best),
      balanceText(lifetime.worst),
      count(lifetime.longestDrought)};
  for (std::size_t i = 0; i < records.size(); ++i) {
    v.lifetime.items.push_back({w.lifetimeItems[i], records[i]});
  }

  v.graphName = w.graphName;
  // Before the first game a sentence stands in for the three balances.
  v.graphDescription =
      f.games == 0 ? std::string(w.noGames)
                   : filled(w.graphDescription,
                            {balanceText(f.best), balanceText(f.worst), groupedNumber(f.balance)});
  // Has to come before the lines below, which replace the title, the histogram flag and the words
  // in what slumpOf returns.
  v.graph = slumpOf(session.games());
  v.graph.title = filled(w.graphTitle, {count(f.games)});
  v.graph.histogram = false;
  // A reference into the view, so what is set through g lands in v.graph.
  sim::SlumpPlotData::Words& g = v.graph.words;
  g.outer.clear();
  g.inner.clear();
  g.median = w.graphEco;
  g.breakEven = "±0";
  g.games = w.graphGames;
  g.eco = w.graphEco;
  g.noGames = w.noGames;

  v.saveLog = w.saveLog;
  v.saveHistory = w.saveHistory;
  return v;
}

}  // namespace quindaro::records
