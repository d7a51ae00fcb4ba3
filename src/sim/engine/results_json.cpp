/*
 * Writes a run's results as a JSON document and reads such a document back into the same
 * structures. Writing goes from resultsDocument through countsJson and small helpers into ordered
 * JSON, whose keys stay in the order they were added. Reading goes from parseResultsDocument to
 * readDocument, which settles the identity and limits of the run first, then its coverage, then
 * the counts, because later steps size and check things by the earlier ones. Reader's checks throw
 * ResultsFileError at the first value that does not fit, and the JSON library's own errors are
 * turned into the same type.
 */
#include "sim/engine/results_json.h"

#include <charconv>
#include <limits>

#include "sim/engine/int128.h"
#include "sim/engine/quote.h"

namespace quindaro::sim {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

constexpr std::string_view kFormat = "quindaro-sim results";
// No game is anywhere near this long; a larger key means a damaged file, and would otherwise
// make the dense table of lengths as large as the number it reads.
constexpr std::int64_t kLongestGameKept = 10'000'000;

// Shared by writing and reading, so the two agree on the keys. Any mode other than kNormalMode
// gets the second name.
const char* modeKey(int mode) { return mode == kNormalMode ? "normal" : "kakuhen"; }

// An object from each key, in decimal, to its count: one line per key. The keys come sorted
// and distinct, so the object is made from them in one go; adding them one by one would look
// each up among those before it, and take time growing with the square of their number.
template <typename Map>
ordered_json countsObject(const Map& counts) {
  std::vector<std::pair<const std::string, ordered_json>> entries;
  entries.reserve(counts.size());
  for (const auto& [key, count] : counts) entries.emplace_back(std::to_string(key), count);
  return ordered_json::object_t(entries.begin(), entries.end());
}

ordered_json histogramJson(const Histogram& h) { return countsObject(h); }

// Each span becomes a pair with both ends included: sessions 0 to 4 and 7 to 9 give [[0,4],[7,9]].
ordered_json spansJson(const std::vector<SessionSpan>& spans) {
  ordered_json list = ordered_json::array();
  for (const SessionSpan& span : spans) list.push_back({span.first, span.last});
  return list;
}

// Also rebuilt on reading and compared with what the file holds, so a change to any of these
// values makes older files unreadable.
ordered_json parametersJson(std::uint64_t gamesPerSession) {
  const SlumpGrid grid = SlumpGrid::forGames(gamesPerSession);
  return {{"batch_games", kBatchGames},
          {"drought_marks", kDroughtMarks},
          {"sample_sessions", kSampleSessions},
          {"slump_checkpoints", grid.games},
          {"slump_bin_width", grid.binWidth}};
}

ordered_json countsJson(const Tally& t) {
  const Moments& m = t.moments;
  ordered_json names = ordered_json::array();
  for (int v = 0; v < kVars; ++v) names.push_back(varName(static_cast<Var>(v)));
  ordered_json products = ordered_json::array();
  for (int i = 0; i < kVars; ++i) {
    ordered_json row = ordered_json::array();
    // Only entries with j <= i are written, so row i has i + 1 of them, and readMoments insists on
    // those lengths. They are strings because the JSON library's integers stop at 64 bits.
    for (int j = 0; j <= i; ++j) {
      row.push_back(int128Text(m.products[static_cast<std::size_t>(Moments::at(i, j))]));
    }
    products.push_back(std::move(row));
  }
  ordered_json droughts;
  for (int mode = 0; mode < kModeCount; ++mode) {
    const DroughtCounts& d = t.droughts[mode];
    droughts[modeKey(mode)] = {{"completed", histogramJson(d.completed)},
                               {"censored", d.censored},
                               {"longest_censored", d.longestCensored},
                               {"eligible", d.eligible},
                               {"reached", d.reached}};
  }
  ordered_json checkpoints = ordered_json::array();
  for (const Histogram& h : t.checkpoints) checkpoints.push_back(histogramJson(h));
  ordered_json samples = ordered_json::array();
  for (const auto& [session, balances] : t.samples) {
    samples.push_back({{"session", session}, {"balances", balances}});
  }
  return {
      {"batches",
       {{"count", m.batches}, {"figures", names}, {"sums", m.sums}, {"products", products}}},
      {"game_lengths_ms", histogramJson(t.gameLengthHistogram())},
      {"chains", {{"completed", histogramJson(t.chains)}, {"unfinished", t.unfinishedChains}}},
      {"droughts", droughts},
      {"sessions",
       {{"complete", t.sessions},
        {"final_balances", histogramJson(t.finalBalances)},
        {"balance_sum", int128Text(t.balanceSum)},
        {"balance_squares", int128Text(t.balanceSquares)},
        {"checkpoints", checkpoints},
        {"samples", samples}}},
  };
}

// Reading: every value is checked for its type and range, with the path in the message.
class Reader {
 public:
  // Being noreturn, it lets the checks below go on after a failed test without returning a made-up
  // value. The path comes first in the message, as in "run.seed: is not a whole number of at least
  // 0".
  [[noreturn]] static void fail(const std::string& path, const std::string& what) {
    throw ResultsFileError(path + ": " + what);
  }

