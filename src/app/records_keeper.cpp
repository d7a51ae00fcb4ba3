/*
 * Keeps a session's records and, given a folder, merges them into a file through a writer thread.
 * The constructor loads the file and picks the session that may be continued; from then on
 * batchDone posts a snapshot after a batch in which a game ended, and close posts the last one and
 * waits for it. A null writer_ means no file, and the figures then come from the session alone.
 */
#include "app/records_keeper.h"

#include <cstdio>

#include "records/lifetime.h"
#include "store/records_file.h"
#include "store/records_writer.h"

namespace quindaro {

namespace {

void sayOnStandardError(const std::string& line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

RecordsKeeper::RecordsKeeper(Host& host, std::optional<std::string> folder) : keeper_(host) {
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

// Defaulted here, where RecordsFile and RecordsWriter are complete types; the writer is destroyed
// before the file it was built on.
RecordsKeeper::~RecordsKeeper() = default;

records::Lifetime RecordsKeeper::lifetime() const {
  const records::Lifetime mine = keeper_.contribution();
  if (!file_) return mine;
  records::Lifetime shown = loaded_;
  records::Lifetime unwritten = mine;
  if (writer_) {
    // The merged records already hold part of this session: with a count of 103 merged, 3 of them
    // ours, and 5 ours by now, 103 + 2 shows 105.
    if (const auto merged = writer_->merged()) {
      shown = merged->lifetime;
      unwritten = records::Lifetime::since(mine, merged->contribution);
    }
  }
  shown.add(unwritten);
  return shown;
}

bool RecordsKeeper::continueSession() {
  if (!toContinue_ || !keeper_.continueFrom(*toContinue_)) return false;
  toContinue_.reset();
  // Drops the flag the replay may have raised, so that the next batchDone does not write for it.
  keeper_.takeGameEnded();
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

void RecordsKeeper::write(bool closed) {
  if (!writer_) return;
  writer_->post(keeper_.contribution(),
                keeper_.entry(closed, store::thisProcess(), store::thisBoot()));
}

void RecordsKeeper::batchDone() {
  if (closed_ || !keeper_.takeGameEnded()) return;
  write(false);
  emit gameEnded();
}

void RecordsKeeper::close() {
  if (closed_) return;
  // Set before writing, so that a second close returns at once and a later batchDone does nothing.
  closed_ = true;
  if (!writer_) return;
  if (keeper_.session().figures().games > 0) write(true);
  writer_->flush();
}

}  // namespace quindaro
