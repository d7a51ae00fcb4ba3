/*
 * Turns a run's results into one JSON text and reads such a text back. Writing builds an ordered
 * JSON value part by part and dumps it. Reading builds a tree of nodes whose pointers lead
 * straight into a Results, lets the shaped reader fill it, and only then checks ranges, spans and
 * sums, because members may come in an order where the run is not yet known. Values that need
 * converting or comparing first (parameters, cut sessions, missing spans, game lengths) wait in
 * the shape until that check. Writer and reader spell the same keys separately, so a key changed
 * on one side must change on the other.
 */
#include "sim/engine/results_json.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "sim/engine/int128.h"
#include "sim/engine/json_reader.h"
#include "sim/engine/quote.h"

namespace quindaro::sim {

namespace {

using ordered_json = nlohmann::ordered_json;

// Written by resultsDocument and compared exactly by the reader, so changing it makes the files
// written before unreadable.
constexpr std::string_view kFormat = "quindaro-sim results";
// No game is anywhere near this long; a larger key means a damaged file, and would otherwise
// make the dense table of lengths as large as the number it reads.
constexpr std::int64_t kLongestGameKept = 10'000'000;

// Names the two drought objects for the writer and the reader alike; a mode other than kNormalMode
// gets the second name.
const char* modeKey(int mode) { return mode == kNormalMode ? "normal" : "kakuhen"; }

// An object from each key, in decimal, to its count: one line per key. The keys come sorted
// and distinct, so the object is made from them in one go; adding them one by one would look
// each up among those before it, and take time growing with the square of their number.
template <typename Map>
ordered_json countsObject(const Map& counts) {
  // The pair type is the element type of ordered_json::object_t, const key included. Moving such a
  // pair still copies its key, so the reserve below also saves copying the keys again as the
  // vector grows.
  std::vector<std::pair<const std::string, ordered_json>> entries;
  entries.reserve(counts.size());
  for (const auto& [key, count] : counts) entries.emplace_back(std::to_string(key), count);
  // Going through object_t makes an empty map come out as {} rather than null, which the reader
  // would not take for an object.
  return ordered_json::object_t(entries.begin(), entries.end());
}

ordered_json histogramJson(const Histogram& h) { return countsObject(h); }

// Spans become pairs of first and last, both inclusive: sessions 0 to 4 and 6 to 9 give [[0, 4],
// [6, 9]]. Starting from an explicit array keeps an empty list as [] instead of null.
ordered_json spansJson(const std::vector<SessionSpan>& spans) {
  ordered_json list = ordered_json::array();
  for (const SessionSpan& span : spans) list.push_back({span.first, span.last});
  return list;
}

// What the counts depend on besides the run itself. The slump grid is worked out from the games
// per session, so the reader can work it out again and compare; see programParameters.
ordered_json parametersJson(std::uint64_t gamesPerSession) {
  const SlumpGrid grid = SlumpGrid::forGames(gamesPerSession);
  return {{"batch_games", kBatchGames},
          {"drought_marks", kDroughtMarks},
          {"sample_sessions", kSampleSessions},
          {"slump_checkpoints", grid.games},
          {"slump_bin_width", grid.binWidth}};
}

// The order of the keys here is the order in the file, since ordered_json keeps insertion order.
// Sums that may exceed 64 bits go out as decimal strings, because a JSON number of that size would
// lose digits in many parsers.
ordered_json countsJson(const Tally& t) {
  const Moments& m = t.moments;
  ordered_json names = ordered_json::array();
  for (int v = 0; v < kVars; ++v) names.push_back(varName(static_cast<Var>(v)));
  ordered_json products = ordered_json::array();
  for (int i = 0; i < kVars; ++i) {
    ordered_json row = ordered_json::array();
    for (int j = 0; j <= i; ++j) {
      // Only the lower triangle is written, as the products are symmetric: row 2 holds (2, 0), (2,
      // 1) and (2, 2). The reader expects exactly i + 1 values in row i.
      row.push_back(int128Text(m.products[static_cast<std::size_t>(Moments::at(i, j))]));
    }
    products.push_back(std::move(row));
  }
  // Starts as null and becomes an object with the first key assigned in the loop.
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

}  // namespace

// The missing sessions are worked out from the coverage while writing, and the report is embedded
// as given. Neither is a source of counts when the file is read again.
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
  // An indent of 1 puts each key and list element on its own line. With its default settings dump
  // throws on a string that is not valid UTF-8, so texts in the report must be.
  return doc.dump(1) + "\n";
}

namespace {

using shaped::Budget;
using shaped::Count;
using shaped::Fields;
using shaped::Integer;
using shaped::List;
using shaped::Node;
using shaped::Reader;
using shaped::Text;
using shaped::Wide;

// Lists whose length follows from the run (about 200 checkpoints), read before the run is
// known: none comes near this.
constexpr std::size_t kMostListed = 1'000;

// Throws ResultsFileError directly, with a path spelled by the caller, for checks made where no
// Reader is at hand to name the place.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw ResultsFileError(path + ": " + what);
}

// Both ends are allowed: with 1 to 10, the values 1 and 10 pass while 0 and 11 fail.
void range(std::uint64_t value, std::uint64_t least, std::uint64_t most, const std::string& path) {
  if (value < least || value > most) {
    fail(path, std::to_string(value) + " is out of range (" + std::to_string(least) + " to " +
                   std::to_string(most) + ")");
  }
}

// The parameters as a file gives them, to be compared with the program's own.
struct Parameters {
  std::uint64_t batchGames = 0;
  std::vector<std::int64_t> droughtMarks;
  std::uint64_t sampleSessions = 0;
  std::vector<std::uint64_t> slumpCheckpoints;
  std::int64_t slumpBinWidth = 0;

