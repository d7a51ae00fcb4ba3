#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/lifetime.h"

namespace quindaro::records {

// A session that can be continued: its stream and how many of its games were played to their
// end. A seeded session is played again from its seed; one on the program's own draws from the
// record of every outcome it drew up to the end of its last game (common/draw_log.h).
struct SessionEntry {
  std::string id;                     // 16 hexadecimal digits, drawn when the session began
  std::optional<std::uint64_t> seed;  // a seeded session's seed
  std::string draws;                  // otherwise its draws, one letter each
  std::uint64_t games = 0;
  std::int64_t updated = 0;  // when last written, milliseconds since 1970 (UTC)
  bool closed = false;       // End or the close box ended it (not a crash)
  // The process that plays it while it is open, so that another does not take it over.
  std::int64_t pid = 0;
  std::string boot;  // the system's boot id then; a pid means nothing after a restart

  bool operator==(const SessionEntry&) const = default;
};

// The records file, one JSON document:
//   {"format": "quindaro records", "version": 1,
//    "lifetime": {"sessions": 3, "games": 1234,
//                 "jackpots": {"kakuhen": 9, "normal": 11, "promotion": 2},
//                 "longest_streak": 4, "longest_drought": 377,
//                 "best_balance": 1210, "worst_balance": -806},
//    "sessions": [{"id": "...", "seed": 42 | "draws": "adkb...", "games": 412,
//                  "updated": 1767312000000, "closed": true, "pid": 4321, "boot": "..."}]}
// The balances are left out before any game; the sessions are the newest few, newest first.
struct Document {
  Lifetime lifetime;
  std::vector<SessionEntry> sessions;

  bool operator==(const Document&) const = default;
};

inline constexpr std::string_view kFormat = "quindaro records";
inline constexpr std::uint64_t kVersion = 1;
// Sessions kept to continue: a few, for a crash or a second window beside the last one.
inline constexpr std::size_t kSessionsKept = 5;
// Refused beyond this: a record of a million games' draws is some 4 MiB.
inline constexpr std::size_t kMostBytes = std::size_t{64} << 20;

std::string toJson(const Document& d);

// Why a text is not a records document this program can use.
enum class Fault { None, Truncated, Damaged, Foreign, Newer };
// The word a file kept aside is named by: truncated, damaged, foreign, newer.
std::string_view faultWord(Fault fault);

struct Reading {
  std::optional<Document> document;  // with Fault::None only
  Fault fault = Fault::None;
  std::string reason;  // for a fault, what is wrong, for a message: "it ends at byte 1234"
};
// Reads a document, every number and field checked: a text cut short is truncated, one that is
// not JSON or not a sound document damaged, JSON of another program foreign, a later version
// of this one's newer.
Reading readDocument(std::string_view text);

// The session put in, in place of one of the same id, newest first, and only the newest few.
void putSession(Document& d, SessionEntry entry);

// One program's write into a document another may have changed since: what it added since
// its last write (`contribution`, its running total, less `written`, what it had written
// then) is added, and its session put in.
void mergeInto(Document& d, const Lifetime& contribution, const Lifetime& written,
               const std::optional<SessionEntry>& entry);

// The newest session that can be continued: played to at least one game's end and not being
// played now (`playing` tells of an entry still open whether its process lives).
std::optional<SessionEntry> sessionToContinue(
    const Document& d, const std::function<bool(const SessionEntry&)>& playing);

}  // namespace quindaro::records
