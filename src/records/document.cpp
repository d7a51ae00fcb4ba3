/*
 * Turns the records document into JSON text and back, and updates its sessions and lifetime sums
 * in memory. readDocument tests size, syntax, format and version in that order, then has
 * lifetimeFrom and sessionFrom build the parts; the first thing wrong ends the reading and comes
 * back as a Fault with a sentence. toJson writes the keys these two read, so a key changed on one
 * side must change on the other. No function here opens a file.
 */
#include "records/document.h"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/draw_log.h"

namespace quindaro::records {

namespace {

using nlohmann::json;

// The position is the index into Lifetime::jackpots, for reading and writing alike; reordering the
// keys would hand the counts in existing files to other kinds.
constexpr std::array<const char*, kJackpotKindCount> kKindKeys{"kakuhen", "normal", "promotion"};
// Counts beyond 2^53 would not survive a reader that takes numbers as doubles.
constexpr std::uint64_t kMostCount = std::uint64_t{1} << 53;

// Thrown by the field readers and caught in readDocument, which passes its text on. That catch
// takes no other type, so the readers test a value's type before get, which would otherwise throw
// the library's own exception.
struct Unsound : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reference points into the parsed JSON and lives no longer than it. On a value that is not an
// object, find gives end, so the key counts as missing.
const json& member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw Unsound(std::string("\"") + key + "\" is missing");
  return *it;
}

std::uint64_t count(const json& object, const char* key) {
  const json& v = member(object, key);
  // Negative numbers, fractions and texts fail the first test, so get never converts a sign away;
  // 2^53 itself still passes.
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > kMostCount) {
    throw Unsound(std::string("\"") + key + "\" is not a count");
  }
  return v.get<std::uint64_t>();
}

std::int64_t whole(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_number_integer()) throw Unsound(std::string("\"") + key + "\" is not a whole number");
  // is_number_integer holds for unsigned values too, and one above the signed maximum would turn
  // negative in get.
  if (v.is_number_unsigned() &&
      v.get<std::uint64_t>() >
          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw Unsound(std::string("\"") + key + "\" is out of range");
  }
  return v.get<std::int64_t>();
}

// Only an absent key means no value; a key holding null is refused by whole.
std::optional<std::int64_t> optionalWhole(const json& object, const char* key) {
  if (!object.contains(key)) return std::nullopt;
  return whole(object, key);
}

const std::string& text(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_string()) throw Unsound(std::string("\"") + key + "\" is not a text");
  return v.get_ref<const std::string&>();
}

const json& objectAt(const json& object, const char* key) {
  const json& v = member(object, key);
  if (!v.is_object()) throw Unsound(std::string("\"") + key + "\" is not an object");
  return v;
}

