#include "app/records_keeper.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "records/lifetime.h"
#include "store/records_file.h"
#include "store/records_writer.h"

namespace quindaro {

namespace {

// A new session's id: 64 bits from the system's entropy, as 16 hexadecimal digits.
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

void sayOnStandardError(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

RecordsKeeper::RecordsKeeper(Host& host, std::optional<std::string> folder)
    : host_(host), id_(newSessionId()) {
  host_.watch(session_);
  host_.watch(*this);
  if (!folder) return;
  if (folder->empty()) {
    sayOnStandardError(
        "quindaro: cannot keep the records: neither XDG_DATA_HOME nor HOME names a folder; the "
        "machine plays on without them");
    return;
  }
  file_ = std::make_unique<store::RecordsFile>(*folder, sayOnStandardError);
  const records::Document d = file_->load();
  loaded_ = d.lifetime;
  toContinue_ = records::sessionToContinue(d, store::sessionIsPlaying);
  writer_ = std::make_unique<store::RecordsWriter>(*file_);
}

RecordsKeeper::~RecordsKeeper() {
  host_.unwatch(*this);
  host_.unwatch(session_);
}

records::Lifetime RecordsKeeper::contribution() const {
  return records::Lifetime::since(records::lifetimeOf(session_.figures()), baseline_);
}

records::Lifetime RecordsKeeper::lifetime() const {
  const records::Lifetime mine = contribution();
  if (!file_) return mine;
  records::Lifetime shown = loaded_;
  records::Lifetime unwritten = mine;
  if (writer_) {
    if (const auto merged = writer_->merged()) {
      shown = merged->lifetime;
      unwritten = records::Lifetime::since(mine, merged->contribution);
    }
  }
  shown.add(unwritten);
  return shown;
}

bool RecordsKeeper::continueSession() {
  if (!toContinue_) return false;
  const records::SessionEntry e = *toContinue_;
  if (!host_.resume(e.seed, e.draws, e.games)) return false;
  id_ = e.id;
  baseline_ = records::lifetimeOf(session_.figures());
  gamesWritten_ = gamesSeen_ = session_.figures().games;
  drawsAtEnd_ = host_.drawLog().size();
  toContinue_.reset();
  emit gameEnded();
  return true;
}

void continueOrSay(RecordsKeeper& records) {
  if (!records.keepsFile()) return;
  if (!records.toContinue()) {
    sayOnStandardError("quindaro: there is no session to continue; a fresh one starts");
    return;
  }
  const std::uint64_t games = records.toContinue()->games;
  if (!records.continueSession()) {
    sayOnStandardError("quindaro: the last session (" + std::to_string(games) +
                       " games) cannot be played again from its record; a fresh one starts");
  }
}

void RecordsKeeper::afterTick(const Machine&, TimerId) {
  // The record of draws as it stood when a game ended: the next game draws from here on.
  if (session_.figures().games != gamesSeen_) {
    gamesSeen_ = session_.figures().games;
    drawsAtEnd_ = host_.drawLog().size();
  }
}

records::SessionEntry RecordsKeeper::entry(bool closed) const {
  records::SessionEntry e;
  e.id = id_;
  e.seed = host_.seed();
  if (!e.seed) e.draws = host_.drawLog().substr(0, drawsAtEnd_);
  e.games = session_.figures().games;
  e.updated = wallClockMs();
  e.closed = closed;
  e.pid = store::thisProcess();
  e.boot = store::thisBoot();
  return e;
}

void RecordsKeeper::write(bool closed) {
  if (!writer_) return;
  // A session is kept once it has a game to go on from.
  std::optional<records::SessionEntry> e;
  if (session_.figures().games > 0) e = entry(closed);
  writer_->post(contribution(), e);
}

void RecordsKeeper::batchDone() {
  if (closed_ || session_.figures().games == gamesWritten_) return;
  gamesWritten_ = session_.figures().games;
  write(false);
  emit gameEnded();
}

void RecordsKeeper::close() {
  if (closed_) return;
  closed_ = true;
  if (!writer_) return;
  if (session_.figures().games > 0) write(true);
  writer_->flush();
}

}  // namespace quindaro
