// The results file: what merge reads back, and what it refuses.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sim/engine/results_json.h"
#include "sim/report/report.h"

namespace quindaro::sim {
namespace {

using nlohmann::json;

// Plays a small shard once, writes it as a results document and checks that the parser returns the
// same run, then that it throws on each of a list of altered copies. The fixture holds the
// document as one shared string, made before the first test and freed after the last. Tests only
// read it: the refusal test parses its own copy for each change.
class ResultsFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> finished{0};
    const RunIdentity run{QUINDARO_VERSION, 11, 300, 4};
    // Shard 1 of 2 takes sessions 0 and 1 of the run's 4, so the document covers half a run.
    const Results r = playSessions(run, shardSessions(4, 1, 2), 2, stop, finished);
    text_ = new std::string(resultsDocument(r, reportJson(makeReport(r, exactFigures(300)))));
  }
  static void TearDownTestSuite() { delete text_; }
  static std::string* text_;
};
std::string* ResultsFile::text_ = nullptr;

TEST_F(ResultsFile, ReadsBackWhatItWrote) {
  const Results r = parseResultsDocument(*text_);
  EXPECT_EQ(r.run.seed, 11u);
  EXPECT_EQ(r.coverage.assigned, (std::vector<SessionSpan>{{0, 1}}));
  // Partial is judged against the assigned sessions, both played, not the run's four.
  EXPECT_FALSE(r.coverage.partial());
  EXPECT_EQ(r.tally.sessions, 2u);
}

TEST_F(ResultsFile, RefusesDamagedOrForeignFiles) {
  struct Case {
    const char* pointer;  // where the file is changed; the value put there
    json value;
  };
  // Some values are well formed but contradict the rest: a complete span of 0 to 2 goes beyond the
  // assigned 0 to 1.
  const std::vector<Case> cases{
      {"/format", "something else"},
      {"/version", "0.0.1"},
      {"/run/games_per_session", 0},
      {"/run/seed", -1},
      {"/run/sessions", 1.5},
      {"/parameters/batch_games", 999},
      {"/coverage/assigned/0/1", 4},
      {"/coverage/complete", json::array({json::array({0, 2})})},
      {"/coverage/cut", {{"1", 5}}},
      {"/counts/batches/count", "3"},
      {"/counts/batches/figures/0", "games"},
      {"/counts/batches/sums", json::array({1, 2})},
      {"/counts/batches/products/3/1", "12x"},
      {"/counts/game_lengths_ms", {{"05500", 3}}},
      {"/counts/game_lengths_ms", {{"-3900", 1}}},
      {"/counts/game_lengths_ms", {{"99999999999", 1}}},
      {"/counts/chains/unfinished", -2},
      {"/counts/droughts/normal/eligible", json::array({1, 2})},
      {"/counts/sessions/complete", 3},
      {"/counts/sessions/balance_sum", 12},
      {"/counts/sessions/checkpoints", json::array()},
      {"/counts/sessions/samples/0/session", 9},
      {"/counts", nullptr},
  };
  for (const Case& c : cases) {
    // A fresh copy each time, so a refusal comes from this change alone.
    json doc = json::parse(*text_);
    doc[json::json_pointer(c.pointer)] = c.value;
    EXPECT_THROW(parseResultsDocument(doc.dump()), ResultsFileError)
        << c.pointer << " = " << c.value;
  }
  for (const char* text : {"", "{", "[1, 2]", "null"}) {
    EXPECT_THROW(parseResultsDocument(text), ResultsFileError) << text;
  }
}

}  // namespace
}  // namespace quindaro::sim
