// How often each figure's 95 % interval covers its exact value over many seeds of a correct
// run, at three run sizes, and how often a run has any figure judged to differ. A correct
// program gives about 95 % for every figure that the report judges, and next to no run with
// a difference: each run's figures together cross their bounds less than once in 10,000 runs.
//
//   quindaro_sim_coverage [seeds] [threads]

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "sim/report/report.h"

namespace {

using namespace quindaro::sim;

// The games of one session and the sessions of one run, so a run plays the product of the two.
struct Size {
  std::uint64_t games, sessions;
};

// Counts of runs for one figure at one size. A run adds to covered only after it has added to
// judged, so covered never exceeds judged.
struct Tallies {
  std::uint64_t judged = 0, covered = 0, differs = 0, tooFew = 0;
};

// The map sorts its keys alphabetically, so order keeps them separately as they were first met.
struct SizeResult {
  std::map<std::string, Tallies> figures;  // by "topic.figure", in the report's order below
  std::vector<std::string> order;
  std::uint64_t runs = 0, runsDiffering = 0, badRanges = 0;
};

// A range that runs backwards, or leaves out its own value, is a fault whatever the seed.
bool wellFormed(const Estimate& e) {
  // An absent range passes. The test is a negated conjunction, so a NaN at either end or in the
  // value fails as well.
  for (const auto& r : {e.interval, e.bound}) {
    if (r && !(r->first <= e.value && e.value <= r->second)) return false;
  }
  return true;
}

// Workers take seed numbers from a shared counter, play each run on their own and add its figures
// to the one result under the lock.
SizeResult measure(const Size& size, std::uint64_t seeds, unsigned threads) {
  // The exact figures depend only on the games per session, so they are computed once and shared
  // by every run of this size.
  const ExactFigures exact = exactFigures(size.games);
  SizeResult result;
  std::mutex lock;
  std::atomic<std::uint64_t> next{0};
  const auto work = [&] {
    // The fetch and increment are one atomic step, so no two workers get the same s. Each worker
    // ends on its first number at or past seeds.
    for (std::uint64_t s; (s = next++) < seeds;) {
      std::atomic<bool> stop{false};
      std::atomic<std::uint64_t> finished{0};
      // With 300 seeds, s runs from 0 to 299 and the runs use 1,000,000 to 1,000,299.
      const RunIdentity run{QUINDARO_VERSION, 1'000'000 + s, size.games, size.sessions};
      const Report report =
          makeReport(playSessions(run, {{0, size.sessions - 1}}, 1, stop, finished), exact);
      // Taken only after the run has been played and reported, so workers wait for each other just
      // while tallying.
      const std::lock_guard<std::mutex> guard(lock);
      ++result.runs;
      bool differing = false;
      for (const Topic& topic : report.topics) {
        for (const Figure& f : topic.figures) {
          const std::string key = topic.key + "." + f.key;
          // Must come before the lookup below, which creates the entry and would make every key
          // look already known.
          if (!result.figures.count(key)) result.order.push_back(key);
          Tallies& t = result.figures[key];
          if (f.measured && !wellFormed(*f.measured)) ++result.badRanges;
          differing |= f.differs();
          t.differs += f.differs();
          t.tooFew += f.judgement == Judgement::TooFewGames;
          // Coverage needs both an exact value and an interval; the counts above include figures
          // without them.
          if (!f.exact || !f.measured || !f.measured->interval) continue;
          ++t.judged;
          t.covered +=
              f.measured->interval->first <= *f.exact && *f.exact <= f.measured->interval->second;
        }
      }
      // Adds at most one per run, however many of its figures differ.
      result.runsDiffering += differing;
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  // The workers hold references to this function's locals, so all must end before it returns.
  for (std::thread& t : pool) t.join();
  return result;
}

// For example, 285 of 300 gives "95.0"; a whole of zero gives a dash instead of a division by
// zero.
std::string percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t args[2] = {300, std::max(1u, std::thread::hardware_concurrency())};
  if (!quindaro::bench::parseCounts(argc, argv, args, "[seeds] [threads]")) return 2;
  const auto threads = static_cast<unsigned>(std::min<std::uint64_t>(args[1], 1024));
  const std::vector<Size> sizes{{50, 10}, {1'000, 10}, {10'000, 20}};
  std::vector<SizeResult> results;
  for (const Size& size : sizes) results.push_back(measure(size, args[0], threads));

  std::printf(
      "%llu seeds at each size; per figure: runs judged, and the %% of those whose 95 %% "
      "interval covers the exact value\n\n%-40s",
      static_cast<unsigned long long>(args[0]), "figure");
  for (const Size& size : sizes) {
    const std::string name = std::to_string(size.games) + " x " + std::to_string(size.sessions);
    std::printf(" %19s", name.c_str());
  }
  std::printf("\n");
  bool bad = false;
  // Rows follow the largest size's order. The lookup below adds an empty tally for a key that a
  // smaller size lacks, which prints as a dash.
  for (const std::string& key : results.back().order) {
    std::printf("%-40s", key.c_str());
    for (SizeResult& r : results) {
      const Tallies& t = r.figures[key];
      const std::string cell =
          t.judged == 0 ? "-" : std::to_string(t.judged) + "  " + percent(t.covered, t.judged);
      std::printf(" %19s", cell.c_str());
    }
    std::printf("\n");
  }
  std::printf("\n%-40s", "all judged figures");
  // Sums the counts before dividing, so a figure weighs by its judged runs.
  for (SizeResult& r : results) {
    Tallies all;
    for (const auto& [key, t] : r.figures) {
      all.judged += t.judged;
      all.covered += t.covered;
    }
    const std::string cell = std::to_string(all.judged) + "  " + percent(all.covered, all.judged);
    std::printf(" %19s", cell.c_str());
  }
  std::printf("\n%-40s", "too few games to judge (figure-runs)");
  for (SizeResult& r : results) {
    std::uint64_t tooFew = 0, all = 0;
    for (const auto& [key, t] : r.figures) {
      tooFew += t.tooFew;
      all += t.tooFew + t.judged;
    }
    std::printf(" %19s", (percent(tooFew, all) + " %").c_str());
  }
  std::printf("\n%-40s", "runs with any << differs");
  for (SizeResult& r : results) {
    std::printf(" %19s",
                (std::to_string(r.runsDiffering) + " of " + std::to_string(r.runs)).c_str());
    // Only malformed ranges make the program fail; coverage and differing runs are printed for the
    // reader and leave the exit status alone.
    bad |= r.badRanges > 0;
  }
  std::printf("\n");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (results[i].badRanges > 0) {
      std::printf("FAILED: %llu ranges at %llu x %llu run backwards or leave out their value\n",
                  static_cast<unsigned long long>(results[i].badRanges),
                  static_cast<unsigned long long>(sizes[i].games),
                  static_cast<unsigned long long>(sizes[i].sessions));
    }
  }
  return bad ? 1 : 0;
}