  // Compares member by member, and the lists by length as well as by value, so one checkpoint more
  // or fewer is already a difference.
  bool operator==(const Parameters&) const = default;
};

// The values fill the members by position, so their order must follow the declaration of
// Parameters. The games per session must have passed their range check first, since the grid is
// made from them.
Parameters programParameters(std::uint64_t gamesPerSession) {
  const SlumpGrid grid = SlumpGrid::forGames(gamesPerSession);
  return {kBatchGames,
          {kDroughtMarks.begin(), kDroughtMarks.end()},
          kSampleSessions,
          grid.games,
          grid.binWidth};
}

// The shape of a results document, read straight into the results: every value is checked
// for its type as it comes, and what depends on the run (ranges, sizes, invariants) once the
// whole document is read. The report is skipped, since a merge derives its own.
class DocumentShape {
 public:
  // The nodes keep references to `r` and to this object's own members, so `r` must outlive the
  // reading and the shape must not be copied or moved once built.
  DocumentShape(Results& r, std::uint64_t mostEntries) : budget_(mostEntries) {
    // Done in the body, not in an initializer: building the tree fills nodes_, coverage_ and
    // checkpoint_, which are declared after root_ and would not be initialized yet.
    root_ = &document(r);
  }

  Node& root() { return *root_; }
  const Parameters& parameters() const { return parameters_; }
  const Histogram& gameLengths() const { return gameLengths_; }
  const Histogram& cut() const { return cut_; }
  // The sessions the file says are missing, when it says so.
  const std::vector<SessionSpan>* missing() const {
    return coverage_->has("missing") ? &missing_ : nullptr;
  }

