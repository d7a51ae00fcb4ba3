/*
 * Splits a run into shards, plays a shard's sessions on several threads and merges the counts of
 * separate parts. Coverage is held as sorted, disjoint spans of session indices, which
 * normalised() restores whenever spans are gathered or joined. While playing, the workers share
 * one queue, a stop flag and a failure flag, and each keeps its own tally. Those tallies and the
 * lists of unfinished sessions are read only after the threads have been joined.
 */
#include "sim/engine/run.h"

#include <algorithm>
#include <exception>
#include <new>
#include <sstream>
#include <thread>

#include "sim/engine/checked.h"
#include "sim/engine/quote.h"
#include "sim/engine/session.h"

namespace quindaro::sim {

std::vector<SessionSpan> normalised(std::vector<SessionSpan> spans) {
  std::sort(spans.begin(), spans.end(),
            [](const SessionSpan& a, const SessionSpan& b) { return a.first < b.first; });
  std::vector<SessionSpan> joined;
  for (const SessionSpan& span : spans) {
    // The + 1 joins neighbours as well as overlaps: 0-4 and 5-9 become 0-9.
    if (!joined.empty() && span.first <= joined.back().last + 1) {
      // A span may lie inside the one before it, so 0-9 followed by 2-4 must keep 9 as its end.
      joined.back().last = std::max(joined.back().last, span.last);
    } else {
      joined.push_back(span);
    }
  }
  return joined;
}

std::uint64_t sessionCount(const std::vector<SessionSpan>& spans) {
  std::uint64_t n = 0;
  for (const SessionSpan& span : spans) n += span.count();
  return n;
}

// Shard k ends just before shard k + 1 begins, because both use the same bound. Ten sessions in 3
// shards give bounds 0, 3, 6, 10, hence 0-2, 3-5 and 6-9. Needs n above 0 and k from 1 to n.
std::vector<SessionSpan> shardSessions(std::uint64_t sessions, std::uint64_t k, std::uint64_t n) {
  // first = floor((k - 1) S / N) in 128 bits: S x N may outgrow 64.
  const auto bound = [&](std::uint64_t i) {
    return static_cast<std::uint64_t>(static_cast<UInt128>(sessions) * i / n);
  };
  const std::uint64_t first = bound(k - 1);
  const std::uint64_t end = bound(k);
  // With 2 sessions in 3 shards the bounds are 0, 0, 1, 2, so shard 1 is empty; end - 1 would wrap
  // below zero here.
  if (first == end) return {};
  return {{first, end - 1}};
}

namespace {

// What one thread played. Each on cache lines of its own: a thread writes its tally as it
// plays (droughts at every jackpot, batch sums every thousand games), and the workers stand
// side by side.
struct alignas(64) Worker {
  Tally tally;
  std::map<std::uint64_t, std::uint64_t> cut;
  std::vector<std::uint64_t> unplayed;  // taken, then stopped before its first game
  std::exception_ptr failure;
};

// Every session index of the spans, one after another.
class SessionQueue {
 public:
  // Keeps a reference, so the spans must outlive the queue. They must not overlap either, or a
  // session would be handed out twice.
  explicit SessionQueue(const std::vector<SessionSpan>& spans) : spans_(spans) {
    for (const SessionSpan& span : spans_) total_ += span.count();
  }
  // The next session to play, or false when all are taken.
  bool take(std::uint64_t& index) {
    // The atomic add alone gives each caller a different number. Relaxed order is enough, since
    // the spans it is looked up in don't change during play.
    const std::uint64_t n = taken_.fetch_add(1, std::memory_order_relaxed);
    if (n >= total_) return false;
    std::uint64_t skip = n;
    for (const SessionSpan& span : spans_) {
      if (skip < span.count()) {
        index = span.first + skip;
        return true;
      }
      skip -= span.count();
    }
    return false;
  }
  // The sessions taken so far: a prefix of the queue's order.
  std::vector<SessionSpan> takenSpans() const {
    // Every failed take() also raises the counter, so it can pass the total and is capped here.
    std::uint64_t left = std::min(taken_.load(), total_);
    std::vector<SessionSpan> spans;
    for (const SessionSpan& span : spans_) {
      if (left == 0) break;
      const std::uint64_t n = std::min(left, span.count());
      spans.push_back({span.first, span.first + n - 1});
      left -= n;
    }
    return spans;
  }