bool isId(const std::string& id) {
  // Capital letters are refused, so an id has one spelling and can be compared as text.
  return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

Lifetime lifetimeFrom(const json& j) {
  Lifetime l;
  l.sessions = count(j, "sessions");
  l.games = count(j, "games");
  const json& jackpots = objectAt(j, "jackpots");
  for (std::size_t k = 0; k < kKindKeys.size(); ++k) l.jackpots[k] = count(jackpots, kKindKeys[k]);
  l.longestStreak = count(j, "longest_streak");
  l.longestDrought = count(j, "longest_drought");
  l.best = optionalWhole(j, "best_balance");
  l.worst = optionalWhole(j, "worst_balance");
  // Both balances or neither, and the best not below the worst: 350 with -20 passes, 350 alone
  // does not.
  if (l.best.has_value() != l.worst.has_value() || (l.best && *l.best < *l.worst)) {
    throw Unsound("the best and worst balances do not agree");
  }
  return l;
}

SessionEntry sessionFrom(const json& j) {
  if (!j.is_object()) throw Unsound("a session is not an object");
  SessionEntry s;
  s.id = text(j, "id");
  if (!isId(s.id)) throw Unsound("a session's id is not 16 hexadecimal digits");
  if (j.contains("seed")) {
    const json& seed = j.at("seed");
    // A seed may use all 64 bits, so it is not held to kMostCount as the counts are.
    if (!seed.is_number_unsigned()) throw Unsound("a session's seed is not a whole number");
    s.seed = seed.get<std::uint64_t>();
  }
  if (j.contains("draws")) s.draws = text(j, "draws");
  // True when both are there or both are absent; exactly one must say how the session's games were
  // drawn.
  if (s.seed.has_value() == j.contains("draws")) {
    throw Unsound("a session has both a seed and draws, or neither");
  }
  // Runs for a session with a seed as well, whose draws were never set above.
  if (!isDrawLog(s.draws)) throw Unsound("a session's draws are not draws");
  s.games = count(j, "games");
  s.updated = whole(j, "updated");
  const json& closed = member(j, "closed");
  if (!closed.is_boolean()) throw Unsound("\"closed\" is not true or false");
  s.closed = closed.get<bool>();
  s.pid = whole(j, "pid");
  s.boot = text(j, "boot");
  return s;
}

// The keys in the order a reader expects them.
using ordered = nlohmann::ordered_json;

ordered lifetimeJson(const Lifetime& l) {
  ordered jackpots = ordered::object();
  for (std::size_t k = 0; k < kKindKeys.size(); ++k) jackpots[kKindKeys[k]] = l.jackpots[k];
  ordered j = ordered::object();
  j["sessions"] = l.sessions;
  j["games"] = l.games;
  j["jackpots"] = jackpots;
  j["longest_streak"] = l.longestStreak;
  j["longest_drought"] = l.longestDrought;
  // Left out when unknown, which optionalWhole reads back as no value.
  if (l.best) j["best_balance"] = *l.best;
  if (l.worst) j["worst_balance"] = *l.worst;
  return j;
}

ordered sessionJson(const SessionEntry& s) {
  ordered j = ordered::object();
  j["id"] = s.id;
  // Writes one of the two and never both, since sessionFrom refuses a session that has both; a
  // seed goes first.
  if (s.seed) {
    j["seed"] = *s.seed;
  } else {
    j["draws"] = s.draws;
  }
  j["games"] = s.games;
  j["updated"] = s.updated;
  j["closed"] = s.closed;
  j["pid"] = s.pid;
  j["boot"] = s.boot;
  return j;
}

}  // namespace

std::string toJson(const Document& d) {
  // One session a line.
  ordered out;
  out["format"] = kFormat;
  out["version"] = kVersion;
  out["lifetime"] = lifetimeJson(d.lifetime);
  // An indent of 1 would spread each session over many lines, so only the head is dumped this way.
  // The list is joined by hand from sessions dumped without an indent, and the pieces must add up
  // to valid JSON.
  std::string text = out.dump(1);
  text.erase(text.size() - 2);  // "\n}": the sessions follow
  text += ",\n \"sessions\": [";
  for (std::size_t i = 0; i < d.sessions.size(); ++i) {
    text += i == 0 ? "\n  " : ",\n  ";
    text += sessionJson(d.sessions[i]).dump();
  }
  // Without sessions the bracket closes at once, giving "[]".
  text += d.sessions.empty() ? "]\n}\n" : "\n ]\n}\n";
  return text;
}

std::string_view faultWord(Fault fault) {
  switch (fault) {
    case Fault::Truncated:
      return "truncated";
    case Fault::Damaged:
      return "damaged";
    case Fault::Foreign:
      return "foreign";
    case Fault::Newer:
      return "newer";
    case Fault::None:
      break;
  }
  return "";
}

