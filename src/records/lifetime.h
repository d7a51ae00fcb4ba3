#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "records/session.h"

namespace quindaro::records {

// The records of every session played where they are kept: sums over the sessions, and the
// best of each record. Seeded sessions count like any other.
struct Lifetime {
  std::uint64_t sessions = 0;  // sessions with at least one game played to its end
  std::uint64_t games = 0;
  std::array<std::uint64_t, kJackpotKindCount> jackpots{};  // by JackpotKind
  std::uint64_t longestStreak = 0;                          // jackpots in one kakuhen streak
  std::uint64_t longestDrought = 0;                         // games up to a jackpot
  std::optional<std::int64_t> best;                         // balance after a game
  std::optional<std::int64_t> worst;

  bool operator==(const Lifetime&) const = default;

  // Adds other's sums and keeps the better of each record.
  void add(const Lifetime& other);
  // What `later` holds beyond `earlier`, an earlier reading of the same play: the sums'
  // differences, and later's records (a record is never worse later on).
  static Lifetime since(const Lifetime& later, const Lifetime& earlier);
};

// One session's part in the lifetime records, as its figures stand.
Lifetime lifetimeOf(const SessionFigures& session);

}  // namespace quindaro::records
