// Results files that are damaged, tampered with or merely odd: each is read into counts that
// add up, or refused with a short line that says what is wrong; nothing overflows, nothing
// grows without bound, and no message repeats a file's bytes unescaped.
//
// Each relation the counts obey, and each check of the reader, has its own damaged real shard
// below, changed just so that this check is the first to see it: the case fails when the check
// is gone.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "little_memory.h"
#include "sim/engine/checked.h"
#include "sim/engine/quote.h"
#include "sim/engine/results_json.h"

namespace quindaro::sim {
namespace {

using nlohmann::json;

// The stop flag stays false, so the sessions asked for are played to their end, and the counter of
// finished work is thrown away. Tests compare a merge of shards with one run of the same sessions
// by text, so they count on equal run identities and spans giving equal results.
Results play(const RunIdentity& run, const std::vector<SessionSpan>& spans) {
  const std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  return playSessions(run, spans, 2, stop, finished);
}

// The second argument is an empty object, so that two Results with the same counts give the same
// text. Tests use that text both as raw material to damage and as a way to compare two Results
// whole.
std::string document(const Results& r) { return resultsDocument(r, json::object()); }

// The message of the ResultsFileError that reading the text throws, or "" when it reads.
std::string refusal(const std::string& text, const ReadLimits& limits = {}) {
  // A ResultsFileError is the one exception turned into text here. Another kind, such as a bare
  // std::bad_alloc, passes through and fails the calling test, which is what the tests want to
  // know.
  try {
    parseResultsDocument(text, limits);
  } catch (const ResultsFileError& e) {
    return e.what();
  }
  return "";
}

// The real shards that are damaged: both halves of a run of 2,500-game sessions, a run of
// sessions just as long as the shortest drought mark, and one of one-game sessions (in which
// every kakuhen figure is 0).
enum Shard { kFirstHalf, kSecondHalf, kMarkLong, kOneGame, kShards };
// Seed 5, 2,500 games in a session, 8 sessions. Many literals in the tables below come from these:
// 2501 is one game past a session, 125 checkpoints are 2,500 games in steps of 20, and sessions 0
// to 7 split into halves 0 to 3 and 4 to 7. Change a number here and those rows have to change
// with it.
const RunIdentity kRun{QUINDARO_VERSION, 5, 2'500, 8};

// Holds the real shards for the whole suite. Tests take a copy of a shard before they damage it,
// since shard() hands out a const reference to the one they share.
class DamagedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // With sessions as long as the 300-game mark, a drought can reach the mark only if it begins
    // at the first game. That makes one eligible drought for each of the 4 sessions, exactly 4, so
    // that both 5 and 3 are refused below.
    const RunIdentity markLong{QUINDARO_VERSION, 5, 300, 4};
    const RunIdentity oneGame{QUINDARO_VERSION, 5, 1, 4};
    // The order must be that of the Shard enum, whose values index this list. Spans include both
    // ends: {0, 3} is four sessions.
    const std::vector<std::string> texts{
        document(play(kRun, shardSessions(8, 1, 2))), document(play(kRun, shardSessions(8, 2, 2))),
        document(play(markLong, {{0, 3}})), document(play(oneGame, {{0, 3}}))};
    shards_ = new std::vector<json>;
    // Kept as parsed JSON rather than as Results, because the damage has to be done to the
    // document, including shapes that a Results could not hold.
    for (const std::string& text : texts) shards_->push_back(json::parse(text));
  }
  static void TearDownTestSuite() { delete shards_; }
  static const json& shard(Shard s) { return (*shards_)[s]; }
  // Filled before the suite's first test and freed after its last. The tables below are built at
  // program start, when this is still null, so their rows hold functions that are given a document
  // instead of reading a shard themselves.
  static std::vector<json>* shards_;
};
std::vector<json>* DamagedFile::shards_ = nullptr;

// Where a figure's sum and its products are in a document.
json& sum(json& doc, Var v) { return doc["counts"]["batches"]["sums"][static_cast<int>(v)]; }
// The matrix is stored as its lower triangle, so the larger index picks the row and the order of a
// and b does not matter: figures 21 and 23 give products[23][21] either way. Indexed the other way
// round, a non-const json array would grow with nulls instead of finding the entry.
json& product(json& doc, Var a, Var b) {
  const int i = static_cast<int>(a), j = static_cast<int>(b);
  return doc["counts"]["batches"]["products"][std::max(i, j)][std::min(i, j)];
}
// Products and balance sums are written as decimal strings, since they can pass 64 bits. The
// result is dereferenced unchecked, so the value must hold a valid number.
Int128 wide(const json& j) { return *int128FromText(j.get<std::string>()); }
// For figures stored as JSON integers; those stored as strings go through addWide.
void add(json& j, std::int64_t d) { j = j.get<std::int64_t>() + d; }
void addWide(json& j, Int128 d) { j = int128Text(wide(j) + d); }
json& drought(json& doc, const char* mode) { return doc["counts"]["droughts"][mode]; }
json& sessions(json& doc) { return doc["counts"]["sessions"]; }
// One count of a histogram moved from one key to another.
void move(json& h, std::int64_t from, std::int64_t to) {
  // The number of entries counted stays the same while their total changes by to - from. Moving
  // one chain from length 1 to 2, say, keeps the number of chains and adds one jackpot, so a check
  // of the count passes and the check of the sum is the one that refuses. The key `from` must be
  // present.
  const std::string f = std::to_string(from), t = std::to_string(to);
  h[f] = h[f].get<std::uint64_t>() - 1;
  // A key left with a count of 0 would be refused by the reader for its shape, before the relation
  // under test is looked at.
  if (h[f] == 0) h.erase(f);
  h[t] = (h.contains(t) ? h[t].get<std::uint64_t>() : 0) + 1;
}
// JSON object keys are sorted as text, so this is not necessarily the smallest number: "10" comes
// before "9". The callers need just some key that is present, and the histogram must not be empty.
std::int64_t firstKey(const json& h) { return std::stoll(h.begin().key()); }
// The final balances with one session's moved by `by`, their sum and squares written anew.
void moveFinalBalance(json& doc, Int128 by) {
  // The sum and the squares are worked out again from the moved balances, so that the checks of
  // balance_sum and balance_squares pass and a later relation is the first to see the damage.
  json& s = sessions(doc);
  Histogram finals;
  for (const auto& [k, n] : s["final_balances"].items()) finals[std::stoll(k)] = n;
  const std::int64_t from = finals.begin()->first;
  json moved = json::object();
  Int128 total = 0, squares = 0;
  for (auto [k, n] : finals) {
    // The whole entry at `from` moves, with its count. The case that expects "-100000 apart"
    // therefore needs a shard in which one session holds that balance.
    const Int128 key = k == from ? k + by : k;
    moved[int128Text(key)] = n;
    total += key * static_cast<Int128>(n);
    // A balance near 9 x 10^18 has a square of about 8.1 x 10^37, which a signed 128-bit number
    // (up to about 1.7 x 10^38) still holds. Three such sessions come to 2.4 x 10^38 and do not
    // fit, which is what the table's last case uses.
    squares += key * key * static_cast<Int128>(n);
  }
  s["final_balances"] = moved;
  s["balance_sum"] = int128Text(total);
  s["balance_squares"] = int128Text(squares);
}

// One row for each relation. The change is made to a fresh copy of the named shard, and must leave
// the relations checked earlier intact, or one of those would answer instead. `says` may stand
// anywhere in the message, after the prefix that the relations share.
struct Damage {
  const char* what;  // the check that refuses it
  Shard shard;
  std::function<void(json&)> change;
  const char* says;  // what the refusal says, in part
};

// The relations the counts obey, in the order they are checked.
const std::vector<Damage> kBrokenRelations{
    {"a figure negative", kFirstHalf, [](json& d) { sum(d, Var::Promotions) = -1; },
     "promotions is negative"},
    {"games", kFirstHalf, [](json& d) { add(sum(d, Var::GamesNormal), 1); },
     "the games are not complete sessions x 2500"},
    {"batches", kFirstHalf, [](json& d) { add(d["counts"]["batches"]["count"], 1); },
     "counts.batches.count does not match the games played"},
    {"games per batch squared", kFirstHalf,
     [](json& d) {
       // A figure's product with itself is its sum of squares. The sum of the games is left alone,
       // so the count of games and of batches still agree.
       json& p = product(d, Var::GamesNormal, Var::GamesNormal);
       p = int128Text(wide(p) * 100);
     },
     "the squares of the games per batch do not match"},
    {"spent", kFirstHalf, [](json& d) { add(sum(d, Var::Spent), 11); }, "spent is 11 per"},
    {"spent, batch by batch", kFirstHalf,
     [](json& d) { addWide(product(d, Var::Spent, Var::Spent), 1); }, "spent is 11 per"},
    {"paid", kFirstHalf, [](json& d) { add(sum(d, Var::Paid), 350); }, "paid is 350 per hit"},
    {"jackpots", kFirstHalf, [](json& d) { add(sum(d, Var::KakuhenJackpots), 1); },
     "the hits are the kakuhen and the normal jackpots"},
    {"chains", kFirstHalf, [](json& d) { add(sum(d, Var::Chains), 1); },
     "the chains are the normal jackpots"},
    {"normal droughts", kFirstHalf, [](json& d) { add(sum(d, Var::DroughtsNormal), 1); },
     "the normal droughts are the normal hits"},
    {"kakuhen droughts", kFirstHalf, [](json& d) { add(sum(d, Var::DroughtsKakuhen), 1); },
     "the kakuhen droughts are the kakuhen hits"},
    {"presentations", kFirstHalf, [](json& d) { add(sum(d, Var::ReachesNormal), 1); },
     "the presentations are the reaches"},
    {"hit presentations", kFirstHalf,
     [](json& d) {
       // One presentation changes from a miss to a hit. Their total still equals the reaches, so
       // the check of the presentations just before this one passes.
       add(sum(d, Var::ChainHit1), 1);
       add(sum(d, Var::ChainOut1), -1);
     },
     "the hit presentations are the hits"},
    {"normal kind's hits", kFirstHalf, [](json& d) { add(sum(d, Var::NormalHits), 1); },
     "hits are Hit1 and Hit2"},
    {"normal kind's misses", kFirstHalf, [](json& d) { add(sum(d, Var::NormalMisses), 1); },
     "misses are Out1"},
    {"super and group hits", kFirstHalf, [](json& d) { add(sum(d, Var::SuperHits), 1); },
     "hits are Hit3 and Hit4"},
    {"super and group misses", kFirstHalf, [](json& d) { add(sum(d, Var::SuperMisses), 1); },
     "misses are Out2"},
    {"play time", kFirstHalf, [](json& d) { add(sum(d, Var::PlayMs), 1); },
     "play_ms is not game_ms + 1500 ms per session played"},
    {"reaches within games", kFirstHalf,
     [](json& d) {
       // The reaches grow by the number of games, so they exceed the games by as many reaches as
       // there really were. The same amount goes to Out1 and to the normal kind's misses, which
       // keeps the presentations equal to the reaches and the misses equal to Out1.
       const std::int64_t more = sum(d, Var::GamesKakuhen).get<std::int64_t>();
       for (const Var v : {Var::ReachesKakuhen, Var::ChainOut1, Var::NormalMisses})
         add(sum(d, v), more);
     },
     "more reaches than games in kakuhen mode"},
    {"hits within reaches", kFirstHalf,
     [](json& d) {
       // Reaches moved from kakuhen to normal mode, leaving fewer than the hits.
       const std::int64_t fewer = sum(d, Var::ReachesKakuhen).get<std::int64_t>() -
                                  sum(d, Var::HitsKakuhen).get<std::int64_t>() + 1;
       // With 10 reaches and 6 hits, `fewer` is 10 - 6 + 1 = 5, which leaves 5 reaches for 6 hits.
       // Giving the same number to normal mode keeps the total of reaches, and with it the
       // presentations, in agreement.
       add(sum(d, Var::ReachesKakuhen), -fewer);
       add(sum(d, Var::ReachesNormal), fewer);
     },
     "more hits than reaches in kakuhen mode"},
    {"lamps within hits", kFirstHalf, [](json& d) { add(sum(d, Var::Lamps), 1'000); },
     "more premium lamps than hits"},
    {"promotions within kakuhen jackpots", kFirstHalf,
     [](json& d) { sum(d, Var::Promotions) = sum(d, Var::KakuhenJackpots).get<int>() + 1; },
     "more promotions than kakuhen jackpots"},
    {"squares at least the sum's", kFirstHalf,
     [](json& d) {
       // (sum x)^2 / batches, less one.
       const Int128 s = sum(d, Var::Lamps).get<std::int64_t>();
       // The sum of n squares is at least (sum x)^2 / n. Adding n - 1 before dividing rounds up,
       // so the value written is the largest whole number below that bound: for a sum of 7 over 4
       // batches, 49 / 4 is 12.25, (49 + 3) / 4 is 13, and 12 is written.
       const Int128 n = d["counts"]["batches"]["count"].get<std::int64_t>();
       product(d, Var::Lamps, Var::Lamps) = int128Text((s * s + n - 1) / n - 1);
     },
     "the squares of lamps are fewer than its sums allow"},
    {"squares at most the sum's", kFirstHalf,
     [](json& d) {
       // Making the squares larger cannot break the lower bound tested by the case before, so the
       // upper bound is the one that refuses.
       json& p = product(d, Var::Lamps, Var::Lamps);
       p = int128Text(wide(p) * 100);
     },
     "the squares of lamps are more than its sums allow"},
    {"a figure always 0", kOneGame,
     [](json& d) { product(d, Var::Lamps, Var::GamesKakuhen) = "1"; },
     "games_kakuhen is 0 in every batch, but not its products"},
    {"products of vectors", kFirstHalf,
     // Droughts completed are the hits in every batch, so their products with lamps agree.
     [](json& d) { product(d, Var::DroughtsNormal, Var::Lamps) = "0"; },
     "the matrix is not positive semi-definite"},
    {"game lengths count the games", kFirstHalf,
     [](json& d) {
       // Raising the count of a key already there adds a game without bringing in a new length, so
       // no check of the keys comes into play.
       json& h = d["counts"]["game_lengths_ms"];
       add(h[h.begin().key()], 1);
     },
     "counts.game_lengths_ms does not count every game"},
    {"game lengths add up", kFirstHalf,
     [](json& d) {
       // One game becomes a millisecond longer: the number of games still agrees, and their total
       // length is off by 1.
       json& h = d["counts"]["game_lengths_ms"];
       move(h, firstKey(h), firstKey(h) + 1);
     },
     "counts.game_lengths_ms does not add up to game_ms"},
    {"chain lengths", kFirstHalf, [](json& d) { d["counts"]["chains"]["completed"]["2501"] = 1; },
     "counts.chains.completed has a key outside 1 to 2500"},
    {"chains counted", kFirstHalf, [](json& d) { add(d["counts"]["chains"]["completed"]["1"], 1); },
     "counts.chains.completed does not count every chain"},
    {"chains add up", kFirstHalf, [](json& d) { move(d["counts"]["chains"]["completed"], 1, 2); },
     "counts.chains.completed does not add up to chain_jackpots"},
    {"unfinished chains hold a hit each", kSecondHalf,
     [](json& d) { d["counts"]["chains"]["unfinished"] = 6; },
     "fewer hits outside completed chains than unfinished chains"},
    {"hits outside completed chains are unfinished", kSecondHalf,
     [](json& d) { d["counts"]["chains"]["unfinished"] = 0; },
     "hits outside completed chains, and no unfinished chain"},
    {"an unfinished chain per session", kSecondHalf,
     [](json& d) { d["counts"]["chains"]["unfinished"] = 5; },
     "counts.chains.unfinished exceeds the sessions played"},
    {"drought lengths", kFirstHalf, [](json& d) { drought(d, "normal")["completed"]["0"] = 1; },
     "counts.droughts.normal.completed has a key outside 1 to 2500"},
    {"droughts counted", kFirstHalf,
     [](json& d) {
       json& h = drought(d, "kakuhen")["completed"];
       add(h[h.begin().key()], 1);
     },
     "counts.droughts.kakuhen.completed does not count every drought"},
    {"droughts add up", kFirstHalf,
     [](json& d) {
       json& h = drought(d, "normal")["completed"];
       // The droughts still number the same, but their games are 1,000 too many. The moved length
       // must stay within 2,500, because the check for keys out of range comes earlier and would
       // answer first.
       move(h, firstKey(h), firstKey(h) + 1'000);
     },
     "counts.droughts.normal.completed does not add up to its games"},
    {"longest unfinished drought", kFirstHalf,
     [](json& d) { drought(d, "normal")["longest_censored"] = 2'501; },
     "counts.droughts.normal.longest_censored is out of range"},
    {"games of unfinished droughts", kFirstHalf,
     // 4 unfinished droughts of at most 30 games cannot hold the 121 games outside the others.
     [](json& d) { drought(d, "normal")["longest_censored"] = 30; },
     "games outside completed droughts do not fit the unfinished ones"},
    {"reached within eligible", kFirstHalf,
     [](json& d) {
       json& n = drought(d, "normal");
       // Entry 0 of `reached` and `eligible` belongs to the 300-game mark and entry 1 to the
       // 500-game mark. One more than the eligible is the smallest number that breaks the
       // relation.
       n["reached"][0] = n["eligible"][0].get<int>() + 1;
     },
     "more droughts reached at 300 games than could"},
    {"fewer reach a longer length", kFirstHalf,
     [](json& d) { drought(d, "normal")["reached"][1] = 3; },
     "more droughts reach at 500 games than a shorter length"},
    {"reached droughts by their lengths", kFirstHalf,
     [](json& d) { drought(d, "normal")["reached"][0] = 1; },
     "reached at 300 games does not match the droughts' lengths"},
    {"reached unfinished droughts by the longest", kFirstHalf,
     [](json& d) { drought(d, "normal")["longest_censored"] = 300; },
     "reached at 300 games does not match longest_censored"},
    {"eligible droughts begun", kFirstHalf,
     [](json& d) {
       // The marks are scaled together, so that the droughts reached stay within the eligible ones
       // and the larger marks keep their order to the smaller.
       for (json& e : drought(d, "normal")["eligible"]) e = e.get<int>() * 1'000;
     },
     "counts.droughts.normal.eligible at 300 games exceeds the droughts begun"},
    {"an unfinished drought per session", kFirstHalf,
     [](json& d) { drought(d, "normal")["censored"] = 5; },
     "more unfinished droughts than sessions played"},
    {"eligible at most one per game", kMarkLong,
     [](json& d) { drought(d, "normal")["eligible"][0] = 5; },
     "eligible at 300 games: more than one per game that can begin one"},
    {"eligible at least one per session", kMarkLong,
     [](json& d) { drought(d, "normal")["eligible"][0] = 3; },
     "eligible at 300 games: fewer than one per session long enough"},
    {"final balances counted", kFirstHalf, [](json& d) { sessions(d)["final_balances"]["0"] = 1; },
     "final_balances does not count every complete session"},
    {"balance sum", kFirstHalf, [](json& d) { sessions(d)["balance_sum"] = "1"; },
     "balance_sum does not match final_balances"},
    {"balance squares", kFirstHalf, [](json& d) { sessions(d)["balance_squares"] = "0"; },
     "balance_squares does not match final_balances"},
    {"final balances within what the games can pay", kFirstHalf,
     [](json& d) { moveFinalBalance(d, Int128{9'000'000'000'000'000'000u}); },
     "final_balances has a key outside -27500 to 875000"},
    {"final balances are paid - spent", kFirstHalf, [](json& d) { moveFinalBalance(d, 100'000); },
     "balance_sum does not match paid - spent (-100000 apart, with 0 games cut short)"},
    {"one bin per checkpoint", kFirstHalf, [](json& d) { sessions(d)["checkpoints"].erase(3); },
     "counts.sessions.checkpoints: 124 checkpoints, not 125"},
    {"checkpoints counted", kFirstHalf,
     [](json& d) {
       json& h = sessions(d)["checkpoints"][3];
       // One bin of one checkpoint counts a session too many; the number of checkpoints, checked
       // just before, is still right.
       add(h[h.begin().key()], 1);
     },
     "checkpoints do not count every complete session"},
    {"checkpoint bins within what the games can pay", kFirstHalf,
     [](json& d) {
       json& h = sessions(d)["checkpoints"][0];
       // The first checkpoint is at game 20. Twenty games cost at most 20 x 11 = 220 and pay at
       // most 20 x 350 = 7,000, which in bins of 50 is -5 to 140, so bin 1,000 is out of reach.
       // The sample of 7'001 further down is one past the same limit.
       move(h, firstKey(h), 1'000);
     },
     "counts.sessions.checkpoints[0] has a key outside -5 to 140"},
    {"the last checkpoint is the final balances", kFirstHalf,
     [](json& d) {
       json& h = sessions(d)["checkpoints"].back();
       // A move by one bin keeps the number of sessions at this checkpoint, so the count passes
       // and the comparison with the final balances refuses.
       move(h, firstKey(h), firstKey(h) + 1);
     },
     "the last is not the final balances binned"},
    {"samples of the complete sessions", kFirstHalf,
     [](json& d) { sessions(d)["samples"].erase(2); },
     "counts.sessions.samples lacks complete session 2"},
    {"samples of complete sessions only", kFirstHalf,
     [](json& d) {
       // A copy of a valid sample under the number of a session that the other half plays. Session
       // 4 has to be one that the run samples: for a session it does not sample, the reader
       // answers earlier with "holds a session not sampled", as the table of shapes shows for
       // session 5.
       json sample = sessions(d)["samples"][0];
       sample["session"] = 4;
       sessions(d)["samples"].push_back(sample);
     },
     "counts.sessions.samples holds a session not complete"},
    {"a balance per checkpoint", kFirstHalf,
     [](json& d) { sessions(d)["samples"][1]["balances"].erase(7); },
     "session 1 has 124 balances, not 125"},
    {"samples move as games pay", kFirstHalf,
     [](json& d) { sessions(d)["samples"][0]["balances"][0] = 7'001; },
     "session 0 moves more by game 20 than its games can pay or cost"},
    {"samples in their bins", kFirstHalf,
     [](json& d) { add(sessions(d)["samples"][0]["balances"].back(), 100); },
     "session 0 is in a bin its checkpoint lacks, at game 2500"},
    {"samples end on a final balance", kFirstHalf,
     [](json& d) { add(sessions(d)["samples"][0]["balances"].back(), 1); },
     "session 0 ends on a balance no session ends on"},
    {"sums that overflow", kFirstHalf,
     [](json& d) {
       // Each key times its count comes to just under 2^127, which a signed 128-bit sum can still
       // hold alone. Two of them cannot be added, and the two counts by themselves already pass 64
       // bits.
       json& h = d["counts"]["chains"]["completed"];
       h["9223372036854775807"] = UINT64_MAX;
       h["9223372036854775806"] = UINT64_MAX;
     },
     "the counts add up to more than their type holds"},
    {"products that overflow", kFirstHalf,
     [](json& d) { sessions(d)["final_balances"]["9000000000000000000"] = 3; },
     "the counts add up to more than their type holds"},
};

TEST_F(DamagedFile, EachRelationRefusesItsDamagedShard) {
  for (const Damage& d : kBrokenRelations) {
    // A copy, so that one row's damage does not reach the next.
    json doc = shard(d.shard);
    d.change(doc);
    const std::string why = refusal(doc.dump());
    // rfind with position 0 tests for a prefix. It shows that the relations refused the document,
    // and not a check of shape that came before them.
    EXPECT_EQ(why.rfind("the counts: do not add up: ", 0), 0u) << d.what << ": " << why;
    EXPECT_NE(why.find(d.says), std::string::npos) << d.what << ": " << why;
  }
  // The undamaged shards have to read. Otherwise a refusal above could come from the shard itself
  // and say nothing about the change made to it.
  for (int s = 0; s < kShards; ++s) {
    EXPECT_EQ(refusal(shard(static_cast<Shard>(s)).dump()), "") << "the real shard " << s;
  }
}

// The reader's own checks: shape, types, limits and ranges, each with the path it refuses.
struct Misshapen {
  const char* what;
  // Gives text and not JSON, because some damage cannot be held in a json value: a key that
  // repeats, a number too large to parse, a document cut off in the middle.
  std::function<std::string(json)> text;  // the damaged document's text, from the shard
  // Compared from the first character, so that the path in front of the reason is tested as well.
  const char* says;                       // how the refusal begins
};

// The shard with the value at the pointer replaced (or erased, for a null).
std::function<std::string(json)> setting(const char* pointer, json value) {
  // The pointer and the value are copied into the returned function, which runs long after this
  // call, when the test walks the table.
  return [pointer = std::string(pointer), value](json doc) {
    const json::json_pointer at(pointer);
    // An array element is erased by its index and an object member by its name, hence the two
    // branches.
    if (json& parent = doc[at.parent_pointer()]; value.is_null() && parent.is_array()) {
      parent.erase(std::stoul(at.back()));
    } else if (value.is_null()) {
      parent.erase(at.back());
    } else {
      // A place that does not exist yet is created: "/counts/droughts/normal/eligible/3" adds a
      // fourth entry to a list of three, and "/counts/game_lengths_ms/05500" a new key.
      doc[at] = value;
    }
    return doc.dump();
  };
}
// The shard's text with `insert` put just after the first `after`.
std::function<std::string(json)> inserting(std::string after, std::string insert) {
  // dump() writes no spaces, so `after` has to be spelled that way, and it must occur in the text.
  // For instance, ,"seed":6 put after "seed":5 gives an object with the same key twice.
  return [after, insert](const json& doc) {
    std::string t = doc.dump();
    return t.insert(t.find(after) + after.size(), insert);
  };
}

// The rows damage the first half, which is assigned sessions 0 to 3 of a run of 0 to 7. That is
// why a complete span of [0, 4] lies outside what was assigned, while an assigned span ending at 8
// lies outside the run. A missing span of [5, 7] is refused because session 4 is then neither
// complete nor missing.
const std::vector<Misshapen> kMisshapen{
    {"not JSON", [](const json& d) { return d.dump().substr(0, 100); }, "not a JSON document"},
    {"a number too large for any type", inserting("\"seed\":", "1e400,\"x\":"),
     "not a results document (number overflow parsing \"1e400\")"},
    {"nested too deep",
     inserting("{", "\"note\":" + std::string(65, '[') + std::string(65, ']') + ","),
     "the document: nests deeper than 64 levels"},
    {"another format", setting("/format", "x"), "the document: is not a quindaro-sim results file"},
    {"another version", setting("/version", "0.9"), "version: is \"0.9\", and this program is"},
    {"a repeated key", inserting("\"seed\":5", ",\"seed\":6"), "run: repeats the key \"seed\""},
    {"a missing key", setting("/run/seed", nullptr), "run: has no \"seed\""},
    {"a count of another type", setting("/run/seed", -1),
     "run.seed: is not a whole number of at least 0"},
    {"an integer too large", setting("/counts/batches/sums/23", UINT64_MAX),
     "counts.batches.sums[23]: is too large"},
    {"an integer of another type", setting("/counts/batches/sums/23", 1.5),
     "counts.batches.sums[23]: is not a whole number"},
    {"a wide count not a string", setting("/counts/sessions/balance_sum", 12),
     "counts.sessions.balance_sum: is not a decimal string"},
    {"a wide count not a number", setting("/counts/batches/products/23/21", "12x"),
     "counts.batches.products[23][21]: is not a 128-bit whole number"},
    {"a text of another type", setting("/version", 1), "version: is not a text"},
    {"an object of another type", setting("/run", json::array()), "run: is not an object"},
    {"a scalar for an object", setting("/run", 5), "run: is not an object"},
    {"a list for a count", setting("/run/seed", json::array()),
     "run.seed: is not a whole number of at least 0"},
    {"a list of another type", setting("/coverage/assigned", json::object()),
     "coverage.assigned: is not a list"},
    {"a list too long", setting("/counts/droughts/normal/eligible/3", 1),
     "counts.droughts.normal.eligible: has more than 3 entries"},
    {"a list too short", setting("/counts/batches/sums/31", nullptr),
     "counts.batches.sums: has 31 entries, not 32"},
    {"a list longer than a file holds",
     setting("/counts/sessions/checkpoints", json(std::vector<json>(1'001, json::object()))),
     "counts.sessions.checkpoints: has more than 1000 entries, which no results file has"},
    {"a histogram key not a number", setting("/counts/game_lengths_ms/05500", 1),
     "counts.game_lengths_ms: has a key \"05500\" that is not a whole number"},
    {"a histogram key repeated", inserting("\"game_lengths_ms\":{", "\"1\":1,\"1\":1,"),
     "counts.game_lengths_ms: repeats the key \"1\""},
    {"a histogram count of 0", setting("/counts/chains/completed/1", 0),
     "counts.chains.completed.1: is not a whole number of at least 1"},
    {"a histogram not an object", setting("/counts/chains/completed", json::array()),
     "counts.chains.completed: is not an object"},
    {"a figure not counted", setting("/counts/batches/figures/3", "reaches"),
     "counts.batches.figures[3]: is \"reaches\", and this program counts \"reaches_kakuhen\""},
    {"a sample of a session not sampled", setting("/counts/sessions/samples/0/session", 5),
     "counts.sessions.samples[0]: holds a session not sampled"},
    {"a sample repeated", setting("/counts/sessions/samples/1/session", 0),
     "counts.sessions.samples[1]: repeats session 0"},
    {"games per session beyond any list", setting("/run/games_per_session", UINT64_MAX),
     "run.games_per_session: 18446744073709551615 is out of range (1 to 1000000000000)"},
    {"no session", setting("/run/sessions", 0), "run.sessions: 0 is out of range"},
    {"too many games in all",
     [](json d) {
       // 10^9 games times 10^8 sessions is 10^17, over the limit of 10^14. Each number has to be
       // acceptable by itself, so that the check of their product is the one to refuse.
       d["run"]["games_per_session"] = 1'000'000'000;
       d["run"]["sessions"] = 100'000'000;
       return d.dump();
     },
     "run: has more than 100000000000000 games in all"},
    {"other parameters", setting("/parameters/batch_games", 999),
     "parameters: differ from those of this program"},
    {"a span outside the run", setting("/coverage/assigned/0/1", 8),
     "coverage.assigned: has a span outside sessions 0 to 7"},
    {"spans out of order", setting("/coverage/complete", json::parse("[[2, 3], [0, 0]]")),
     "coverage.complete: is not in order"},
    {"complete, not assigned", setting("/coverage/complete", json::parse("[[0, 4]]")),
     "coverage.complete: lies outside coverage.assigned"},
    {"cut, and complete", setting("/coverage/cut/1", 5),
     "coverage.cut: lists a session that cannot have been cut short"},
    {"missing, not as complete says", setting("/coverage/missing", json::parse("[[5, 7]]")),
     "coverage.missing: does not match coverage.complete"},
    {"a game too long", setting("/counts/game_lengths_ms/10000001", 1),
     "counts.game_lengths_ms: has a length out of range"},
};

TEST_F(DamagedFile, EachCheckOfTheReaderRefusesItsShape) {
  for (const Misshapen& m : kMisshapen) {
    // m.text takes its document by value, so the shared shard is not changed.
    const std::string why = refusal(m.text(shard(kFirstHalf)));
    EXPECT_EQ(why.rfind(m.says, 0), 0u) << m.what << ": " << why;
  }
}

// The second half again, claiming one session fewer complete than it counts: without the
// check it would pass as a set that lacks a session, holding its counts all the same.
TEST_F(DamagedFile, CompleteSessionsAreTheSessionsCounted) {
  json doc = shard(kSecondHalf);
  // The half covers sessions 4 to 7. `missing` is changed along with `complete`, because the two
  // are compared with each other first; session 7 is then assigned, not complete, and still in the
  // counts.
  doc["coverage"]["complete"] = json::parse("[[4, 6]]");
  doc["coverage"]["missing"] = json::parse("[[0, 3], [7, 7]]");
  EXPECT_EQ(refusal(doc.dump()), "counts.sessions.complete: does not match coverage.complete");
}

// What reading keeps is bounded whatever the shape, and what it skips costs nothing: a value
// of an unknown key is not kept, however long; entries (histogram keys and session spans) past
// the limit are refused.
TEST_F(DamagedFile, ReadingKeepsABoundedAmount) {
  json doc = shard(kFirstHalf);
  doc["note"] = json::array();
  // A string of 1 MiB and then 100,000 numbers, under a key the reader does not know. Were they
  // kept or counted as entries, this document would be the one to show it.
  doc["note"].push_back(std::string(1 << 20, 'x'));
  for (int i = 0; i < 100'000; ++i) doc["note"].push_back(0);
  EXPECT_EQ(refusal(doc.dump()), "") << "an unknown key is skipped";

  const json& real = shard(kFirstHalf);
  const json& counts = real["counts"];
  // Adds up what the reader counts towards its limit: the spans of the coverage, the cut sessions,
  // and the keys of the histograms. The samples are not among them.
  std::uint64_t entries = 0;
  for (const char* spans : {"assigned", "complete", "missing"}) {
    entries += real["coverage"][spans].size();
  }
  for (const json* h :
       {&real["coverage"]["cut"], &counts["game_lengths_ms"], &counts["chains"]["completed"],
        &counts["droughts"]["normal"]["completed"], &counts["droughts"]["kakuhen"]["completed"],
        &counts["sessions"]["final_balances"]}) {
    entries += h->size();
  }
  // Each checkpoint is a histogram of its own, so its keys are added one checkpoint at a time.
  for (const json& h : counts["sessions"]["checkpoints"]) entries += h.size();
  ReadLimits limits;
  // The limit is tried at the exact number and at one below. If this tally left out a kind of
  // entry that the reader counts, the first reading would be refused; if it had one too many, the
  // second would pass.
  limits.mostEntries = entries;
  EXPECT_EQ(refusal(real.dump(), limits), "");
  limits.mostEntries = entries - 1;
  const std::string why = refusal(real.dump(), limits);
  EXPECT_NE(why.find(": takes the file past " + std::to_string(entries - 1) +
                     " entries in all, which no results file comes near"),
            std::string::npos)
      << why;
}

#ifndef __SANITIZE_ADDRESS__
// Out of memory, reading or merging is refused with a message, never a bare std::bad_alloc:
// with too little memory left, a file of a million histogram keys is read, and counts that
// hold as many are merged.
TEST_F(DamagedFile, OutOfMemoryIsARefusal) {
  json doc = shard(kFirstHalf);
  json& balances = sessions(doc)["final_balances"];
  // The counts no longer agree after this, but that does not matter: memory has to run out while
  // the keys are being read, before the relations are checked. The text is built here, outside the
  // memory limit.
  for (int k = 0; k < 1'000'000; ++k) balances[std::to_string(k)] = 1;
  const std::string big = doc.dump();
  // A million keys take 64 MiB.
  EXPECT_TRUE(testing::withLittleMemory(16 << 20, [&] {
    const std::string why = refusal(big);
    // The function returns just a bool, so an unexpected message is printed here, or a failure
    // would not show what was said.
    if (why != "out of memory while reading it") std::fprintf(stderr, "%s\n", why.c_str());
    return why == "out of memory while reading it";
  }));

  Results into, part;
  // The same run and separate sessions, so that neither is a reason to refuse the merge. The
  // million balances are in `into`, while `part` counts nothing.
  into.run = part.run = kRun;
  into.coverage.assigned = {{0, 0}};
  part.coverage.assigned = {{1, 1}};
  for (int k = 0; k < 1'000'000; ++k) into.tally.finalBalances[k] = 1;
  EXPECT_TRUE(testing::withLittleMemory(16 << 20, [&] {
    try {
      mergeInto(into, part);
    } catch (const MergeError& e) {
      return std::string(e.what()) == "out of memory while merging it";
    }
    // Reached when the merge went through, which means that memory did not run out: a failure too.
    return false;
  }));
}
#endif

// A shard split in two, each half claiming its sessions but keeping all the counts.
TEST_F(DamagedFile, AShardSplitInTwoIsRefused) {
  for (const auto& [first, last] : {std::pair{0, 1}, std::pair{2, 3}}) {
    json half = shard(kFirstHalf);
    // The coverage is made to agree with itself, so that the counts are what gives the half away:
    // they hold 4 x 2,500 = 10,000 games where two sessions have 5,000.
    half["coverage"]["assigned"] = json::array({json::array({first, last})});
    half["coverage"]["complete"] = half["coverage"]["assigned"];
    // The shard's own list, sessions 4 to 7, would contradict the new `complete` and be refused
    // first. The key may be left out.
    half["coverage"].erase("missing");
    half["counts"]["sessions"]["complete"] = 2;
    EXPECT_NE(refusal(half.dump()).find("do not add up"), std::string::npos)
        << first << ": " << refusal(half.dump());
  }
}

// What a file holds shows in a message only escaped and cut short.
TEST_F(DamagedFile, MessagesQuoteAShortEscapedExcerpt) {
  const std::string tenMegabytes(10 << 20, 'x');
  struct Case {
    std::string text;
    std::string says;
  };
  json version = shard(kFirstHalf);
  // The bytes are a terminal's sequence for clearing the screen. Printed raw, the message would
  // act on the terminal instead of being read; the ten megabytes after it test the cut.
  version["version"] = "\x1b[2J\n" + tenMegabytes;
  json key = shard(kFirstHalf);
  key["counts"]["game_lengths_ms"]["1\n\x1b]0;owned\x07"] = 1;
  json deep = shard(kFirstHalf);
  // The nesting of 80 passes the limit of 64, and the refusal must do without the key it stands
  // under, which is ten megabytes long.
  deep["\x1b]0;owned\x07" + tenMegabytes] =
      json::parse(std::string(80, '[') + std::string(80, ']'));
  std::string hugeToken = shard(kFirstHalf).dump();
  // Position 1 is just after the opening brace. A raw control character is not allowed inside a
  // JSON string, so parsing fails at the end of a ten-megabyte token, which the JSON library's own
  // message would quote.
  hugeToken.insert(1, "\"junk\": \"" + tenMegabytes + "\x01\",\n");
  const std::vector<Case> cases{
      {version.dump(), "version: is \"\\x1b[2J\\nxxxx"},
      {key.dump(), "counts.game_lengths_ms: has a key \"1\\n\\x1b]0;owned\\x07\" that"},
      {deep.dump(), "the document: nests deeper than 64 levels"},
      {hugeToken, "not a JSON document (parse error at line"},
  };
  for (const Case& c : cases) {
    const std::string why = refusal(c.text);
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << why.substr(0, 300);
    EXPECT_LT(why.size(), 300u) << why.substr(0, 300);
    // A line break would split the message, and the other two bytes begin and end terminal
    // sequences.
    EXPECT_EQ(why.find_first_of("\n\x1b\x07"), std::string::npos) << why.substr(0, 300);
  }
  EXPECT_EQ(escaped("\xc2\x9b"
                    "2J \xff\xe2\x82\xac\\",
                    10),
            "\\u009b2J \\xff€\\\\");
  // Without a second argument the limit is 60: one character more and the rest becomes dots.
  EXPECT_EQ(escaped(std::string(61, 'a')), std::string(60, 'a') + "...");
}

// Two shards, each with sums that fit, whose sums together do not: the merge refuses them and
// leaves what it had merged as it was. Sessions of kakuhen-mode games of 500 s each, without a
// reach: game_ms comes to 5 x 10^18 in each shard.
Results nearTheTop(std::uint64_t first) {
  // Built by hand, as so many games could not be played in a test. The result is written and read
  // back before it is merged, so it has to obey the relations the reader checks.
  constexpr std::uint64_t kSessions = 10, kMs = 500'000;
  Results r;
  // 100 sessions of the longest kind, 10^12 games, make 10^14 games, exactly the most a run may
  // have.
  r.run = {QUINDARO_VERSION, 1, kMostGames, 100};
  // Ten sessions, both ends included, so `first` at 10 and at 20 gives shards that do not overlap.
  // No samples are filled in, so these have to be sessions that need none.
  r.coverage.assigned = r.coverage.complete = {{first, first + kSessions - 1}};
  Tally& t = r.tally;
  // Each session's first batch holds the first start's 1.5 s of play time more.
  std::array<std::int64_t, kVars> batch{};
  // The figures not set here stay 0. Nothing is spent and nothing paid, which agrees with the
  // final balances of 0 below.
  batch[static_cast<std::size_t>(Var::GamesKakuhen)] = kBatchGames;
  batch[static_cast<std::size_t>(Var::GameMs)] = kBatchGames * kMs;
  batch[static_cast<std::size_t>(Var::PlayMs)] = kBatchGames * kMs;
  std::array<std::int64_t, kVars> firstBatch = batch;
  firstBatch[static_cast<std::size_t>(Var::PlayMs)] += 1'500;
  const std::uint64_t perSession = kMostGames / kBatchGames;
  Moments& m = t.moments;
  m.batches = kSessions * perSession;
  // Two kinds of batch, each with the number of times it occurs: one first batch for each session,
  // and the remaining ones. Weighting by n gives the sums without going through the batches one by
  // one.
  for (const auto& [b, n] :
       {std::pair{batch, kSessions * (perSession - 1)}, std::pair{firstBatch, kSessions}}) {
    for (int i = 0; i < kVars; ++i) {
      m.sums[static_cast<std::size_t>(i)] += b[static_cast<std::size_t>(i)] * Int128{n};
      for (int j = 0; j <= i; ++j) {
        // The first factor is widened before the multiplication, since the square of a batch's
        // game_ms times the number of batches passes 64 bits. The loop stops at j = i because the
        // lower triangle is what is stored.
        m.products[static_cast<std::size_t>(Moments::at(i, j))] +=
            Int128{b[static_cast<std::size_t>(i)]} * b[static_cast<std::size_t>(j)] * n;
      }
    }
  }
  t.gameLengths.resize(kMs + 1);
  // The index is the length in milliseconds, hence the size of kMs + 1. 10^13 games of 500,000 ms
  // are the same 5 x 10^18 ms that the batches add up to.
  t.gameLengths[kMs] = kSessions * kMostGames;
  // Each session one drought, unfinished, as long as the session.
  DroughtCounts& d = t.droughts[kKakuhenMode];
  d.censored = kSessions;
  d.longestCensored = kMostGames;
  // Each session's one drought begins with its first game and outlasts the marks, so eligible and
  // reached are equal.
  d.eligible.fill(kSessions);
  d.reached.fill(kSessions);
  t.sessions = kSessions;
  t.finalBalances[0] = kSessions;
  // Each session is in bin 0 at each checkpoint; the last one has to match the final balances
  // binned.
  t.checkpoints.assign(SlumpGrid::forGames(kMostGames).games.size(), Histogram{{0, kSessions}});
  return r;
}

TEST_F(DamagedFile, SumsThatWouldOverflowAreRefusedNotWrapped) {
  // Reading both shards back shows that each is valid alone: 5 x 10^18 is within a signed 64-bit
  // number, which ends near 9.2 x 10^18, and the 10^19 of the two together is not.
  Results merged = parseResultsDocument(document(nearTheTop(10)));
  const Results other = parseResultsDocument(document(nearTheTop(20)));
  const std::string before = document(merged);
  try {
    mergeInto(merged, other);
    ADD_FAILURE() << "merged";
  } catch (const MergeError& e) {
    EXPECT_EQ(std::string(e.what()), "the counts together outgrow 64 bits");
  }
  // A refused merge must leave nothing half added, so the whole document is compared and not just
  // the figure that overflowed.
  EXPECT_EQ(document(merged), before);

  Tally a, b;
  // Adding 1 to the largest value would wrap round to 0.
  a.chains[1] = UINT64_MAX;
  b.chains[1] = 1;
  EXPECT_THROW(a.add(b), CountOverflow) << "an unsigned count must not wrap either";
  // Now no single count overflows, but the total of the two does. This builds on the refused add
  // having left chains[1] at its maximum.
  a.chains[2] = 1;
  EXPECT_THROW(countOf(a.chains), CountOverflow);
  EXPECT_THROW(productChecked(INT64_MAX, std::int64_t{2}), CountOverflow);
  // The largest value itself is still allowed; the check must not refuse one step too early.
  EXPECT_EQ(productChecked(INT64_MAX, std::int64_t{1}), INT64_MAX);
}

// An empty shard (more shards than sessions) is a valid part, and merges as one.
TEST_F(DamagedFile, AnEmptyShardIsAnEmptyPart) {
  const RunIdentity run{QUINDARO_VERSION, 2, 300, 3};
  // With 3 sessions in 7 shards at least 4 are empty, and the first is one of them, so the merge
  // starts from a part without sessions as well as taking such parts in.
  Results merged = parseResultsDocument(document(play(run, shardSessions(3, 1, 7))));
  EXPECT_TRUE(merged.coverage.assigned.empty());
  for (std::uint64_t k = 2; k <= 7; ++k) {
    mergeInto(merged, parseResultsDocument(document(play(run, shardSessions(3, k, 7)))));
  }
  // Compared as text with the same three sessions played in one go.
  EXPECT_EQ(document(merged), document(play(run, {{0, 2}})));
}

// Sessions cut short in two interrupted shards are all kept by the merge.
TEST_F(DamagedFile, CutSessionsOfEveryShardAreKept) {
  // Sessions of 10^9 games are far too long to end before the stopper acts, so the one session of
  // each shard is cut short.
  const RunIdentity run{QUINDARO_VERSION, 3, 1'000'000'000, 4};
  std::optional<Results> merged;
  // Shards 1 and 3 of 4 hold sessions 0 and 2. Sessions 1 and 3 are left unassigned.
  for (std::uint64_t k : {1u, 3u}) {
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> finished{0};
    // Waits until some work is finished before it stops the run, so that the session has begun and
    // counts as cut.
    std::thread stopper([&] {
      while (finished.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stop = true;
    });
    Results part = playSessions(run, shardSessions(4, k, 4), 1, stop, finished);
    // Joined before the ASSERT below, which may leave the function: destroying a thread that is
    // still joinable ends the program, and the thread uses `stop` and `finished` by reference.
    stopper.join();
    ASSERT_EQ(part.coverage.cut.size(), 1u);
    // Through text and back, so that the cut sessions have to survive the file as well as the
    // merge.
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
  // Missing means not complete, whatever the reason: 0 and 2 were cut, 1 and 3 were never
  // assigned, and together they form one span.
  EXPECT_EQ(merged->coverage.missing(4), (std::vector<SessionSpan>{{0, 3}}));
}

}  // namespace
}  // namespace quindaro::sim
