// The records document: what it holds reads back the same, and what is not a sound document of
// this version is told apart by what is wrong with it.

#include "records/document.h"

#include <gtest/gtest.h>

namespace quindaro::records {
namespace {

Document sample() {
  Document d;
  d.lifetime.sessions = 3;
  d.lifetime.games = 12'345;
  d.lifetime.jackpots = {9, 11, 2};
  d.lifetime.longestStreak = 4;
  d.lifetime.longestDrought = 377;
  d.lifetime.best = 1210;
  d.lifetime.worst = -806;
  d.sessions.push_back({"0123456789abcdef", std::uint64_t{18446744073709551615u}, "", 412,
                        1'767'312'000'000, true, 4321, "boot-a"});
  d.sessions.push_back(
      {"fedcba9876543210", std::nullopt, "adkbtts", 2, 1'767'300'000'000, false, 99, "boot-b"});
  return d;
}

TEST(RecordsDocument, ReadsBackWhatItWrites) {
  const Document d = sample();
  const Reading r = readDocument(toJson(d));
  ASSERT_EQ(r.fault, Fault::None) << r.reason;
  EXPECT_EQ(*r.document, d);
  // Before any game there are no balances; the document says so by leaving them out.
  const Document empty;
  const std::string text = toJson(empty);
  EXPECT_EQ(text.find("balance"), std::string::npos);
  EXPECT_EQ(*readDocument(text).document, empty);
}

// A file torn anywhere is never taken for a document: every proper beginning of one is cut short.
TEST(RecordsDocument, EveryBeginningOfADocumentIsTruncated) {
  const std::string text = toJson(sample());
  for (std::size_t n = 0; n + 1 < text.size(); ++n) {
    const Reading r = readDocument(std::string_view(text).substr(0, n));
    ASSERT_EQ(r.fault, Fault::Truncated) << n << ": " << text.substr(0, n);
  }
}

TEST(RecordsDocument, TellsWhatIsWrongWithAFile) {
  const std::string head = R"({"format": "quindaro records", "version": 1, )";
  const std::string lifetime =
      R"("lifetime": {"sessions": 1, "games": 2, "jackpots": {"kakuhen": 0, "normal": 0,)"
      R"( "promotion": 0}, "longest_streak": 0, "longest_drought": 2)";
  const std::string session =
      R"({"id": "0123456789abcdef", "games": 2, "updated": 5, "closed": false, "pid": 1,)"
      R"( "boot": "b", )";
  struct Case {
    const char* what;
    std::string text;
    Fault fault;
  };
  const Case cases[] = {
      {"sound", head + lifetime + R"(}, "sessions": [])" + "}", Fault::None},
      {"cut short", head + lifetime, Fault::Truncated},
      {"not JSON", "\x89PNG\r\n\x1a\n", Fault::Damaged},
      {"JSON of another program", R"({"format": "something else", "version": 1})", Fault::Foreign},
      {"not an object", "[1, 2, 3]", Fault::Foreign},
      {"a later version", R"({"format": "quindaro records", "version": 2, "whatever": []})",
       Fault::Newer},
      {"no version", R"({"format": "quindaro records", "lifetime": {}})", Fault::Damaged},
      {"a negative count", head + R"("lifetime": {"sessions": -1, "games": 2}, "sessions": []})",
       Fault::Damaged},
      {"a missing field", head + lifetime + "}}", Fault::Damaged},
      {"best below worst",
       head + lifetime + R"(, "best_balance": -5, "worst_balance": 3}, "sessions": []})",
       Fault::Damaged},
      {"draws that are not draws",
       head + lifetime + R"(}, "sessions": [)" + session + R"("draws": "abz"}]})", Fault::Damaged},
      {"a seed and draws",
       head + lifetime + R"(}, "sessions": [)" + session + R"("seed": 4, "draws": "ab"}]})",
       Fault::Damaged},
      {"a session of draws",
       head + lifetime + R"(}, "sessions": [)" + session + R"("draws": "abt"}]})", Fault::None},
  };
  for (const Case& c : cases) {
    const Reading r = readDocument(c.text);
    EXPECT_EQ(r.fault, c.fault) << c.what << ": " << r.reason;
    EXPECT_EQ(r.document.has_value(), c.fault == Fault::None) << c.what;
    EXPECT_EQ(r.reason.empty(), c.fault == Fault::None) << c.what;
  }
}

TEST(RecordsDocument, KeepsTheNewestSessionsAndContinuesTheNewestFree) {
  Document d;
  for (std::int64_t i = 0; i < 8; ++i) {
    SessionEntry s;
    s.id = std::string(15, '0') + static_cast<char>('a' + i % 6);
    s.id[0] = static_cast<char>('0' + i);
    s.seed = static_cast<std::uint64_t>(i);
    s.games = i == 7 ? 0 : 10;
    s.updated = 100 + i;
    s.closed = i != 6;
    putSession(d, s);
  }
  ASSERT_EQ(d.sessions.size(), kSessionsKept);
  EXPECT_EQ(d.sessions.front().updated, 107);
  EXPECT_EQ(d.sessions.back().updated, 103);
  // Newest first: 7 has no game to go on from, 6 is open in a living process, so 5.
  const auto live = [](const SessionEntry&) { return true; };
  EXPECT_EQ(sessionToContinue(d, live)->updated, 105);
  // Once its process is gone, the open one can be taken over.
  EXPECT_EQ(sessionToContinue(d, [](const SessionEntry&) { return false; })->updated, 106);
  // The same id again replaces it.
  SessionEntry again = d.sessions[2];
  again.updated = 200;
  putSession(d, again);
  EXPECT_EQ(d.sessions.size(), kSessionsKept);
  EXPECT_EQ(d.sessions.front(), again);
  EXPECT_FALSE(sessionToContinue(Document{}, live));
}

}  // namespace
}  // namespace quindaro::records