  // Returns a reference into the document, which must outlive it. The kind is tested before the
  // key, so the message tells a wrong value from a missing entry.
  static const json& at(const json& object, const std::string& path, const char* key) {
    if (!object.is_object()) fail(path, "is not an object");
    const auto it = object.find(key);
    if (it == object.end()) fail(path, std::string("has no \"") + key + "\"");
    return *it;
  }

  static const json& array(const json& j, const std::string& path, std::size_t size = kAnySize) {
    if (!j.is_array()) fail(path, "is not a list");
    if (size != kAnySize && j.size() != size) {
      fail(path, "has " + std::to_string(j.size()) + " entries, not " + std::to_string(size));
    }
    return j;
  }

  static std::uint64_t count(const json& j, const std::string& path) {
    // The parser stores a whole number from 0 up as unsigned, a negative one as signed, and one
    // with a fraction, an exponent or too many digits for 64 bits as floating point. So -1, 2.0
    // and 1e3 are all refused here.
    if (!j.is_number_unsigned()) fail(path, "is not a whole number of at least 0");
    return j.get<std::uint64_t>();
  }

  static void range(std::uint64_t value, std::uint64_t least, std::uint64_t most,
                    const std::string& path) {
    if (value < least || value > most) {
      fail(path, std::to_string(value) + " is out of range (" + std::to_string(least) + " to " +
                     std::to_string(most) + ")");
    }
  }

  static std::int64_t integer(const json& j, const std::string& path) {
    // Non-negative numbers arrive as unsigned and are compared before the cast, which would
    // otherwise turn values above INT64_MAX negative. Only negative numbers reach the last return.
    if (j.is_number_unsigned()) {
      if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        fail(path, "is too large");
      return static_cast<std::int64_t>(j.get<std::uint64_t>());
    }
    if (!j.is_number_integer()) fail(path, "is not a whole number");
    return j.get<std::int64_t>();
  }

  static Int128 wide(const json& j, const std::string& path) {
    if (!j.is_string()) fail(path, "is not a decimal string");
    const auto value = int128FromText(j.get_ref<const std::string&>());
    if (!value) fail(path, "is not a 128-bit whole number");
    return *value;
  }

  static Histogram histogram(const json& j, const std::string& path) {
    if (!j.is_object()) fail(path, "is not an object");
    Histogram h;
    for (const auto& [text, n] : j.items()) {
      std::int64_t key = 0;
      const char* end = text.data() + text.size();
      // from_chars alone would take "007" as 7; turning the key back into text gives "7", which
      // differs, so the key is refused. An empty key fails in from_chars itself.
      const auto parsed = std::from_chars(text.data(), end, key);
      // Only the shortest decimal form, so no two spellings can name one key.
      if (parsed.ec != std::errc() || parsed.ptr != end || std::to_string(key) != text) {
        fail(path, "has a key " + inQuotes(text) + " that is not a whole number");
      }
      h.emplace(key, count(n, path + "." + text));
    }
    return h;
  }

  // Spans must be sorted with at least one session between them: [0,4] then [5,9] is refused, as 5
  // <= 4 + 1, and has to be written [0,9]. A set of sessions thus has one spelling, which within
  // relies on. `sessions` must be at least 1, or the number in the message would wrap;
  // readDocument checks that first.
  static std::vector<SessionSpan> spans(const json& j, const std::string& path,
                                        std::uint64_t sessions) {
    std::vector<SessionSpan> list;
    for (const json& pair : array(j, path)) {
      array(pair, path + " entry", 2);
      const SessionSpan span{count(pair[0], path), count(pair[1], path)};
      if (span.first > span.last || span.last >= sessions) {
        fail(path, "has a span outside sessions 0 to " + std::to_string(sessions - 1));
      }
      if (!list.empty() && span.first <= list.back().last + 1) fail(path, "is not in order");
      list.push_back(span);
    }
    return list;
  }

