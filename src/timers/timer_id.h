#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace quindaro {

// The 47 timers of the machine window, by their names on the window. A presentation chain
// is named after its first stage and its later stages append a digit (Hit1, Hit11, Hit12);
// the other multi-stage effects number their stages (Resel1, Resel2).
enum class TimerId : std::uint8_t {
  // spin cycle
  Timer8,  // start of the next game
  Timer1,  // left reel spin
  Timer2,  // centre reel spin
  Timer3,  // right reel spin
  Timer4,  // left reel stop
  Timer5,  // right reel stop, reach test
  Timer6,  // centre reel stop without reach
  Timer7,  // hit-or-miss decision of a reach
  // reach lottery
  Hit,
  Out,
  // normal reach presentations
  Hit1,
  Hit11,
  Hit12,
  Hit2,
  Hit20,
  Hit21,
  Hit22,
  Hit23,
  Out1,
  Out11,
  Out12,
  // super reach presentations
  Sp,  // reel colour flash
  Hit3,
  Hit32,
  Hit33,
  Hit4,
  Hit42,
  Hit43,
  Hit44,
  Hit45,
  Out2,
  Out22,
  Out23,
  // jackpot resolution and kakuhen mode
  Resel1,
  Resel2,
  Hitiv1,
  Hitiv2,
  Hitiv3,
  Tkaku2,
  Tkaku,  // kakuhen mode is on exactly while it runs
  // notices
  EcoT1,
  EcoT2,
  Gungo,
  // title lights and premium lamp
  Ttai,
  Ttai2,
  Pre1,
  Pre2,
  // Not a timer: how many there are above. Every table sized by it (the roster, the handlers)
  // must then name each of them, or it does not compile.
  kCount,
};

inline constexpr std::size_t kTimerCount = static_cast<std::size_t>(TimerId::kCount);

constexpr std::size_t index(TimerId id) { return static_cast<std::size_t>(id); }

// A set of timers, one bit each.
class TimerSet {
 public:
  constexpr TimerSet() = default;
  constexpr TimerSet(std::initializer_list<TimerId> ids) {
    for (const TimerId id : ids) bits_ |= bit(id);
  }
  static constexpr TimerSet fromBits(std::uint64_t bits) {
    TimerSet s;
    s.bits_ = bits & kAll;
    return s;
  }
  static constexpr TimerSet all() { return fromBits(kAll); }

  constexpr bool contains(TimerId id) const { return (bits_ & bit(id)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr std::uint64_t bits() const { return bits_; }

  friend constexpr TimerSet operator|(TimerSet a, TimerSet b) {
    return fromBits(a.bits_ | b.bits_);
  }
  friend constexpr TimerSet operator&(TimerSet a, TimerSet b) {
    return fromBits(a.bits_ & b.bits_);
  }
  friend constexpr TimerSet operator-(TimerSet a, TimerSet b) {
    return fromBits(a.bits_ & ~b.bits_);
  }
  friend constexpr bool operator==(TimerSet, TimerSet) = default;

  static constexpr std::uint64_t bit(TimerId id) { return std::uint64_t{1} << index(id); }

 private:
  static_assert(kTimerCount <= 64, "a timer set is one word");
  static constexpr std::uint64_t kAll = (std::uint64_t{1} << kTimerCount) - 1;
  std::uint64_t bits_ = 0;
};

}  // namespace quindaro
