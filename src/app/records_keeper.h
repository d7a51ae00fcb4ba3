#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "keeper/session_keeper.h"
#include "records/document.h"
#include "records/session.h"

namespace quindaro {

namespace store {
class RecordsFile;
class RecordsWriter;
}  // namespace store

// The program's records: the session's, kept by a watcher on the host, and the user's records
// file, written at the end of every game (after the batch of ticks that ended it, on the
// writer's thread, never while a tick runs) and at End or close, when the program waits for
// the write. Without a folder (--no-records) nothing is read or written, and the lifetime
// records are this session's alone.
class RecordsKeeper final : public QObject {
  Q_OBJECT

 public:
  // `folder`: where the records file is, or nothing to keep none. Lines for the user go to
  // standard error.
  RecordsKeeper(Host& host, std::optional<std::string> folder);
  ~RecordsKeeper() override;

  const records::SessionRecords& session() const { return keeper_.session(); }
  bool keepsFile() const { return file_ != nullptr; }
  // The lifetime records as the file and this session now stand.
  records::Lifetime lifetime() const;

  // The newest session that End, a close or a crash left and no other window plays, as the
  // file held it when the program began; nothing without one (or without a file).
  const std::optional<records::SessionEntry>& toContinue() const { return toContinue_; }
  // Plays that session again to where it was left (Host::resume) and takes it over: its id
  // and seed stay, and its games already counted in the lifetime records are not counted
  // again. False, with nothing changed, when it cannot be played again.
  bool continueSession();

 public slots:
  // After each batch of ticks: a game that ended is written.
  void batchDone();
  // End or the close box: the session written as closed, and waited for.
  void close();

 signals:
  // A game ended (after the batch that ended it): what the data counter shows has changed.
  void gameEnded();

 private:
  void write(bool closed);

  SessionKeeper keeper_;
  std::unique_ptr<store::RecordsFile> file_;
  std::unique_ptr<store::RecordsWriter> writer_;
  records::Lifetime loaded_;  // the lifetime records as the file held them at the start
  std::optional<records::SessionEntry> toContinue_;
  bool closed_ = false;
};

// Continues the session the keeper offers, or says in one line on standard error why a fresh
// one starts instead.
void continueOrSay(RecordsKeeper& records);

}  // namespace quindaro
