/*
 * Follows a host's play through two watchers, the session's records and the keeper itself, to
 * build a storable entry and the session's share of the lifetime totals. After a tick the keeper
 * compares game counts, which takeGameEnded() then reports once. Continuing replays a stored
 * session through the same watchers.
 */
#include "keeper/session_keeper.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "records/lifetime.h"

namespace quindaro {

std::string newSessionId() {
  std::random_device entropy;
  const std::uint64_t n = (std::uint64_t{entropy()} << 32) | entropy();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(n));
  return text;
}

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

SessionKeeper::SessionKeeper(Host& host) : host_(host), id_(newSessionId()) {
  // The records are added first, so their figures already include the tick when afterTick()
  // compares them.
  host_.watch(session_);
  host_.watch(*this);
}

SessionKeeper::~SessionKeeper() {
  host_.unwatch(*this);
  host_.unwatch(session_);
}

records::Lifetime SessionKeeper::contribution() const {
  return records::Lifetime::since(records::lifetimeOf(session_.figures()), baseline_);
}

std::optional<records::SessionEntry> SessionKeeper::entry(bool closed, std::int64_t pid,
                                                          const std::string& boot) const {
  // A session is kept once it has a game to go on from.
  if (session_.figures().games == 0) return std::nullopt;
  records::SessionEntry e;
  e.id = id_;
  e.seed = host_.seed();
  // Draws made since the last game's end are cut off: with 120 letters logged and 100 at that end,
  // 100 are stored.
  if (!e.seed) e.draws = host_.drawLog().substr(0, drawsAtEnd_);
  e.games = session_.figures().games;
  e.updated = wallClockMs();
  e.closed = closed;
  e.pid = pid;
  e.boot = boot;
  return e;
}

bool SessionKeeper::continueFrom(const records::SessionEntry& stored) {
  if (!host_.resume(stored.seed, stored.draws, stored.games)) return false;
  id_ = stored.id;
  // The replay has counted the old games into session_, so its totals become the baseline and
  // contribution() starts from nothing; equal counters keep takeGameEnded() from reporting those
  // games.
  baseline_ = records::lifetimeOf(session_.figures());
  gamesSeen_ = gamesTold_ = session_.figures().games;
  drawsAtEnd_ = host_.drawLog().size();
  return true;
}

bool SessionKeeper::takeGameEnded() {
  if (gamesSeen_ == gamesTold_) return false;
  gamesTold_ = gamesSeen_;
  return true;
}

void SessionKeeper::afterTick(const Machine&, TimerId) {
  // The record of draws as it stood when a game ended: the next game draws from here on.
  if (session_.figures().games != gamesSeen_) {
    gamesSeen_ = session_.figures().games;
    drawsAtEnd_ = host_.drawLog().size();
  }
}

}  // namespace quindaro
