// The report and the slump graph's data of counts written by hand, for the edges a seeded
// run reaches only by chance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/report/report.h"

namespace quindaro::sim {
namespace {

Results ofSessions(std::uint64_t played, std::uint64_t assigned, std::uint64_t inRun) {
  Results r;
  r.run = {QUINDARO_VERSION, 42, 10'000, inRun};
  r.coverage.assigned = {{0, assigned - 1}};
  r.coverage.complete = {{0, played - 1}};
  r.tally.sessions = played;
  return r;
}

// A session that ends where it began, on 0, has not come out ahead.
TEST(HandCounts, ASessionEndingOnZeroIsNotAhead) {
  Results r = ofSessions(4, 4, 4);
  r.tally.finalBalances = {{-11, 1}, {0, 2}, {350, 1}};
  const Report report = makeReport(r, exactFigures(r.run.gamesPerSession));
  ASSERT_TRUE(report.figure("sessions.ahead")->measured);
  EXPECT_EQ(report.figure("sessions.ahead")->measured->value, 0.25);
}

TEST(HandCounts, TheSlumpGraphIsTitledWithTheRunsShapeGroupedByThousands) {
  struct Case {
    Results results;
    std::string title;
  };
  const std::vector<Case> cases{
      {ofSessions(1'500, 1'500, 1'500), "QUINDARO: 1,500 sessions of 10,000 games, seed 42"},
      {ofSessions(1'000, 1'000, 1'500), "QUINDARO: 1,000 sessions of 10,000 games, seed 42"},
      {ofSessions(1'000, 1'500, 1'500),
       "QUINDARO: 1,000 of 1,500 sessions of 10,000 games, seed 42 (interrupted)"},
  };
  for (const Case& c : cases) EXPECT_EQ(slumpData(c.results).title, c.title);
}

}  // namespace
}  // namespace quindaro::sim
