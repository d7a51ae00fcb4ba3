/*
 * Hands saves to one background thread through a single slot: post() overwrites what waits there,
 * run() takes it and saves, and the counters posted_ and finished_ tell flush() when its posts are
 * dealt with.
 */
#include "store/records_writer.h"

namespace quindaro::store {

RecordsWriter::RecordsWriter(RecordsFile& file) : file_(file), thread_([this] { run(); }) {}

RecordsWriter::~RecordsWriter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void RecordsWriter::post(const records::Lifetime& contribution,
                         const std::optional<records::SessionEntry>& entry) {
  {
    const std::lock_guard lock(mutex_);
    pending_ = Request{contribution, entry};
    ++posted_;
  }
  wake_.notify_one();
}

void RecordsWriter::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = posted_;
  done_.wait(lock, [&] { return finished_ >= target; });
}

std::optional<RecordsWriter::Merged> RecordsWriter::merged() const {
  const std::lock_guard lock(mutex_);
  return merged_;
}

std::uint64_t RecordsWriter::writes() const {
  const std::lock_guard lock(mutex_);
  return writes_;
}

void RecordsWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return pending_.has_value() || stopping_; });
    // A request still waiting at shutdown is written first, as the thread ends only once the slot
    // is empty.
    if (!pending_) return;  // stopping, with nothing left
    const Request request = std::move(*pending_);
    pending_.reset();
    // Covers replaced posts too: if 4, 5 and 6 arrive during a save, the next one finishes all
    // three.
    const std::uint64_t upTo = posted_;
    lock.unlock();
    const std::optional<records::Lifetime> merged = file_.save(request.contribution, request.entry);
    lock.lock();
    if (merged) {
      merged_ = Merged{*merged, request.contribution};
      ++writes_;
    }
    // Counts failed saves as well, or flush() would wait forever.
    finished_ = upTo;
    done_.notify_all();
  }
}

}  // namespace quindaro::store