 private:
  // Creates a node that lives as long as the shape. Each is allocated on its own, so the
  // references handed out stay valid while nodes_ grows.
  template <typename N, typename... Args>
  N& make(Args&&... args) {
    nodes_.push_back(std::make_unique<N>(std::forward<Args>(args)...));
    return static_cast<N&>(*nodes_.back());
  }
  // For nodes that write one value through their `into` pointer. The target must stay where it is
  // until the value has been read.
  template <typename N, typename T>
  N& into(T& target) {
    N& node = make<N>();
    node.into = &target;
    return node;
  }
  // Every histogram made here draws on the one budget, so the limit holds for their keys together,
  // not for each.
  Node& counts(Histogram& h) {
    auto& node = make<shaped::Counts>(budget_);
    node.into = &h;
    return node;
  }
  // A list of exactly `size` values, the i-th read into `at(i)`.
  template <typename N, typename T>
  Node& fixed(std::size_t size, std::function<T&(std::size_t)> at) {
    // One node serves the whole list and is pointed at a new target before each element, so a list
    // costs one node whatever its length. Callers name T explicitly, as it cannot be deduced from
    // a lambda.
    N& value = make<N>();
    return make<List>(size, true, [&value, at](Reader&, std::size_t i) -> Node& {
      value.into = &at(i);
      return value;
    });
  }
  // A list of at most kMostListed values, appended to `list`.
  template <typename N, typename T>
  Node& appended(std::vector<T>& list) {
    N& value = make<N>();
    return make<List>(kMostListed, false, [&value, &list](Reader&, std::size_t i) -> Node& {
      // Clearing waits for the first element, so an empty list in the file leaves `list` as it
      // was; a caller that reuses a list must empty it itself.
      if (i == 0) list.clear();
      // The next emplace_back may move the elements and leave this pointer dangling, but by then
      // the value has been read and the pointer is set anew.
      value.into = &list.emplace_back();
      return value;
    });
  }
  // [[first, last], ...]: each span one entry of the budget.
  Node& spans(std::vector<SessionSpan>& list) {
    // Writes into the last span of the list, which the outer list appends just before handing out
    // this node. For [[0, 4], [6, 9]] the same node fills both spans in turn.
    Node& pair = fixed<Count, std::uint64_t>(2, [&list](std::size_t k) -> std::uint64_t& {
      return k == 0 ? list.back().first : list.back().last;
    });
    // No length limit of its own: the budget, charged before each span is appended, is what stops
    // an endless list.
    return make<List>(SIZE_MAX, false,
                      [this, &pair, &list](Reader& reader, std::size_t i) -> Node& {
                        budget_.take(reader);
                        if (i == 0) list.clear();
                        list.emplace_back();
                        return pair;
                      });
  }

  // Builds the whole tree before anything is read. The initializer_list type is spelled out at
  // each Fields because a bare braced list cannot pass through make's forwarded arguments.
  Node& document(Results& r) {
    Node& format = make<Text>([](Reader&, std::string_view text) {
      // Uses fail, not refuse, so that the message speaks of the document as a whole rather than
      // of the member "format".
      if (text != kFormat) fail("the document", "is not a quindaro-sim results file");
    });
    Node& version = make<Text>([&r](Reader& reader, std::string_view text) {
      // Counts are only comparable between runs of the same machine and the same counting.
      if (text != QUINDARO_VERSION) {
        reader.refuse("is " + inQuotes(text) + ", and this program is " + QUINDARO_VERSION);
      }
      r.run.version = text;
    });
    Node& run = make<Fields>(std::initializer_list<Fields::Field>{
        {"seed", &into<Count>(r.run.seed)},
        {"games_per_session", &into<Count>(r.run.gamesPerSession)},
        {"sessions", &into<Count>(r.run.sessions)},
    });
    // Kept as a member because missing() later asks it whether the optional "missing" was there,
    // which an empty list alone could not tell.
    coverage_ = &make<Fields>(std::initializer_list<Fields::Field>{
        {"assigned", &spans(r.coverage.assigned)},
        {"complete", &spans(r.coverage.complete)},
        {"cut", &counts(cut_)},
        {"missing", &spans(missing_), true},
    });
    Parameters& p = parameters_;
    Node& parameters = make<Fields>(std::initializer_list<Fields::Field>{
        {"batch_games", &into<Count>(p.batchGames)},
        {"drought_marks", &appended<Integer>(p.droughtMarks)},
        {"sample_sessions", &into<Count>(p.sampleSessions)},
        {"slump_checkpoints", &appended<Count>(p.slumpCheckpoints)},
        {"slump_bin_width", &into<Integer>(p.slumpBinWidth)},
    });
    return make<Fields>(std::initializer_list<Fields::Field>{
        {"format", &format},
        {"version", &version},
        {"run", &run},
        {"coverage", coverage_},
        {"parameters", &parameters},
        {"counts", &tally(r.tally)},
    });
  }

