#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "timers/timer_id.h"

namespace quindaro {

// How a timer's handler uses it.
enum class Pattern : std::uint8_t {
  Stage,      // runs once per enabling: does its work, enables the next stage, stops itself
  Poller,     // 1 ms: returns at once until its condition holds, then works and stops itself
  Repeating,  // runs until a handler stops it, changing something on every tick
};

struct RosterEntry {
  TimerId id;
  std::string_view name;
  std::uint16_t interval;  // milliseconds, as the window is created with
  Pattern pattern;
};

// Every timer in TimerId order, all stopped when the window is created.
// Intervals changed at run time: Timer1-3 (100 and 30 in the re-lottery, 500 and 30 for the
// centre reel in presentations), Timer4-6 (the stop pace set at each game start) and Pre1
// (the lamp delay drawn at a hit).
inline constexpr std::array<RosterEntry, kTimerCount> kRoster{{
    {TimerId::Timer8, "Timer8", 1500, Pattern::Stage},
    {TimerId::Timer1, "Timer1", 30, Pattern::Repeating},
    {TimerId::Timer2, "Timer2", 30, Pattern::Repeating},
    {TimerId::Timer3, "Timer3", 30, Pattern::Repeating},
    {TimerId::Timer4, "Timer4", 2000, Pattern::Stage},
    {TimerId::Timer5, "Timer5", 1000, Pattern::Stage},
    {TimerId::Timer6, "Timer6", 1000, Pattern::Stage},
    {TimerId::Timer7, "Timer7", 1, Pattern::Stage},
    {TimerId::Hit, "Hit", 1, Pattern::Stage},
    {TimerId::Out, "Out", 1, Pattern::Stage},
    {TimerId::Hit1, "Hit1", 2000, Pattern::Stage},
    {TimerId::Hit11, "Hit11", 3000, Pattern::Stage},
    {TimerId::Hit12, "Hit12", 1, Pattern::Poller},
    {TimerId::Hit2, "Hit2", 2000, Pattern::Stage},
    {TimerId::Hit20, "Hit20", 3000, Pattern::Stage},
    {TimerId::Hit21, "Hit21", 1, Pattern::Poller},
    {TimerId::Hit22, "Hit22", 1000, Pattern::Stage},
    {TimerId::Hit23, "Hit23", 1000, Pattern::Stage},
    {TimerId::Out1, "Out1", 2000, Pattern::Stage},
    {TimerId::Out11, "Out11", 3000, Pattern::Stage},
    {TimerId::Out12, "Out12", 1, Pattern::Poller},
    {TimerId::Sp, "Sp", 70, Pattern::Repeating},
    {TimerId::Hit3, "Hit3", 2000, Pattern::Stage},
    {TimerId::Hit32, "Hit32", 3000, Pattern::Stage},
    {TimerId::Hit33, "Hit33", 1, Pattern::Poller},
    {TimerId::Hit4, "Hit4", 2000, Pattern::Stage},
    {TimerId::Hit42, "Hit42", 3000, Pattern::Stage},
    {TimerId::Hit43, "Hit43", 1, Pattern::Poller},
    {TimerId::Hit44, "Hit44", 1000, Pattern::Stage},
    {TimerId::Hit45, "Hit45", 1000, Pattern::Stage},
    {TimerId::Out2, "Out2", 2000, Pattern::Stage},
    {TimerId::Out22, "Out22", 3000, Pattern::Stage},
    {TimerId::Out23, "Out23", 1, Pattern::Poller},
    {TimerId::Resel1, "Resel1", 1500, Pattern::Stage},
    {TimerId::Resel2, "Resel2", 1500, Pattern::Stage},
    {TimerId::Hitiv1, "Hitiv1", 1500, Pattern::Stage},
    {TimerId::Hitiv2, "Hitiv2", 700, Pattern::Repeating},
    {TimerId::Hitiv3, "Hitiv3", 5600, Pattern::Stage},
    {TimerId::Tkaku2, "Tkaku2", 3000, Pattern::Stage},
    {TimerId::Tkaku, "Tkaku", 1000, Pattern::Repeating},
    {TimerId::EcoT1, "EcoT1", 130, Pattern::Repeating},
    {TimerId::EcoT2, "EcoT2", 2000, Pattern::Stage},
    {TimerId::Gungo, "Gungo", 10, Pattern::Repeating},
    {TimerId::Ttai, "Ttai", 700, Pattern::Repeating},
    {TimerId::Ttai2, "Ttai2", 100, Pattern::Repeating},
    {TimerId::Pre1, "Pre1", 1, Pattern::Stage},
    {TimerId::Pre2, "Pre2", 120, Pattern::Repeating},
}};

constexpr bool inTimerIdOrder() {
  for (std::size_t i = 0; i < kRoster.size(); ++i) {
    if (index(kRoster[i].id) != i || kRoster[i].name.empty()) return false;
  }
  return true;
}
static_assert(inTimerIdOrder(), "every timer in the roster once, in TimerId order");

constexpr std::uint16_t kMinInterval = 1;
constexpr std::uint16_t kMaxInterval = 65535;

constexpr std::string_view timerName(TimerId id) { return kRoster[index(id)].name; }
// The interval the window creates the timer with.
constexpr std::uint16_t startInterval(TimerId id) { return kRoster[index(id)].interval; }

}  // namespace quindaro
