#pragma once

#include <emscripten/val.h>

#include <string>

#include "host/host.h"
#include "keeper/session_keeper.h"
#include "records/document.h"

namespace quindaro {

// The page's records: what the window keeps in its records file, the page keeps as the same
// document in its storage (localStorage, which the page reads and writes; this only makes
// the text). Every write is a merge into what is stored at that moment, which another tab may
// have written since: the page makes it under a lock of its origin (the Web Locks API), so two
// tabs lose none of each other's games.
//
// For JavaScript (through Machine.records()):
//   load(stored)             the stored text ("" for none): {fault, reason}, fault "" when it
//                            can be used, else its word ("damaged") for the page to keep the
//                            text aside under and start afresh
//   canContinue()            whether a session can be continued: the newest not closed and
//                            not written in the last minute by a tab still playing it
//   continueSession()        plays it again to where it was left, and takes it over
//   takeGameEnded()          whether a game ended since the last call: then store save()'s text
//   save(storedNow, closed)  {text, fault, reason}: the text to store, merged into storedNow
//   view(language)           what the data counter shows (0 Japanese, 1 English)
//   offers(language)         the page's buttons beside the machine, and what they say
//   gameLogCsv(), historyCsv()
class PageRecords {
 public:
  explicit PageRecords(Host& host);

  emscripten::val load(const std::string& stored);
  bool canContinue() const { return toContinue_.has_value(); }
  bool continueSession();
  bool takeGameEnded() { return keeper_.takeGameEnded(); }
  emscripten::val save(const std::string& storedNow, bool closed);
  emscripten::val view(int language) const;
  emscripten::val offers(int language) const;
  std::string gameLogCsv() const;
  std::string historyCsv() const;

 private:
  records::Lifetime lifetime() const;

  SessionKeeper keeper_;
  records::Lifetime loaded_;
  std::optional<records::Lifetime> merged_;  // the lifetime records the last save left
  records::Lifetime written_;                // the contribution that save added up to
  std::optional<records::SessionEntry> toContinue_;
};

}  // namespace quindaro
