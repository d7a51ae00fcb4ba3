// The real-time benchmark's default run must measure every kind of tick: if a change to the
// game made its seed's first games plain spins, pollers and presentations would silently drop
// out of the figures. Played here on the virtual clock, which gives the same games.
#include <gtest/gtest.h>

#include <array>

#include "board/board.h"
#include "host/host.h"
#include "realtime/defaults.h"
#include "timers/roster.h"

namespace quindaro::bench {
namespace {

TEST(RealtimeDefault, ItsGamesHoldReachesJackpotsKakuhenAndEveryKindOfTick) {
  // The benchmark's games are the seed's, as the window started with it plays them.
  Host host(kDefaultSeed);
  const Machine& m = host.machine();
  std::array<int, kTimerCount> ticks{};
  int starts = 0;
  int kakuhenGames = 0;
  host.setTickObserver([&](TimerId id) {
    if (id == TimerId::Timer8) {
      ++starts;
      if (m.kakuhen()) ++kakuhenGames;
    }
    ++ticks[index(id)];
  });
  host.clickStart(0);
  // The benchmark ends a run as its (games + 1)-th game starts.
  while (starts <= kDefaultGames) host.runFor(1);

  EXPECT_GE(BoardValue(m, slot::kNormalHit) + BoardValue(m, slot::kNormalMiss), 1);
  EXPECT_GE(BoardValue(m, slot::kSuperHit) + BoardValue(m, slot::kSuperMiss) +
                BoardValue(m, slot::kGroupHit) + BoardValue(m, slot::kGroupMiss),
            1);
  EXPECT_GE(BoardValue(m, slot::kKakuhenJackpots), 1);
  EXPECT_GE(BoardValue(m, slot::kNormalJackpots), 1);
  EXPECT_GE(kakuhenGames, 2);
  int pollerKinds = 0;
  for (const RosterEntry& entry : kRoster) {
    if (entry.pattern == Pattern::Poller && ticks[index(entry.id)] > 0) ++pollerKinds;
  }
  EXPECT_GE(pollerKinds, 2);
  for (const TimerId id : {TimerId::Timer7, TimerId::Hit, TimerId::Out, TimerId::Pre1, TimerId::Sp,
                           TimerId::EcoT1, TimerId::Gungo, TimerId::Hitiv2}) {
    EXPECT_GT(ticks[index(id)], 0) << timerName(id);
  }
}

}  // namespace
}  // namespace quindaro::bench
