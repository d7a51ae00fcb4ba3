// The host feeds what watches play: each tick once, right after its handler, on either clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "board/board.h"
#include "host/host.h"

namespace quindaro {
namespace {

// Every tick it is told of, with the time and the games on the board as the handler left them.
struct Recorder final : PlayWatcher {
  struct Seen {
    TimerId id;
    Millis at;
    std::int64_t games;
    bool operator==(const Seen&) const = default;
  };
  void afterTick(const Machine& m, TimerId id) override {
    seen.push_back({id, m.timers.now(), BoardValue(m, slot::kGames)});
  }
  std::vector<Seen> seen;
};

TEST(HostWatchers, EachTickOnceAfterItsHandlerOnEitherClock) {
  constexpr std::uint64_t kSeed = 6211;
  constexpr Millis kSpan = 60'000;

  // The virtual clock, beside the ticks as the tick observer sees them (before each handler).
  Host virtualHost(kSeed);
  Recorder onVirtual;
  std::vector<TimerId> observed;
  virtualHost.watch(onVirtual);
  virtualHost.watch(onVirtual);  // once only
  virtualHost.setTickObserver([&](TimerId id) { observed.push_back(id); });
  virtualHost.clickStart(0);
  virtualHost.runUntil(kSpan);

  ASSERT_EQ(onVirtual.seen.size(), observed.size());
  for (std::size_t i = 0; i < observed.size(); ++i) EXPECT_EQ(onVirtual.seen[i].id, observed[i]);
  // The first game's start is seen with its games already counted.
  const auto first = std::find_if(onVirtual.seen.begin(), onVirtual.seen.end(),
                                  [](const Recorder::Seen& s) { return s.id == TimerId::Timer8; });
  ASSERT_NE(first, onVirtual.seen.end());
  EXPECT_EQ(first->games, 1);

  // The real clock, woken at each wake the host asks for: the same ticks at the same times.
  Host realHost(kSeed);
  Recorder onReal;
  realHost.watch(onReal);
  realHost.clickStart(0);
  const auto wakeUntil = [&](Millis end) {
    std::size_t said = 0;
    while (realHost.nextWake() <= end) {
      const Millis wake = realHost.nextWake();
      realHost.advanceTo(wake);
      while (realHost.takePhrase(wake)) ++said;
    }
    return said;
  };
  wakeUntil(kSpan);
  EXPECT_EQ(onReal.seen, onVirtual.seen);

  // Removed, it hears no more, while the narrator goes on.
  realHost.unwatch(onReal);
  const std::size_t before = onReal.seen.size();
  EXPECT_GT(wakeUntil(2 * kSpan), 0U);
  EXPECT_EQ(onReal.seen.size(), before);
}

}  // namespace
}  // namespace quindaro
