/*
 * Holds a hand-written table of each timer's id, name, interval and pattern against the roster,
 * then against a freshly built scheduler. The table repeats the roster's values instead of reading
 * them from it, so a change to a timer has to be made in both places.
 */
#include "timers/roster.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "timers/scheduler.h"

namespace quindaro {
namespace {

using enum TimerId;

struct Expected {
  TimerId id;
  std::string_view name;
  int interval;
  Pattern pattern;
};

// The interval does not settle the pattern: Timer7 and Hit12 both have 1 ms, yet one is a stage
// and the other a poller, so each row states both.
constexpr Pattern S = Pattern::Stage;
constexpr Pattern P = Pattern::Poller;
constexpr Pattern R = Pattern::Repeating;

// The window's 47 timers, with the intervals it is created with.
constexpr Expected kExpected[] = {
    {Timer8, "Timer8", 1500, S}, {Timer1, "Timer1", 30, R},   {Timer2, "Timer2", 30, R},
    {Timer3, "Timer3", 30, R},   {Timer4, "Timer4", 2000, S}, {Timer5, "Timer5", 1000, S},
    {Timer6, "Timer6", 1000, S}, {Timer7, "Timer7", 1, S},    {Hit, "Hit", 1, S},
    {Out, "Out", 1, S},          {Hit1, "Hit1", 2000, S},     {Hit11, "Hit11", 3000, S},
    {Hit12, "Hit12", 1, P},      {Hit2, "Hit2", 2000, S},     {Hit20, "Hit20", 3000, S},
    {Hit21, "Hit21", 1, P},      {Hit22, "Hit22", 1000, S},   {Hit23, "Hit23", 1000, S},
    {Out1, "Out1", 2000, S},     {Out11, "Out11", 3000, S},   {Out12, "Out12", 1, P},
    {Sp, "Sp", 70, R},           {Hit3, "Hit3", 2000, S},     {Hit32, "Hit32", 3000, S},
    {Hit33, "Hit33", 1, P},      {Hit4, "Hit4", 2000, S},     {Hit42, "Hit42", 3000, S},
    {Hit43, "Hit43", 1, P},      {Hit44, "Hit44", 1000, S},   {Hit45, "Hit45", 1000, S},
    {Out2, "Out2", 2000, S},     {Out22, "Out22", 3000, S},   {Out23, "Out23", 1, P},
    {Resel1, "Resel1", 1500, S}, {Resel2, "Resel2", 1500, S}, {Hitiv1, "Hitiv1", 1500, S},
    {Hitiv2, "Hitiv2", 700, R},  {Hitiv3, "Hitiv3", 5600, S}, {Tkaku2, "Tkaku2", 3000, S},
    {Tkaku, "Tkaku", 1000, R},   {EcoT1, "EcoT1", 130, R},    {EcoT2, "EcoT2", 2000, S},
    {Gungo, "Gungo", 10, R},     {Ttai, "Ttai", 700, R},      {Ttai2, "Ttai2", 100, R},
    {Pre1, "Pre1", 1, S},        {Pre2, "Pre2", 120, R},
};

TEST(Roster, HasEveryTimerWithItsNameIntervalAndPattern) {
  static_assert(std::size(kExpected) == kTimerCount);
  // The row count alone would accept a repeated id: with Timer2 listed twice and Timer3 left out
  // there are still 47 rows, but the set ends with 46.
  std::set<TimerId> seen;
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    seen.insert(e.id);
    const auto& entry = kRoster[index(e.id)];
    // The entry was looked up by index, so a matching id shows that it sits in its own slot.
    EXPECT_EQ(entry.id, e.id);
    EXPECT_EQ(entry.name, e.name);
    EXPECT_EQ(entry.interval, e.interval);
    EXPECT_EQ(entry.pattern, e.pattern);
    EXPECT_EQ(timerName(e.id), e.name);
  }
  EXPECT_EQ(seen.size(), kTimerCount);
}

TEST(Roster, SchedulerStartsWithEveryTimerStoppedAtItsInterval) {
  Scheduler s;
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(s.enabled(e.id));
    EXPECT_EQ(s.interval(e.id), e.interval);
  }
  // A parked poller has no deadline either, though it is enabled, so this cannot replace the
  // enabled() checks above.
  EXPECT_EQ(s.nextDeadline(), Scheduler::kNever);
  EXPECT_EQ(s.now(), 0);
  EXPECT_EQ(s.ticksDelivered(), 0u);
}

}  // namespace
}  // namespace quindaro
