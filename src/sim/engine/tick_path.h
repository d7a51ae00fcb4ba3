#pragma once

#include <cstdint>

namespace quindaro::sim {

// How sessions are played: with the display-only timers (the spin steps, the flashes, the
// title, the blinks, the notices) computed when observed (what the simulator does), or every
// tick delivered one by one as the window does (for checking: the counts are the same).
enum class TickPath : std::uint8_t { ComputedWhenObserved, EveryTick };

}  // namespace quindaro::sim
