#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "store/records_file.h"

namespace quindaro::store {

// Writes the records file on a thread of its own, so that a slow disk (a sync can take a
// moment) never holds up play: the front end posts what it has at each game's end and goes
// on. A request not yet begun gives way to a later one, which carries all it had (the
// contribution is a running total and the entry the session as it now stands).
class RecordsWriter {
 public:
  explicit RecordsWriter(RecordsFile& file);
  // Writes what is still asked for, then ends the thread.
  ~RecordsWriter();
  RecordsWriter(const RecordsWriter&) = delete;
  RecordsWriter& operator=(const RecordsWriter&) = delete;

  void post(const records::Lifetime& contribution,
            const std::optional<records::SessionEntry>& entry);
  // Waits until everything posted before it has been written (or has failed).
  void flush();
  // The lifetime records as the latest write left them, and the contribution that write
  // added up to; nothing before the first.
  struct Merged {
    records::Lifetime lifetime;
    records::Lifetime contribution;
  };
  std::optional<Merged> merged() const;
  // Writes done (each a whole file renamed into place).
  std::uint64_t writes() const;

 private:
  struct Request {
    records::Lifetime contribution;
    std::optional<records::SessionEntry> entry;
  };
  void run();

  RecordsFile& file_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<Request> pending_;
  std::uint64_t posted_ = 0;
  std::uint64_t finished_ = 0;  // requests written or failed, counted as posted
  std::uint64_t writes_ = 0;
  std::optional<Merged> merged_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

}  // namespace quindaro::store
