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
extern const std::array<RosterEntry, kTimerCount> kRoster;

constexpr std::uint16_t kMinInterval = 1;
constexpr std::uint16_t kMaxInterval = 65535;

std::string_view timerName(TimerId id);

}  // namespace quindaro
