/*
 * Turns the records of one machine's session into text for the page to store and plain objects for
 * it to show. Loading takes the lifetime figures and a session that may be continued from the
 * stored text; each save merges what the keeper has counted into the text stored at that moment.
 * Between calls, loaded_, merged_ and written_ hold what the lifetime figures rest on, so games
 * already saved are not added again. Loading has to come before continuing, since nothing else
 * sets toContinue_.
 */
#include "records.h"

#include <emscripten/bind.h>

#include "records/counter.h"
#include "records/export.h"
#include "records/odds.h"

namespace quindaro {

namespace {

using emscripten::val;

// A session stored by a tab that wrote it this recently may still be playing there.
constexpr std::int64_t kStillPlayingMs = 60'000;

// 1 is English; any other number, even one out of range, gives Japanese.
records::Language languageOf(int language) {
  return language == 1 ? records::Language::English : records::Language::Japanese;
}

val faultOf(const records::Reading& r) {
  val out = val::object();
  out.set("fault", std::string(records::faultWord(r.fault)));
  out.set("reason", r.reason);
  return out;
}

val strings(const std::vector<std::string>& list) {
  val out = val::array();
  for (const std::string& s : list) out.call<void>("push", s);
  return out;
}

val itemsOf(const records::ItemList& list) {
  val out = val::object();
  out.set("caption", list.caption);
  val items = val::array();
  for (const records::Item& i : list.items) {
    val item = val::object();
    item.set("caption", i.caption);
    item.set("value", i.value);
    item.set("text", i.text());
    items.call<void>("push", item);
  }
  out.set("items", items);
  return out;
}

val tableOf(const records::Table& table) {
  val out = val::object();
  out.set("caption", table.caption);
  out.set("headers", strings(table.headers));
  val rows = val::array();
  for (const auto& row : table.rows) rows.call<void>("push", strings(row));
  out.set("rows", rows);
  return out;
}

// Each point crosses as a pair, [game, q50]; nothing else of a band is passed on.
val graphOf(const sim::SlumpPlotData& g) {
  val out = val::object();
  out.set("title", g.title);
  out.set("games", g.words.games);
  out.set("eco", g.words.eco);
  out.set("breakEven", g.words.breakEven);
  out.set("noGames", g.words.noGames);
  val points = val::array();
  for (const auto& b : g.bands) {
    val p = val::array();
    p.call<void>("push", static_cast<double>(b.game));
    p.call<void>("push", b.q50);
    points.call<void>("push", p);
  }
  out.set("points", points);
  return out;
}

}  // namespace

PageRecords::PageRecords(Host& host) : keeper_(host) {}

// Empty text stands for an empty document and skips the parser. If the text can't be read, loaded_
// and toContinue_ stay as they were.
val PageRecords::load(const std::string& stored) {
  const records::Reading r = stored.empty() ? records::Reading{records::Document{}, {}, {}}
                                            : records::readDocument(stored);
  if (r.document) {
    loaded_ = r.document->lifetime;
    const std::int64_t now = wallClockMs();
    // A session updated 59,999 ms ago still counts as being played, one updated 60,000 ms ago does
    // not.
    toContinue_ = records::sessionToContinue(*r.document, [now](const records::SessionEntry& s) {
      return now - s.updated < kStillPlayingMs;
    });
  }
  return faultOf(r);
}

// If the keeper refuses the entry, it stays in toContinue_ and canContinue() remains true; success
// clears it, so one load continues a session at most once.
bool PageRecords::continueSession() {
  if (!toContinue_ || !keeper_.continueFrom(*toContinue_)) return false;
  toContinue_.reset();
  // Drops any game-ended mark left by the replay, so the page doesn't take an old game for a new
  // one.
  keeper_.takeGameEnded();
  return true;
}

val PageRecords::save(const std::string& storedNow, bool closed) {
  records::Reading r = storedNow.empty() ? records::Reading{records::Document{}, {}, {}}
                                         : records::readDocument(storedNow);
  // What cannot be used is kept aside by the page; this session's records go on afresh.
  records::Document d = r.document ? std::move(*r.document) : records::Document{};
  // Read once, so that the value merged and the value remembered in written_ are the same.
  const records::Lifetime contribution = keeper_.contribution();
  records::mergeInto(d, contribution, written_, keeper_.entry(closed, 0, "page"));
  // The next save counts from here, so the page has to store the text returned.
  written_ = contribution;
  merged_ = d.lifetime;
  // The document may have been moved out of r by now, but faultOf reads only the fault and the
  // reason.
  val out = faultOf(r);
  out.set("text", records::toJson(d));
  return out;
}

// Stored base plus what the session added since. With 100 games loaded and 8 played, it shows 108;
// a save then leaves merged_ at 108 and written_ at 8, so at 11 played it adds 3 and shows 111.
records::Lifetime PageRecords::lifetime() const {
  records::Lifetime shown = merged_.value_or(loaded_);
  shown.add(
      records::Lifetime::since(keeper_.contribution(), merged_ ? written_ : records::Lifetime{}));
  return shown;
}

val PageRecords::view(int language) const {
  const records::SessionRecords& s = keeper_.session();
  const records::CounterView v =
      records::counterView(s, records::oddsOf(s.figures()), lifetime(), true, languageOf(language));
  val out = val::object();
  out.set("title", v.title);
  out.set("session", itemsOf(v.session));
  out.set("odds", tableOf(v.odds));
  out.set("history", tableOf(v.history));
  out.set("lifetime", itemsOf(v.lifetime));
  out.set("graphName", v.graphName);
  out.set("graphDescription", v.graphDescription);
  out.set("graph", graphOf(v.graph));
  out.set("saveLog", v.saveLog);
  out.set("saveHistory", v.saveHistory);
  out.set("games", static_cast<double>(s.figures().games));
  return out;
}

val PageRecords::offers(int language) const {
  const records::Offers o = records::offers(languageOf(language));
  val out = val::object();
  out.set("openCounter", o.openCounter);
  out.set("continueLast", o.continueLast);
  out.set("nothingToContinue", o.nothingToContinue);
  out.set("cannotContinue", o.cannotContinue);
  return out;
}

std::string PageRecords::gameLogCsv() const {
  return records::gameLogCsv(keeper_.session().games());
}

std::string PageRecords::historyCsv() const {
  return records::jackpotHistoryCsv(keeper_.session().jackpots());
}

}  // namespace quindaro

// No constructor is bound: JavaScript gets this object from Machine.records(), as a pointer into
// the machine, and must not use it after deleting that machine.
EMSCRIPTEN_BINDINGS(quindaro_records) {
  using namespace emscripten;
  using quindaro::PageRecords;
  class_<PageRecords>("Records")
      .function("load", &PageRecords::load)
      .function("canContinue", &PageRecords::canContinue)
      .function("continueSession", &PageRecords::continueSession)
      .function("takeGameEnded", &PageRecords::takeGameEnded)
      .function("save", &PageRecords::save)
      .function("view", &PageRecords::view)
      .function("offers", &PageRecords::offers)
      .function("gameLogCsv", &PageRecords::gameLogCsv)
      .function("historyCsv", &PageRecords::historyCsv);
}