  static constexpr std::size_t kAnySize = std::numeric_limits<std::size_t>::max();
};

bool covers(const std::vector<SessionSpan>& spans, std::uint64_t session) {
  for (const SessionSpan& span : spans) {
    if (span.first <= session && session <= span.last) return true;
  }
  return false;
}

// Each inner span has to fit in a single outer one. That is enough because spans() refuses
// touching spans; with [0,4] and [5,9] as separate outer spans, [3,6] would wrongly count as
// outside.
bool within(const std::vector<SessionSpan>& inner, const std::vector<SessionSpan>& outer) {
  for (const SessionSpan& span : inner) {
    bool inside = false;
    for (const SessionSpan& o : outer)
      inside = inside || (o.first <= span.first && span.last <= o.last);
    if (!inside) return false;
  }
  return true;
}

void readMoments(const json& j, Moments& m) {
  using R = Reader;
  const std::string path = "counts.batches";
  m.batches = R::count(R::at(j, path, "count"), path + ".count");
  const json& names = R::array(R::at(j, path, "figures"), path + ".figures", kVars);
  for (int v = 0; v < kVars; ++v) {
    // The sums and products below are matched to figures by position alone, so the names must
    // agree in order as well as in content.
    if (names[static_cast<std::size_t>(v)] != varName(static_cast<Var>(v))) {
      R::fail(path + ".figures", "are not the figures this program counts");
    }
  }
  const json& sums = R::array(R::at(j, path, "sums"), path + ".sums", kVars);
  for (std::size_t v = 0; v < kVars; ++v) m.sums[v] = R::integer(sums[v], path + ".sums");
  const json& rows = R::array(R::at(j, path, "products"), path + ".products", kVars);
  for (int i = 0; i < kVars; ++i) {
    // The row lengths 1, 2, 3 and so on are checked before indexing, which the JSON library does
    // not check on a constant list.
    const json& row = R::array(rows[static_cast<std::size_t>(i)], path + ".products",
                               static_cast<std::size_t>(i + 1));
    for (int k = 0; k <= i; ++k) {
      m.products[static_cast<std::size_t>(Moments::at(i, k))] =
          R::wide(row[static_cast<std::size_t>(k)], path + ".products");
    }
  }
}

// Fills a fresh tally: checkpoints are appended and samples inserted, so one that already held
// counts would end up with too many or be refused. The games per session must have been
// range-checked, since the slump grid is built from them.
void readCounts(const json& c, std::uint64_t gamesPerSession, Tally& t) {
  using R = Reader;
  readMoments(R::at(c, "counts", "batches"), t.moments);

  for (const auto& [ms, n] :
       R::histogram(R::at(c, "counts", "game_lengths_ms"), "counts.game_lengths_ms")) {
    if (ms < 0 || ms > kLongestGameKept)
      R::fail("counts.game_lengths_ms", "has a length out of range");
    // The range check above bounds this allocation and makes the cast valid. The table only grows,
    // and lengths the file does not list stay zero: a first key of 5 makes six slots and fills the
    // last.
    t.gameLengths.resize(std::max(t.gameLengths.size(), static_cast<std::size_t>(ms) + 1));
    t.gameLengths[static_cast<std::size_t>(ms)] = n;
  }

  const json& chains = R::at(c, "counts", "chains");
  t.chains = R::histogram(R::at(chains, "counts.chains", "completed"), "counts.chains.completed");
  t.unfinishedChains =
      R::count(R::at(chains, "counts.chains", "unfinished"), "counts.chains.unfinished");

  const json& droughts = R::at(c, "counts", "droughts");
  for (int mode = 0; mode < kModeCount; ++mode) {
    const std::string path = std::string("counts.droughts.") + modeKey(mode);
    const json& d = R::at(droughts, "counts.droughts", modeKey(mode));
    DroughtCounts& counts = t.droughts[mode];
    counts.completed = R::histogram(R::at(d, path, "completed"), path + ".completed");
    counts.censored = R::count(R::at(d, path, "censored"), path + ".censored");
    counts.longestCensored = R::integer(R::at(d, path, "longest_censored"), path);
    // Entry k of both lists belongs to mark k. The marks themselves were compared with the file's
    // parameters before this runs, so only the number of entries is left to check.
    const json& eligible = R::array(R::at(d, path, "eligible"), path, kDroughtMarks.size());
    const json& reached = R::array(R::at(d, path, "reached"), path, kDroughtMarks.size());
    for (std::size_t k = 0; k < kDroughtMarks.size(); ++k) {
      counts.eligible[k] = R::count(eligible[k], path + ".eligible");
      counts.reached[k] = R::count(reached[k], path + ".reached");
    }
  }

  const std::string path = "counts.sessions";
  const json& s = R::at(c, "counts", "sessions");
  t.sessions = R::count(R::at(s, path, "complete"), path + ".complete");
  t.finalBalances = R::histogram(R::at(s, path, "final_balances"), path + ".final_balances");
  t.balanceSum = R::wide(R::at(s, path, "balance_sum"), path + ".balance_sum");
  t.balanceSquares = R::wide(R::at(s, path, "balance_squares"), path + ".balance_squares");
  // The grid is computed again rather than read from the file. Its size is the required length of
  // the checkpoint list and of each sample's balances, both of which go by position.
  const SlumpGrid grid = SlumpGrid::forGames(gamesPerSession);
  const json& checkpoints =
      R::array(R::at(s, path, "checkpoints"), path + ".checkpoints", grid.games.size());
  for (const json& h : checkpoints) t.checkpoints.push_back(R::histogram(h, path + ".checkpoints"));
  for (const json& sample : R::array(R::at(s, path, "samples"), path + ".samples")) {
    const std::uint64_t session = R::count(R::at(sample, path + ".samples", "session"), path);
    if (session >= kSampleSessions) R::fail(path + ".samples", "holds a session not sampled");
    std::vector<std::int64_t> balances;
    for (const json& b :
         R::array(R::at(sample, path + ".samples", "balances"), path, grid.games.size())) {
      balances.push_back(R::integer(b, path + ".samples"));
    }
    // emplace leaves an existing entry alone, so a repeated session would lose its second list
    // silently if the result were not tested.
    if (!t.samples.emplace(session, std::move(balances)).second)
      R::fail(path + ".samples", "repeats a session");
  }
}

}  // namespace

