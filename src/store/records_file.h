#pragma once

#include <functional>
#include <optional>
#include <string>

#include "records/document.h"

namespace quindaro::store {

// Where the user's records are kept: $XDG_DATA_HOME/quindaro, or ~/.local/share/quindaro when
// XDG_DATA_HOME is unset, empty or not an absolute path (as the XDG base directories have it).
// Empty when neither that nor HOME names a folder.
std::string recordsFolder();

// One line for the user, on standard error in the program (tests collect them).
using Say = std::function<void(const std::string& line)>;

// The records file of one folder (records.json), shared by every QUINDARO of the user at once.
//
// Every change is a merge under a lock: the lock (flock on records.lock beside the file) is
// taken, the file read afresh, what this program added since its last write is added to what
// it holds (sums added, records kept at their best, this session's entry put in), and the
// result written whole beside it and renamed over it (synced before and after), so that two
// windows never lose each other's games and a crash at any moment leaves the old file or the
// new one. Temporaries that a killed writer left behind are removed under the lock.
//
// A file that cannot be used (cut short, damaged, of another program, of a later version) is
// never overwritten: it is renamed aside under a name that says so (records.json.damaged-
// 20260102-134500), one line says which file and why, and the records start afresh. A folder
// that cannot be written leaves the program as it is: one line says so, once, and later writes
// try again quietly.
class RecordsFile {
 public:
  RecordsFile(std::string folder, Say say);

  const std::string& path() const { return path_; }

  // The document as the file holds it now (an empty one where there is none or it was set
  // aside), read under the lock.
  records::Document load();

  // Adds `contribution` (this program's part since it began: what it already wrote is not
  // added again) and puts `entry` in, under the lock. Returns the lifetime records as they now
  // stand, or nothing when the file could not be written (the same contribution is added at
  // the next save).
  std::optional<records::Lifetime> save(const records::Lifetime& contribution,
                                        const std::optional<records::SessionEntry>& entry);

 private:
  class Lock;
  // Reads the file under the lock; sets aside one that cannot be used.
  records::Document readLocked();
  void failed(const std::string& what);

  std::string folder_;
  std::string path_;
  Say say_;
  records::Lifetime written_;  // the part of the contribution already in the file
  bool told_ = false;          // the folder's fault was said
};

// Whether the process an open session names is alive and a QUINDARO: the same boot, a process
// of that id, and its name.
bool sessionIsPlaying(const records::SessionEntry& entry);

// This process and boot, for the entries it writes.
std::int64_t thisProcess();
std::string thisBoot();

}  // namespace quindaro::store
