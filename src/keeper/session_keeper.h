#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/host.h"
#include "records/document.h"
#include "records/session.h"

namespace quindaro {

// What a front end keeps of the session its host plays, for the records it stores (the
// window's file, the page's storage): the session's records, kept by a watcher on the host;
// its part in the lifetime records; the session as it is stored to be continued (its id, its
// seed or the record of its draws up to its last game's end, its games); and continuing a
// stored session in its place.
class SessionKeeper final : private PlayWatcher {
 public:
  explicit SessionKeeper(Host& host);
  ~SessionKeeper();
  SessionKeeper(const SessionKeeper&) = delete;
  SessionKeeper& operator=(const SessionKeeper&) = delete;

  const records::SessionRecords& session() const { return session_; }
  const std::string& id() const { return id_; }

  // This session's part in the lifetime records, as a running total: a continued session's
  // games played before it was left are counted there already.
  records::Lifetime contribution() const;
  // The session as it is stored, `updated` now; nothing before its first game's end.
  std::optional<records::SessionEntry> entry(bool closed, std::int64_t pid,
                                             const std::string& boot) const;

  // Plays the stored session again to where it was left (Host::resume) and takes it over:
  // its id and its seed stay. False, with nothing changed, when it cannot be played again.
  bool continueFrom(const records::SessionEntry& stored);

  // Whether a game ended since the last call (a front end stores the records then).
  bool takeGameEnded();

 private:
  void afterTick(const Machine& m, TimerId id) override;

  Host& host_;
  records::SessionRecords session_;
  std::string id_;
  records::Lifetime baseline_;   // what a continued session had counted before
  std::size_t drawsAtEnd_ = 0;   // the record of draws up to the last game's end
  std::uint64_t gamesSeen_ = 0;  // games when the watcher last looked
  std::uint64_t gamesTold_ = 0;  // games when takeGameEnded() last said so
};

// A new session's id: 64 bits from the system's entropy, as 16 hexadecimal digits.
std::string newSessionId();
// Milliseconds since 1970 (UTC), as a stored session's `updated`.
std::int64_t wallClockMs();

}  // namespace quindaro