  Node& batches(Moments& m) {
    // Sums and products are stored by position alone, so each name must stand exactly where this
    // program puts it. The index is noted here because the text node is not told it.
    Node& figures = make<List>(kVars, true, [this](Reader&, std::size_t i) -> Node& {
      figure_ = i;
      return figureName_;
    });
    // Row i of the lower triangle: (i, 0) to (i, i).
    std::vector<Node*> rows;
    for (int i = 0; i < kVars; ++i) {
      // Each row needs a node of its own, since the row number is fixed in its lambda and sets its
      // length: row 0 takes 1 value, row 3 takes 4.
      rows.push_back(
          &fixed<Wide, Int128>(static_cast<std::size_t>(i) + 1, [&m, i](std::size_t k) -> Int128& {
            return m.products[static_cast<std::size_t>(Moments::at(i, static_cast<int>(k)))];
          }));
    }
    Node& products =
        make<List>(kVars, true,
                   [rows = std::move(rows)](Reader&, std::size_t i) -> Node& { return *rows[i]; });
    return make<Fields>(std::initializer_list<Fields::Field>{
        {"count", &into<Count>(m.batches)},
        {"figures", &figures},
        {"sums", &fixed<Integer, std::int64_t>(
                     kVars, [&m](std::size_t v) -> std::int64_t& { return m.sums[v]; })},
        {"products", &products},
    });
  }

  Node& droughts(DroughtCounts& d) {
    return make<Fields>(std::initializer_list<Fields::Field>{
        {"completed", &counts(d.completed)},
        {"censored", &into<Count>(d.censored)},
        {"longest_censored", &into<Integer>(d.longestCensored)},
        {"eligible", &fixed<Count, std::uint64_t>(
                         kDroughtMarks.size(),
                         [&d](std::size_t k) -> std::uint64_t& { return d.eligible[k]; })},
        {"reached",
         &fixed<Count, std::uint64_t>(
             kDroughtMarks.size(), [&d](std::size_t k) -> std::uint64_t& { return d.reached[k]; })},
    });
  }

  // Checkpoints and samples are lists of unknown length, so each reuses one node for its elements,
  // as fixed and appended do.
  Node& sessions(Tally& t) {
    Node& checkpoints = make<List>(kMostListed, false, [this, &t](Reader&, std::size_t i) -> Node& {
      if (i == 0) t.checkpoints.clear();
      // checkpoint_ is only set after this lambda is made, but it is looked up through `this` when
      // an element is read, long after the tree is complete.
      checkpoint_->into = &t.checkpoints.emplace_back();
      return *checkpoint_;
    });
    checkpoint_ = &make<shaped::Counts>(budget_);
    Node& sample = make<Fields>(
        std::initializer_list<Fields::Field>{
            {"session", &into<Count>(sampleSession_)},
            {"balances", &appended<Integer>(sampleBalances_)},
        },
        [this, &t](Reader& reader) {
          // Runs at the end of each sample, when both members are in, whichever came first.
          // Samples are kept only for session numbers below kSampleSessions.
          if (sampleSession_ >= kSampleSessions) reader.refuse("holds a session not sampled");
          // The emplace fails when the session is already there, which is how a repeated sample is
          // found.
          if (!t.samples.emplace(sampleSession_, std::move(sampleBalances_)).second) {
            reader.refuse("repeats session " + std::to_string(sampleSession_));
          }
        });
    Node& samples =
        make<List>(kSampleSessions, false, [this, &sample, &t](Reader&, std::size_t i) -> Node& {
          if (i == 0) t.samples.clear();
          sampleSession_ = 0;
          // The balances were moved out by the sample before, and the list clears itself only on
          // its first element; without this, a sample with no balances could keep stale ones.
          sampleBalances_.clear();
          return sample;
        });
    return make<Fields>(std::initializer_list<Fields::Field>{
        {"complete", &into<Count>(t.sessions)},
        {"final_balances", &counts(t.finalBalances)},
        {"balance_sum", &into<Wide>(t.balanceSum)},
        {"balance_squares", &into<Wide>(t.balanceSquares)},
        {"checkpoints", &checkpoints},
        {"samples", &samples},
    });
  }

