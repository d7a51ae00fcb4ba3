// Whatever bytes a results file holds, merge either refuses it with a ResultsFileError or a
// MergeError, or it reads counts that merge, report and write without a fault the sanitizers
// see; and what it writes reads back to the same bytes.
//
// The seed corpus holds results files of the run below (seed 3, 4 sessions of 1,200 games)
// and of others: the second half merges with the first, so that mutations of it reach the
// merge and the report.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "sim/engine/results_json.h"
#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
#include "sim/report/report.h"

namespace {

using namespace quindaro::sim;

const Results& firstHalf() {
  static const Results results = [] {
    const std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> finished{0};
    return playSessions(RunIdentity{QUINDARO_VERSION, 3, 1200, 4}, shardSessions(4, 1, 2), 1, stop,
                        finished);
  }();
  return results;
}

// The exact figures depend only on the games per session; a few shapes recur endlessly.
const ExactFigures& exactFor(std::uint64_t gamesPerSession) {
  static std::map<std::uint64_t, ExactFigures> known;
  if (known.size() > 64) known.clear();
  const auto it = known.find(gamesPerSession);
  if (it != known.end()) return it->second;
  return known.emplace(gamesPerSession, exactFigures(gamesPerSession)).first->second;
}

// The report as text and the document as merge writes them; the document must read back
// into counts that write the very same bytes.
void reportAndRoundTrip(const Results& results) {
  const Report report = makeReport(results, exactFor(results.run.gamesPerSession));
  const std::string text = reportText(report);
  const std::string document = resultsDocument(results, reportJson(report));
  const Results again = parseResultsDocument(document);
  const Report reportAgain = makeReport(again, exactFor(again.run.gamesPerSession));
  if (resultsDocument(again, reportJson(reportAgain)) != document ||
      reportText(reportAgain) != text) {
    std::fprintf(stderr, "a document read back writes other bytes\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Results part;
  try {
    part = parseResultsDocument(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const ResultsFileError&) {
    return 0;
  }
  reportAndRoundTrip(part);
  Results merged = firstHalf();
  try {
    mergeInto(merged, part);
  } catch (const MergeError&) {
    return 0;
  }
  reportAndRoundTrip(merged);
  return 0;
}
