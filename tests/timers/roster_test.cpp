#include "timers/roster.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "timers/scheduler.h"

// What must hold of the roster whatever its rows say; the rows themselves (names, intervals)
// are pinned by the golden trace, which shows when every timer ticks.
namespace quindaro {
namespace {

TEST(Roster, NamesAreUniqueAndNonEmpty) {
  std::set<std::string_view> names;
  for (const RosterEntry& entry : kRoster) {
    EXPECT_FALSE(entry.name.empty()) << "timer " << index(entry.id);
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " twice";
    EXPECT_EQ(timerName(entry.id), entry.name);
  }
}

// A poller looks every millisecond; anything slower would see a change late and shift the
// timeline. Every interval lies in the range a timer can hold.
TEST(Roster, PollersRunEveryMillisecondAndIntervalsAreInRange) {
  int pollers = 0;
  for (const RosterEntry& entry : kRoster) {
    SCOPED_TRACE(entry.name);
    if (entry.pattern == Pattern::Poller) {
      ++pollers;
      EXPECT_EQ(entry.interval, 1);
    }
    EXPECT_GE(entry.interval, kMinInterval);
    EXPECT_LE(entry.interval, kMaxInterval);
    EXPECT_EQ(startInterval(entry.id), entry.interval);
  }
  EXPECT_GT(pollers, 0);
}

TEST(Roster, SchedulerStartsWithEveryTimerStoppedAtItsInterval) {
  Scheduler s;
  for (const RosterEntry& entry : kRoster) {
    SCOPED_TRACE(entry.name);
    EXPECT_FALSE(s.enabled(entry.id));
    EXPECT_EQ(s.interval(entry.id), entry.interval);
  }
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
  EXPECT_EQ(s.now(), 0);
  EXPECT_EQ(s.ticksDelivered(), 0u);
}

}  // namespace
}  // namespace quindaro