  Node& tally(Tally& t) {
    Node& chains = make<Fields>(std::initializer_list<Fields::Field>{
        {"completed", &counts(t.chains)},
        {"unfinished", &into<Count>(t.unfinishedChains)},
    });
    Node& droughtModes = make<Fields>(std::initializer_list<Fields::Field>{
        {modeKey(kNormalMode), &droughts(t.droughts[kNormalMode])},
        {modeKey(kKakuhenMode), &droughts(t.droughts[kKakuhenMode])},
    });
    return make<Fields>(std::initializer_list<Fields::Field>{
        {"batches", &batches(t.moments)},
        {"game_lengths_ms", &counts(gameLengths_)},
        {"chains", &chains},
        {"droughts", &droughtModes},
        {"sessions", &sessions(t)},
    });
  }

  // Shared by histogram keys and session spans: 5,000 distinct balances and 3 spans use up 5,003
  // entries.
  Budget budget_;
  // Owns the nodes made by make; the other node pointers here only refer to them.
  std::vector<std::unique_ptr<Node>> nodes_;
  Node* root_ = nullptr;
  Fields* coverage_ = nullptr;
  Parameters parameters_;
  std::vector<SessionSpan> missing_;
  Histogram cut_;
  Histogram gameLengths_;
  // The position of the name being read, set by the "figures" list for figureName_ to compare
  // against.
  std::size_t figure_ = 0;
  Text figureName_{[this](Reader& reader, std::string_view text) {
    const std::string_view name = varName(static_cast<Var>(figure_));
    if (text != name) {
      reader.refuse("is " + inQuotes(text) + ", and this program counts " + inQuotes(name) +
                    " there");
    }
  }};
  shaped::Counts* checkpoint_ = nullptr;
  // The sample being read, gathered here because its session may come after its balances; it
  // enters the tally once complete.
  std::uint64_t sampleSession_ = 0;
  std::vector<std::int64_t> sampleBalances_;
};

// The spans lie within the run's sessions, in order, apart.
void checkSpans(const std::vector<SessionSpan>& spans, std::uint64_t sessions,
                const std::string& path) {
  // With spans 0 to 4 and 6 to 9 all is well; 0 to 4 and 5 to 9 are refused, as touching spans
  // must be written as one. Needs `sessions` to be at least 1, or the number in the message would
  // wrap. Adding 1 to the span before cannot overflow, since its last was already found below
  // `sessions`.
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const SessionSpan& span = spans[i];
    if (span.first > span.last || span.last >= sessions) {
      fail(path, "has a span outside sessions 0 to " + std::to_string(sessions - 1));
    }
    if (i > 0 && span.first <= spans[i - 1].last + 1) fail(path, "is not in order");
  }
}

// The span of sorted, disjoint spans that holds the session, if any.
const SessionSpan* spanOf(const std::vector<SessionSpan>& spans, std::uint64_t session) {
  // Finds the first span that starts after the session; only the one before it can hold the
  // session. With 0 to 4 and 6 to 9, session 7 falls in the second, while 5 leads back to the
  // first, which ends at 4, and gives nullptr.
  const auto after =
      std::upper_bound(spans.begin(), spans.end(), session,
                       [](std::uint64_t s, const SessionSpan& span) { return s < span.first; });
  if (after == spans.begin() || std::prev(after)->last < session) return nullptr;
  return &*std::prev(after);
}

