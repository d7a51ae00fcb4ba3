#include "effects/notices.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/game_fixture.h"

namespace quindaro {
namespace {

constexpr std::array<int, 6> kGunStart{11280, 10500, 12480, 11700, 13080, 13260};

class NoticesTest : public testing::GameFixture {
 protected:
  int left(int i) const { return m.form.label(Gun(i)).rect.left; }
  bool allGunVisible() const {
    for (int i = 0; i < 6; ++i) {
      if (!m.form.label(Gun(i)).visible) return false;
    }
    return true;
  }
  std::vector<int> visibleEco() const {
    std::vector<int> out;
    for (int i = 0; i < 5; ++i) {
      if (m.form.label(Eco(i)).visible) out.push_back(i);
    }
    return out;
  }

  // One whole scroll by its handler: 99 ticks of moving, then the tick that ends it.
  void checkOneScroll() {
    m.enable(TimerId::Gungo);
    Dispatch(m, TimerId::Gungo);
    EXPECT_TRUE(allGunVisible()) << "shown as they start to move";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(left(i), kGunStart[i] - 170);
    for (int tick = 2; tick <= 99; ++tick) Dispatch(m, TimerId::Gungo);
    EXPECT_TRUE(on(TimerId::Gungo));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(left(i), kGunStart[i] - 99 * 170) << "Gun(" << i << ")";
    EXPECT_EQ(left(4), -3750) << "Gun(4) not yet wholly beyond the left edge (width 3855)";
    EXPECT_EQ(left(5), -3570);

    // Tick 100: Gun(0) to Gun(4) move, Gun(4) reaches -3920, so at Gun(5) the scroll ends
    // and all six go back to their start positions; none moves after that.
    Dispatch(m, TimerId::Gungo);
    EXPECT_FALSE(on(TimerId::Gungo));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(left(i), kGunStart[i]) << "Gun(" << i << ")";
    EXPECT_TRUE(allGunVisible()) << "they stay visible, parked outside the client area";
  }
};

TEST_F(NoticesTest, GroupScrollEndsWhenGunFourHasPassedTheLeftEdge) {
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(left(i), kGunStart[i]);
    EXPECT_FALSE(m.form.label(Gun(i)).visible);
  }
  checkOneScroll();
  // Only the left 75 twips of Gun(1) lie inside the client area (10575 wide).
  for (int i = 0; i < 6; ++i) {
    if (i != 1) {
      EXPECT_GE(left(i), 10575);
    }
  }
  EXPECT_EQ(10575 - left(1), 75);
  checkOneScroll();  // the next notice starts from exactly the same positions
}

TEST_F(NoticesTest, GroupScrollLastsOneHundredTicksOfTenMilliseconds) {
  log.runUntil(500);
  m.enable(TimerId::Gungo);
  log.runUntil(1499);
  EXPECT_TRUE(on(TimerId::Gungo));
  log.runUntil(1500);
  EXPECT_FALSE(on(TimerId::Gungo));
  EXPECT_EQ(log.times(TimerId::Gungo), testing::Every(510, 10, 1501));
  log.runUntil(5000);
  EXPECT_EQ(log.count(TimerId::Gungo), 100u);
}

TEST_F(NoticesTest, EcoNoticeShowsOneWordAtATimeForTwoSeconds) {
  // Ticks at 130, 260 ... 1950: fifteen draws, the same place may come twice in a row.
  const std::vector<int> places{0, 4, 4, 2, 1, 3, 0, 0, 1, 2, 3, 4, 4, 1, 2};
  for (const int k : places) draws.expect(5, k);
  m.enable(TimerId::EcoT1);
  m.enable(TimerId::EcoT2);
  EXPECT_TRUE(visibleEco().empty());
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto tick = static_cast<Millis>(130 * (i + 1));
    log.runUntil(tick - 1);
    EXPECT_EQ(visibleEco(), i == 0 ? std::vector<int>{} : std::vector<int>{places[i - 1]});
    log.runUntil(tick);
    EXPECT_EQ(visibleEco(), std::vector<int>{places[i]}) << "at " << tick;
  }
  log.runUntil(1999);
  EXPECT_EQ(visibleEco(), std::vector<int>{2});
  log.runUntil(2000);
  EXPECT_TRUE(visibleEco().empty()) << "all hidden, whatever the last flash showed";
  EXPECT_FALSE(on(TimerId::EcoT1));
  EXPECT_FALSE(on(TimerId::EcoT2));
  log.runUntil(5000);
  EXPECT_EQ(log.count(TimerId::EcoT1), places.size());
  EXPECT_EQ(log.times(TimerId::EcoT2), std::vector<Millis>{2000});
}

}  // namespace
}  // namespace quindaro