// The missing sessions are worked out from the coverage at this point, and the report is placed
// last as given. dump throws on strings that are not valid UTF-8, so the version and the report
// must hold none.
std::string resultsDocument(const Results& results, const ordered_json& report) {
  const RunIdentity& run = results.run;
  const ordered_json cut = countsObject(results.coverage.cut);
  const ordered_json doc = {
      {"format", kFormat},
      {"version", run.version},
      {"run",
       {{"seed", run.seed},
        {"games_per_session", run.gamesPerSession},
        {"sessions", run.sessions}}},
      {"coverage",
       {{"assigned", spansJson(results.coverage.assigned)},
        {"complete", spansJson(results.coverage.complete)},
        {"cut", cut},
        {"missing", spansJson(results.coverage.missing(run.sessions))}}},
      {"parameters", parametersJson(run.gamesPerSession)},
      {"counts", countsJson(results.tally)},
      {"report", report},
  };
  return doc.dump(1) + "\n";
}

namespace {

// nlohmann's message without its "[json.exception.parse_error.101] " tag, and with the text
// it quotes (what it last read, a number too large), which may be any part of the file, cut
// short and escaped.
std::string parseErrorText(const json::exception& e) {
  std::string_view what = e.what();
  // Cuts the tag up to and including "] ", and only when the message opens with a bracket, so a "]
  // " further in is left alone.
  if (const std::size_t tag = what.find("] ");
      !what.empty() && what[0] == '[' && tag != what.npos) {
    what.remove_prefix(tag + 2);
  }
  // The quoted text may hold quote marks itself, so the outermost pair is used and everything
  // between is treated as coming from the file. With no quote mark, or just one, both searches
  // give the same position and the message is escaped whole. The library's own words get up to 200
  // characters a piece, the excerpt the shorter default.
  const std::size_t first = what.find('\'');
  const std::size_t last = what.rfind('\'');
  if (first == last) return escaped(what, 200);
  return escaped(what.substr(0, first), 200) + inQuotes(what.substr(first + 1, last - first - 1)) +
         escaped(what.substr(last + 1), 200);
}

// The order of steps matters: the format tells whether the rest is worth reading, the ranges bound
// what is built from the run, and coverage is needed to check the counts.
Results readDocument(const json& doc) {
  using R = Reader;
  const json& format = R::at(doc, "the document", "format");
  // The type is tested first because get_ref throws the library's own exception on anything but a
  // string.
  if (!format.is_string() || format.get_ref<const std::string&>() != kFormat) {
    R::fail("the document", "is not a quindaro-sim results file");
  }
  Results results;
  const json& version = R::at(doc, "the document", "version");
  if (!version.is_string()) R::fail("version", "is not a text");
  results.run.version = version.get<std::string>();
  const json& run = R::at(doc, "the document", "run");
  results.run.seed = R::count(R::at(run, "run", "seed"), "run.seed");
  results.run.gamesPerSession =
      R::count(R::at(run, "run", "games_per_session"), "run.games_per_session");
  results.run.sessions = R::count(R::at(run, "run", "sessions"), "run.sessions");
  // Before anything is made from them: the slump grid's size follows the games per session.
  R::range(results.run.gamesPerSession, 1, kMostGames, "run.games_per_session");
  R::range(results.run.sessions, 1, kMostSessions, "run.sessions");
  // Dividing avoids a product that might overflow, and the range check has ruled out zero
  // sessions. With a limit of 10 and 3 sessions, 10 / 3 is 3, so 3 games each (9) pass and 4 each
  // (12) do not.
  if (results.run.gamesPerSession > kMostGamesInAll / results.run.sessions) {
    R::fail("run", "has more than " + std::to_string(kMostGamesInAll) + " games in all");
  }
  if (results.run.version != QUINDARO_VERSION) {
    // Counts are only comparable between runs of the same machine and the same counting.
    R::fail("version",
            "is " + inQuotes(results.run.version) + ", and this program is " + QUINDARO_VERSION);
  }
  // Going through text turns the ordered object into the plain kind that was parsed from the file.
  // That kind sorts its keys, so their order in the file makes no difference.
  if (R::at(doc, "the document", "parameters") !=
      json::parse(parametersJson(results.run.gamesPerSession).dump())) {
    R::fail("parameters", "differ from those of this program");
  }

  const std::uint64_t sessions = results.run.sessions;
  const json& coverage = R::at(doc, "the document", "coverage");
  Coverage& c = results.coverage;
  c.assigned = R::spans(R::at(coverage, "coverage", "assigned"), "coverage.assigned", sessions);
  c.complete = R::spans(R::at(coverage, "coverage", "complete"), "coverage.complete", sessions);
  if (!within(c.complete, c.assigned))
    R::fail("coverage.complete", "lies outside coverage.assigned");
  for (const auto& [session, games] :
       R::histogram(R::at(coverage, "coverage", "cut"), "coverage.cut")) {
    const auto index = static_cast<std::uint64_t>(session);
    // A cut session was assigned, is not complete, and played at least one game but not all: with
    // 100 games per session, 1 to 99. A negative key is caught by the first test, before its
    // wrapped index is used.
    if (session < 0 || !covers(c.assigned, index) || covers(c.complete, index) || games == 0 ||
        games >= results.run.gamesPerSession) {
      R::fail("coverage.cut", "lists a session that cannot have been cut short");
    }
    c.cut.emplace(index, games);
  }

  // Written since the sessions missing from a set are told; read only to check it.
  if (coverage.is_object() && coverage.contains("missing") &&
      R::spans(coverage["missing"], "coverage.missing", sessions) != c.missing(sessions)) {
    R::fail("coverage.missing", "does not match coverage.complete");
  }

  readCounts(R::at(doc, "the document", "counts"), results.run.gamesPerSession, results.tally);
  // The tally counts complete sessions and the coverage lists them, so the two must agree before
  // the wider check, which takes the whole filled-in result.
  if (results.tally.sessions != sessionCount(c.complete)) {
    R::fail("counts.sessions.complete", "does not match coverage.complete");
  }
  if (const auto broken = inconsistency(results))
    R::fail("the counts", "do not add up: " + *broken);
  return results;
}

}  // namespace

// parse_error derives from json::exception and so has to be caught first. A ResultsFileError
// thrown by the reader matches neither handler and reaches the caller unchanged, with its path.
Results parseResultsDocument(std::string_view text) {
  try {
    return readDocument(json::parse(text));
  } catch (const json::parse_error& e) {
    throw ResultsFileError("not a JSON document (" + parseErrorText(e) + ")");
  } catch (const json::exception& e) {
    // A number too large for any type (1e400), or a value of a type the reader did not expect.
    throw ResultsFileError("not a results document (" + parseErrorText(e) + ")");
  }
}

}  // namespace quindaro::sim