 private:
  const std::vector<SessionSpan>& spans_;
  std::uint64_t total_ = 0;
  std::atomic<std::uint64_t> taken_{0};
};

// The spans without the given sessions.
std::vector<SessionSpan> without(const std::vector<SessionSpan>& spans,
                                 const std::vector<std::uint64_t>& removed) {
  std::vector<SessionSpan> left;
  for (SessionSpan span : spans) {
    // Each removed index splits off what lies before it. Taking 3 and 4 from 0-9 pushes 0-2, moves
    // first to 4, then to 5, and leaves 5-9. Unsorted indices would break this, as first only
    // moves forward.
    for (const std::uint64_t i : removed) {  // sorted
      if (i < span.first || i > span.last) continue;
      if (i > span.first) left.push_back({span.first, i - 1});
      span.first = i + 1;
    }
    if (span.first <= span.last) left.push_back(span);
  }
  return left;
}

}  // namespace

Results playSessions(const RunIdentity& run, const std::vector<SessionSpan>& assigned,
                     unsigned jobs, const std::atomic<bool>& stop,
                     std::atomic<std::uint64_t>& finished, TickPath path) {
  const SlumpGrid grid = SlumpGrid::forGames(run.gamesPerSession);
  SessionQueue queue(assigned);
  std::atomic<bool> failed{false};
  // Sized once before any thread starts, since the threads hold references to its elements.
  std::vector<Worker> workers(std::max(1u, jobs));

  const auto work = [&](Worker& worker) {
    try {
      SessionPlayer player(run.seed, run.gamesPerSession, grid, worker.tally, stop, finished, path);
      std::uint64_t index = 0;
      // take() comes last, so no session is claimed once a stop or failure has been seen.
      while (!stop.load(std::memory_order_relaxed) && !failed.load() && queue.take(index)) {
        const SessionResult result = player.play(index);
        if (result.complete) continue;
        if (result.games == 0) {
          worker.unplayed.push_back(index);
        } else {
          worker.cut.emplace(index, result.games);
        }
      }
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept for the
      // caller's thread. The flag keeps other workers from taking more sessions, though they
      // finish the one in play.
      worker.failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  // The calling thread is worker 0, so only jobs - 1 threads are started.
  for (std::size_t t = 1; t < workers.size(); ++t) threads.emplace_back(work, std::ref(workers[t]));
  work(workers[0]);
  for (std::thread& thread : threads) thread.join();

  Results results{run, {normalised(assigned), {}, {}}, {}};
  std::vector<std::uint64_t> incomplete;
  for (Worker& worker : workers) {
    if (worker.failure) std::rethrow_exception(worker.failure);
    results.tally.add(worker.tally);
    for (const auto& [index, games] : worker.cut) {
      results.coverage.cut.emplace(index, games);
      incomplete.push_back(index);
    }
    incomplete.insert(incomplete.end(), worker.unplayed.begin(), worker.unplayed.end());
  }
  std::sort(incomplete.begin(), incomplete.end());
  // Without a failure, a taken session is either complete or listed as incomplete, so subtraction
  // gives the complete ones. If 0-6 were taken, 5 was cut and 6 never began, 0-4 remain.
  results.coverage.complete = normalised(without(queue.takenSpans(), incomplete));
  return results;
}

void mergeInto(Results& into, const Results& part) {
  // Always throws. The merged value is passed first but printed last: seeds 7 and then 9 read
  // "seed 9, not 7".
  const auto differ = [](const std::string& what, const auto& a, const auto& b) {
    std::ostringstream out;
    out << "not a part of the same run: " << what << " " << b << ", not " << a;
    throw MergeError(out.str());
  };
  const RunIdentity &was = into.run, &is = part.run;
  if (was.version != is.version) {
    differ("written by quindaro-sim", inQuotes(was.version), inQuotes(is.version));
  }
  if (was.seed != is.seed) differ("seed", was.seed, is.seed);
  if (was.gamesPerSession != is.gamesPerSession) {
    differ("games per session", was.gamesPerSession, is.gamesPerSession);
  }
  if (was.sessions != is.sessions) differ("sessions", was.sessions, is.sessions);
  const std::vector<SessionSpan>& a = into.coverage.assigned;
  const std::vector<SessionSpan>& b = part.coverage.assigned;
  // Both sorted and apart: one walk along the two finds the first session they share.
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    const SessionSpan &x = a[i], &y = b[j];
    // Spans 0-4 and 4-9 share session 4, the larger of the two firsts. When they don't meet, the
    // one ending sooner is passed, since later spans on the other side start even further on.
    if (x.first <= y.last && y.first <= x.last) {
      throw MergeError("the files overlap: both cover session " +
                       std::to_string(std::max(x.first, y.first)));
    }
    (x.last < y.last ? i : j) += 1;
  }
  // Into a copy, so that a refused part leaves what was merged so far as it was.
  Results merged;
  try {
    // The copy is made inside the try so that running out of memory here is also reported as a
    // MergeError.
    merged = into;
    std::vector<SessionSpan> assigned = a;
    assigned.insert(assigned.end(), b.begin(), b.end());
    merged.coverage.assigned = normalised(std::move(assigned));
    std::vector<SessionSpan> complete = merged.coverage.complete;
    complete.insert(complete.end(), part.coverage.complete.begin(), part.coverage.complete.end());
    merged.coverage.complete = normalised(std::move(complete));
    merged.coverage.cut.insert(part.coverage.cut.begin(), part.coverage.cut.end());
    // An overflow can leave this tally partly added, which is harmless only because it belongs to
    // the copy.
    merged.tally.add(part.tally);
    if (const auto broken = inconsistency(merged)) {
      throw MergeError("the counts together do not add up: " + *broken);
    }
  } catch (const CountOverflow&) {
    throw MergeError("the counts together outgrow 64 bits");
  } catch (const std::bad_alloc&) {
    throw MergeError("out of memory while merging it");
  }
  into = std::move(merged);
}

// Relies on complete being sorted and disjoint. With 2-4 and 7-7 complete out of 10 sessions, the
// gaps are 0-1, 5-6 and 8-9. Sessions cut short count as missing, since they are not in complete.
std::vector<SessionSpan> Coverage::missing(std::uint64_t sessions) const {
  std::vector<SessionSpan> gaps;
  std::uint64_t next = 0;  // the first session not yet known to be complete
  for (const SessionSpan& span : complete) {
    if (span.first > next) gaps.push_back({next, span.first - 1});
    next = span.last + 1;
  }
  if (next < sessions) gaps.push_back({next, sessions - 1});
  return gaps;
}

}  // namespace quindaro::sim
