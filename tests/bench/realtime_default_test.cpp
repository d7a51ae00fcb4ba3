// The real-time benchmark's default run must measure every kind of tick: if a change to the
// game made its seed's first games plain spins, pollers and presentations would silently drop
// out of the figures. Played here on the virtual clock, which gives the same games.
#include <gtest/gtest.h>

#include <array>

#include "board/board.h"
#include "game/game.h"
#include "realtime/defaults.h"
#include "timers/roster.h"

namespace quindaro::bench {
namespace {

class Counter final : public TickSink {
 public:
  explicit Counter(Game& game) : game_(game) {}
  void onTick(TimerId id) override {
    if (id == TimerId::Timer8) {
      ++starts;
      if (game_.machine().kakuhen()) ++kakuhenGames;
    }
    ++ticks[index(id)];
    Dispatch(game_.machine(), id);
  }
  int of(TimerId id) const { return ticks[index(id)]; }

  std::array<int, kTimerCount> ticks{};
  int starts = 0;
  int kakuhenGames = 0;

 private:
  Game& game_;
};

TEST(RealtimeDefault, ItsGamesHoldReachesJackpotsKakuhenAndEveryKindOfTick) {
  SeededDrawer draws(kDefaultSeed);
  Game game(draws);
  Counter counter(game);
  game.clickStart();
  Machine& m = game.machine();
  // The benchmark ends a run as its (games + 1)-th game starts.
  while (counter.starts <= kDefaultGames) m.timers.runUntil(m.timers.now() + 1, counter);

  EXPECT_GE(BoardValue(m, slot::kNormalHit) + BoardValue(m, slot::kNormalMiss), 1);
  EXPECT_GE(BoardValue(m, slot::kSuperHit) + BoardValue(m, slot::kSuperMiss) +
                BoardValue(m, slot::kGroupHit) + BoardValue(m, slot::kGroupMiss),
            1);
  EXPECT_GE(BoardValue(m, slot::kKakuhenJackpots), 1);
  EXPECT_GE(BoardValue(m, slot::kNormalJackpots), 1);
  EXPECT_GE(counter.kakuhenGames, 2);
  int pollerKinds = 0;
  for (const RosterEntry& entry : kRoster) {
    if (entry.pattern == Pattern::Poller && counter.of(entry.id) > 0) ++pollerKinds;
  }
  EXPECT_GE(pollerKinds, 2);
  for (const TimerId id : {TimerId::Timer7, TimerId::Hit, TimerId::Out, TimerId::Pre1, TimerId::Sp,
                           TimerId::EcoT1, TimerId::Gungo, TimerId::Hitiv2}) {
    EXPECT_GT(counter.of(id), 0) << timerName(id);
  }
}

}  // namespace
}  // namespace quindaro::bench