Reading readDocument(std::string_view input) {
  if (input.empty()) return {std::nullopt, Fault::Truncated, "it is empty"};
  if (input.size() > kMostBytes) return {std::nullopt, Fault::Damaged, "it is far too large"};
  // The parser takes a NUL for the end of its input; no JSON holds one, and a file of zeros
  // is what some crashes leave.
  if (input.find('\0') != std::string_view::npos) {
    return {std::nullopt, Fault::Damaged,
            "it holds a NUL byte at byte " + std::to_string(input.find('\0') + 1)};
  }
  json j;
  try {
    j = json::parse(input.begin(), input.end());
  } catch (const json::parse_error& e) {
    // A text cut short fails where its input ends (a string, a literal or a value left open).
    if (e.byte >= input.size()) {
      return {std::nullopt, Fault::Truncated,
              "it ends at byte " + std::to_string(input.size()) + ", in the middle of its data"};
    }
    return {std::nullopt, Fault::Damaged,
            "it is not JSON from byte " + std::to_string(e.byte == 0 ? 1 : e.byte)};
  }
  const auto format = j.is_object() ? j.find("format") : j.end();
  if (!j.is_object() || format == j.end() || *format != kFormat) {
    return {std::nullopt, Fault::Foreign, "it is not a QUINDARO records file"};
  }
  const auto version = j.find("version");
  // Versions count from 1, so 0 is refused like a missing one.
  if (version == j.end() || !version->is_number_unsigned() || *version == 0) {
    return {std::nullopt, Fault::Damaged, "it has no version"};
  }
  // Comes before the contents are read, so that a later layout is reported as newer and not as
  // damaged. Versions from 1 to kVersion all go through the same readers below.
  if (version->get<std::uint64_t>() > kVersion) {
    return {std::nullopt, Fault::Newer,
            "it is of version " + std::to_string(version->get<std::uint64_t>()) +
                ", from a later QUINDARO than this one (" + std::to_string(kVersion) + ")"};
  }
  try {
    Document d;
    d.lifetime = lifetimeFrom(objectAt(j, "lifetime"));
    const json& sessions = member(j, "sessions");
    if (!sessions.is_array()) throw Unsound("\"sessions\" is not a list");
    // One unsound session refuses the whole document; no part of it is returned. The list is
    // neither sorted nor cut here.
    for (const json& s : sessions) d.sessions.push_back(sessionFrom(s));
    return {std::move(d), Fault::None, {}};
  } catch (const Unsound& e) {
    return {std::nullopt, Fault::Damaged, e.what()};
  }
}

void putSession(Document& d, SessionEntry entry) {
  // An entry with the same id is replaced, not doubled. entry is the function's own copy, so
  // erasing from the list cannot disturb it.
  std::erase_if(d.sessions, [&](const SessionEntry& s) { return s.id == entry.id; });
  d.sessions.push_back(std::move(entry));
  // Newest first, and stable: the new entry, pushed last, follows those with the same time. The
  // cut below relies on this order to drop the oldest.
  std::stable_sort(
      d.sessions.begin(), d.sessions.end(),
      [](const SessionEntry& a, const SessionEntry& b) { return a.updated > b.updated; });
  if (d.sessions.size() > kSessionsKept) d.sessions.resize(kSessionsKept);
}

void mergeInto(Document& d, const Lifetime& contribution, const Lifetime& written,
               const std::optional<SessionEntry>& entry) {
  // Adds the result of Lifetime::since, not the contribution itself, so the caller must pass what
  // it has already written. Without an entry the sessions stay as they are.
  d.lifetime.add(Lifetime::since(contribution, written));
  if (entry) putSession(d, *entry);
}

std::optional<SessionEntry> sessionToContinue(
    const Document& d, const std::function<bool(const SessionEntry&)>& playing) {
  std::optional<SessionEntry> newest;
  for (const SessionEntry& s : d.sessions) {
    // Passes over sessions without games and those still being played; playing is asked only about
    // sessions not marked closed.
    if (s.games == 0 || (!s.closed && playing(s))) continue;
    // Compares times itself instead of trusting the list's order; of equal times the first one
    // stays. The result is a copy, so later changes to d do not affect it.
    if (!newest || s.updated > newest->updated) newest = s;
  }
  return newest;
}

}  // namespace quindaro::records