// Checks what depends on the run: ranges first, before anything is made from them (the slump
// grid's size follows the games per session), then how the parts fit together.
void checkRead(const DocumentShape& shape, Results& results) {
  const RunIdentity& run = results.run;
  range(run.gamesPerSession, 1, kMostGames, "run.games_per_session");
  range(run.sessions, 1, kMostSessions, "run.sessions");
  // Divides instead of multiplying, so the product cannot overflow; the range check above rules
  // out dividing by 0. With a limit of 100 and 30 sessions the quotient is 3: 3 games each (90)
  // pass, 4 each (120) do not.
  if (run.gamesPerSession > kMostGamesInAll / run.sessions) {
    fail("run", "has more than " + std::to_string(kMostGamesInAll) + " games in all");
  }
  if (shape.parameters() != programParameters(run.gamesPerSession)) {
    fail("parameters", "differ from those of this program");
  }

  Coverage& c = results.coverage;
  checkSpans(c.assigned, run.sessions, "coverage.assigned");
  checkSpans(c.complete, run.sessions, "coverage.complete");
  for (const SessionSpan& span : c.complete) {
    // Looking up the one span that holds the start is enough: assigned spans have a gap between
    // them, so a complete span cannot run on from one into the next.
    const SessionSpan* outer = spanOf(c.assigned, span.first);
    if (outer == nullptr || outer->last < span.last) {
      fail("coverage.complete", "lies outside coverage.assigned");
    }
  }
  for (const auto& [session, games] : shape.cut()) {
    const auto index = static_cast<std::uint64_t>(session);
    // The sign is tested first, since a negative key has already wrapped to a huge index. A cut
    // session must be assigned, not complete, and short of its full number of games; one with no
    // games at all cannot be listed, as Counts takes only counts of at least 1.
    if (session < 0 || spanOf(c.assigned, index) == nullptr ||
        spanOf(c.complete, index) != nullptr || games >= run.gamesPerSession) {
      fail("coverage.cut", "lists a session that cannot have been cut short");
    }
    // The keys come in ascending order, so each belongs at the end and the hint spares a search.
    c.cut.emplace_hint(c.cut.end(), index, games);
  }
  // Written since the sessions missing from a set are told; read only to check it.
  if (const auto* missing = shape.missing()) {
    checkSpans(*missing, run.sessions, "coverage.missing");
    if (*missing != c.missing(run.sessions)) {
      fail("coverage.missing", "does not match coverage.complete");
    }
  }

  Tally& t = results.tally;
  if (const Histogram& lengths = shape.gameLengths(); !lengths.empty()) {
    // The histogram is sorted, so its first and last keys bound the rest.
    if (lengths.begin()->first < 0 || lengths.rbegin()->first > kLongestGameKept) {
      fail("counts.game_lengths_ms", "has a length out of range");
    }
    // One slot for each millisecond from 0 to the longest game: lengths 3 (twice) and 5 (once)
    // give 6 slots, 0 0 0 2 0 1. A file without lengths leaves the table as it was.
    t.gameLengths.assign(static_cast<std::size_t>(lengths.rbegin()->first) + 1, 0);
    for (const auto& [ms, n] : lengths) t.gameLengths[static_cast<std::size_t>(ms)] = n;
  }
  if (t.sessions != sessionCount(c.complete)) {
    fail("counts.sessions.complete", "does not match coverage.complete");
  }
  // Comes last because it looks at the results as a whole, including the cut sessions and game
  // lengths filled in above.
  if (const auto broken = inconsistency(results)) fail("the counts", "do not add up: " + *broken);
}

}  // namespace

Results parseResultsDocument(std::string_view text, const ReadLimits& limits) {
  try {
    Results results;
    // Declared after the results it points into, and so destroyed before them.
    DocumentShape shape(results, limits.mostEntries);
    shaped::read(text, shape.root(), limits.deepest);
    checkRead(shape, results);
    return results;
  } catch (const shaped::ShapeError& e) {
    // Gives the caller the same exception type for a wrong shape as for a failed check; those
    // thrown by fail are ResultsFileError already and match neither handler.
    throw ResultsFileError(e.what());
  } catch (const std::bad_alloc&) {
    throw ResultsFileError("out of memory while reading it");
  }
}

}  // namespace quindaro::sim
