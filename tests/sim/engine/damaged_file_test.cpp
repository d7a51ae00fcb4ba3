// Results files that are damaged, tampered with or merely odd: each is read into counts that
// add up, or refused with a short line that says what is wrong; nothing overflows, nothing
// grows without bound, and no message repeats a file's bytes unescaped.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "sim/engine/checked.h"
#include "sim/engine/quote.h"
#include "sim/engine/results_json.h"

namespace quindaro::sim {
namespace {

using nlohmann::json;

Results play(const RunIdentity& run, const std::vector<SessionSpan>& spans) {
  const std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  return playSessions(run, spans, 2, stop, finished);
}

std::string document(const Results& r) { return resultsDocument(r, json::object()); }

// The message of the ResultsFileError that reading the text throws, or "" when it reads.
std::string refusal(const std::string& text) {
  try {
    parseResultsDocument(text);
  } catch (const ResultsFileError& e) {
    return e.what();
  }
  return "";
}

const RunIdentity kRun{QUINDARO_VERSION, 5, 2'500, 8};

class DamagedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    firstHalf_ = new Results(play(kRun, shardSessions(8, 1, 2)));
    text_ = new std::string(document(*firstHalf_));
  }
  static void TearDownTestSuite() {
    delete firstHalf_;
    delete text_;
  }
  static Results* firstHalf_;
  static std::string* text_;
};
Results* DamagedFile::firstHalf_ = nullptr;
std::string* DamagedFile::text_ = nullptr;

// A shard split in two, each half claiming its sessions but keeping all the counts.
TEST_F(DamagedFile, AShardSplitInTwoIsRefused) {
  for (const auto& [first, last] : {std::pair{0, 1}, std::pair{2, 3}}) {
    json half = json::parse(*text_);
    half["coverage"]["assigned"] = json::array({json::array({first, last})});
    half["coverage"]["complete"] = half["coverage"]["assigned"];
    half["coverage"].erase("missing");
    half["counts"]["sessions"]["complete"] = 2;
    EXPECT_NE(refusal(half.dump()).find("do not add up"), std::string::npos)
        << first << ": " << refusal(half.dump());
  }
}

// Each invariant the counts obey, broken by one change in a real shard.
TEST_F(DamagedFile, RefusesCountsThatDoNotAddUp) {
  const json real = json::parse(*text_);
  const auto firstKey = [&](const char* pointer) {
    return real[json::json_pointer(pointer)].begin().key();
  };
  const auto plusOne = [&](const std::string& pointer) {
    return real[json::json_pointer(pointer)].get<std::int64_t>() + 1;
  };
  const std::string length = "/counts/game_lengths_ms/" + firstKey("/counts/game_lengths_ms");
  const std::string balance =
      "/counts/sessions/final_balances/" + firstKey("/counts/sessions/final_balances");
  const std::string bin =
      "/counts/sessions/checkpoints/3/" + firstKey("/counts/sessions/checkpoints/3");
  const std::string chain = "/counts/chains/completed/" + firstKey("/counts/chains/completed");
  const std::string drought =
      "/counts/droughts/normal/completed/" + firstKey("/counts/droughts/normal/completed");
  struct Case {
    std::string pointer;
    json value;
  };
  const std::vector<Case> cases{
      {"/counts/batches/sums/0", plusOne("/counts/batches/sums/0")},      // games
      {"/counts/batches/sums/2", plusOne("/counts/batches/sums/0") * 2},  // reaches > games
      {"/counts/batches/sums/24", plusOne("/counts/batches/sums/24")},    // game ms
      {"/counts/batches/sums/26", plusOne("/counts/batches/sums/26")},    // chains
      {"/counts/batches/sums/21",
       plusOne("/counts/batches/sums/4") + plusOne("/counts/batches/sums/5")},  // lamps > hits
      {"/counts/batches/count", plusOne("/counts/batches/count")},
      {"/counts/batches/products/0/0", "0"},
      {"/counts/batches/products/24/24", "-1"},
      {length, plusOne(length)},
      {balance, plusOne(balance)},
      {"/counts/sessions/balance_sum", "1"},
      {"/counts/sessions/balance_squares", "0"},
      {bin, plusOne(bin)},
      {chain, plusOne(chain)},
      {drought, plusOne(drought)},
      {"/counts/droughts/normal/reached/0", plusOne("/counts/droughts/normal/eligible/0")},
      {"/counts/droughts/kakuhen/censored", 99},
      {"/counts/droughts/normal/longest_censored", 9'999},
      {"/counts/chains/unfinished", 99},
      {"/counts/sessions/samples", json::array()},
  };
  for (const Case& c : cases) {
    json doc = real;
    doc[json::json_pointer(c.pointer)] = c.value;
    const std::string why = refusal(doc.dump());
    EXPECT_NE(why.find("do not add up"), std::string::npos) << c.pointer << ": " << why;
  }
  EXPECT_EQ(refusal(real.dump()), "") << "the real shard reads";
}

// Numbers far out of range are refused before anything is made from them: the slump grid of
// 2^64 - 1 games per session alone would not fit in memory.
TEST_F(DamagedFile, RefusesRunsOutOfRangeBeforeBuildingAnything) {
  struct Case {
    std::uint64_t games, sessions;
    const char* says;
  };
  const std::vector<Case> cases{
      {UINT64_MAX, 8, "run.games_per_session: 18446744073709551615 is out of range"},
      {1'000'000'000'001, 8, "run.games_per_session: 1000000000001 is out of range"},
      {2'500, 1'000'000'001, "run.sessions: 1000000001 is out of range"},
      {2'500, 0, "run.sessions: 0 is out of range"},
      {1'000'000'000, 100'000'000, "run: has more than"},
  };
  for (const Case& c : cases) {
    json doc = json::parse(*text_);
    doc["run"]["games_per_session"] = c.games;
    doc["run"]["sessions"] = c.sessions;
    const std::string why = refusal(doc.dump());
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << c.games << " x " << c.sessions << ": " << why;
  }
}

// What a file holds shows in a message only escaped and cut short.
TEST_F(DamagedFile, MessagesQuoteAShortEscapedExcerpt) {
  const std::string tenMegabytes(10 << 20, 'x');
  struct Case {
    std::string text;
    std::string says;
  };
  json version = json::parse(*text_);
  version["version"] = "\x1b[2J\n" + tenMegabytes;
  json key = json::parse(*text_);
  key["counts"]["game_lengths_ms"]["1\n\x1b]0;owned\x07"] = 1;
  std::string bigNumber = *text_;
  bigNumber.replace(bigNumber.find("\"seed\": 5"), 9, "\"seed\": 1e400");
  std::string hugeToken = *text_;
  hugeToken.insert(hugeToken.find("\"run\""), "\"junk\": \"" + tenMegabytes + "\x01\",\n");
  const std::vector<Case> cases{
      {version.dump(), "version: is \"\\x1b[2J\\nxxxx"},
      {key.dump(), "counts.game_lengths_ms: has a key \"1\\n\\x1b]0;owned\\x07\" that"},
      {bigNumber, "not a results document (number overflow parsing \"1e400\")"},
      {hugeToken, "not a JSON document (parse error at line"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(c.text);
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << why.substr(0, 300);
    EXPECT_LT(why.size(), 300u) << why.substr(0, 300);
    EXPECT_EQ(why.find_first_of("\n\x1b\x07"), std::string::npos) << why.substr(0, 300);
  }
  EXPECT_EQ(escaped("\xc2\x9b"
                    "2J \xff\xe2\x82\xac\\",
                    10),
            "\\u009b2J \\xff€\\\\");
  EXPECT_EQ(escaped(std::string(61, 'a')), std::string(60, 'a') + "...");
}

// Two shards, each with sums that fit, whose sums together do not: the merge refuses them and
// leaves what it had merged as it was. The sessions' games and lengths are such that game_ms
// comes to 5 x 10^18 in each.
Results nearTheTop(std::uint64_t first) {
  constexpr std::uint64_t kSessions = 10, kMs = 500'000;
  Results r;
  r.run = {QUINDARO_VERSION, 1, kMostGames, 100};
  r.coverage.assigned = r.coverage.complete = {{first, first + kSessions - 1}};
  Tally& t = r.tally;
  const std::uint64_t batches = kSessions * (kMostGames / kBatchGames);
  const auto games = static_cast<std::int64_t>(kSessions * kMostGames);
  t.moments.batches = batches;
  t.moments.sums[static_cast<std::size_t>(Var::GamesNormal)] = games;
  t.moments.sums[static_cast<std::size_t>(Var::GameMs)] = games * static_cast<std::int64_t>(kMs);
  const auto square = [&](Var v, Int128 perBatch) {
    const auto i = static_cast<int>(v);
    t.moments.products[static_cast<std::size_t>(Moments::at(i, i))] =
        perBatch * perBatch * static_cast<Int128>(batches);
  };
  square(Var::GamesNormal, kBatchGames);
  square(Var::GameMs, static_cast<Int128>(kBatchGames) * kMs);
  t.gameLengths.resize(kMs + 1);
  t.gameLengths[kMs] = static_cast<std::uint64_t>(games);
  t.sessions = kSessions;
  t.finalBalances[0] = kSessions;
  t.checkpoints.assign(SlumpGrid::forGames(kMostGames).games.size(), Histogram{{0, kSessions}});
  return r;
}

TEST_F(DamagedFile, SumsThatWouldOverflowAreRefusedNotWrapped) {
  Results merged = parseResultsDocument(document(nearTheTop(10)));
  const Results other = parseResultsDocument(document(nearTheTop(20)));
  const std::string before = document(merged);
  EXPECT_THROW(mergeInto(merged, other), MergeError);
  EXPECT_EQ(document(merged), before);

  Tally a, b;
  a.chains[1] = UINT64_MAX;
  b.chains[1] = 1;
  EXPECT_THROW(a.add(b), CountOverflow) << "an unsigned count must not wrap either";
  a.chains[2] = 1;
  EXPECT_THROW(countOf(a.chains), CountOverflow);
}

// An empty shard (more shards than sessions) is a valid part, and merges as one.
TEST_F(DamagedFile, AnEmptyShardIsAnEmptyPart) {
  const RunIdentity run{QUINDARO_VERSION, 2, 300, 3};
  Results merged = parseResultsDocument(document(play(run, shardSessions(3, 1, 7))));
  EXPECT_TRUE(merged.coverage.assigned.empty());
  for (std::uint64_t k = 2; k <= 7; ++k) {
    mergeInto(merged, parseResultsDocument(document(play(run, shardSessions(3, k, 7)))));
  }
  EXPECT_EQ(document(merged), document(play(run, {{0, 2}})));
}

// Sessions cut short in two interrupted shards are all kept by the merge.
TEST_F(DamagedFile, CutSessionsOfEveryShardAreKept) {
  const RunIdentity run{QUINDARO_VERSION, 3, 1'000'000'000, 4};
  std::optional<Results> merged;
  for (std::uint64_t k : {1u, 3u}) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> finished{0};
    std::thread stopper([&] {
      while (finished.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stop = true;
    });
    Results part = playSessions(run, shardSessions(4, k, 4), 1, stop, finished);
    stopper.join();
    ASSERT_EQ(part.coverage.cut.size(), 1u);
    part = parseResultsDocument(document(part));
    if (merged) {
      mergeInto(*merged, part);
    } else {
      merged = part;
    }
  }
  EXPECT_EQ(merged->coverage.cut.size(), 2u);
  EXPECT_EQ(merged->coverage.cut.count(0) + merged->coverage.cut.count(2), 2u);
  EXPECT_EQ(parseResultsDocument(document(*merged)).coverage, merged->coverage);
  EXPECT_EQ(merged->coverage.missing(4), (std::vector<SessionSpan>{{0, 3}}));
}

}  // namespace
}  // namespace quindaro::sim
