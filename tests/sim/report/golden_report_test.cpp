// The golden reports: seeded runs whose text report and results file are pinned byte for byte,
// as the core's golden trace pins its ticks. A refactoring or a faster engine must leave them
// as they are; a deliberate change of the report rewrites the files in the commit that makes
// it, so that the diff shows what a user will see change. To rewrite them, run the suite with
// QUINDARO_UPDATE_GOLDEN=1 and read the diff before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "sim/engine/results_json.h"
#include "sim/report/report.h"

namespace quindaro::sim {
namespace {

// The program's version is in both outputs; the files hold a placeholder, so that a release
// does not rewrite them.
constexpr std::string_view kVersionMark = "@VERSION@";

std::string withoutVersion(std::string text) {
  const std::string version = QUINDARO_VERSION;
  for (std::size_t at = text.find(version); at != std::string::npos;
       at = text.find(version, at + kVersionMark.size())) {
    text.replace(at, version.size(), kVersionMark);
  }
  return text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line where two texts part, for a message a reader can act on.
std::string firstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string x, y;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, x));
    const bool moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return "they differ only in their line ends";
    if (x != y || moreA != moreB) {
      return "line " + std::to_string(line) + ":\n  golden: " + (moreA ? x : "(end)") +
             "\n  now:    " + (moreB ? y : "(end)");
    }
  }
}

// `mayRewrite`: when rewriting is asked for, this output is the one written.
void expectGolden(const std::string& name, const std::string& output, bool mayRewrite = true) {
  const std::string path = std::string(QUINDARO_SIM_GOLDEN_DIR) + "/" + name;
  const std::string text = withoutVersion(output);
  if (mayRewrite && std::getenv("QUINDARO_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  const std::string golden = readFile(path);
  ASSERT_FALSE(golden.empty()) << path << " is missing; QUINDARO_UPDATE_GOLDEN=1 writes it";
  EXPECT_TRUE(golden == text) << name << " is not the golden one; "
                              << firstDifference(golden, text);
}

struct GoldenRun {
  const char* name;
  std::uint64_t seed, games, sessions;
};

// An ordinary run with whole batches and a short last one, and a run too short to judge much.
constexpr GoldenRun kRuns[] = {
    {"run-7-2500x4", 7, 2'500, 4},
    {"run-119-50x10", 119, 50, 10},
};

class GoldenReport : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(GoldenReport, TextAndResultsFileAreTheGoldenBytes) {
  const GoldenRun& g = GetParam();
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  const RunIdentity run{QUINDARO_VERSION, g.seed, g.games, g.sessions};
  // The simulator's own path, then every tick played one by one (--every-tick): the same
  // bytes, which the first writes when rewriting is asked for.
  for (const TickPath path : {TickPath::ComputedWhenObserved, TickPath::EveryTick}) {
    const bool everyTick = path == TickPath::EveryTick;
    SCOPED_TRACE(everyTick ? "every tick" : "computed when observed");
    // Two threads: the bytes must not depend on how sessions are shared out.
    const Results results = playSessions(run, {{0, g.sessions - 1}}, 2, stop, finished, path);
    const Report report = makeReport(results, exactFigures(g.games));
    expectGolden(std::string(g.name) + ".txt", reportText(report), !everyTick);
    expectGolden(std::string(g.name) + ".json", resultsDocument(results, reportJson(report)),
                 !everyTick);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeded, GoldenReport, ::testing::ValuesIn(kRuns), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace quindaro::sim
