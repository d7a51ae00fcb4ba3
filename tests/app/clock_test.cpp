#include <gtest/gtest.h>

#include <QEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <vector>

#include "app/machine_canvas.h"
#include "board/board.h"
#include "fake_clock.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

const QRectF kReels[] = {twips(2640, 3840, 1335, 1395), twips(4650, 3840, 1335, 1395),
                         twips(6660, 3840, 1335, 1395)};

TEST(Clock, VirtualPlayShowsOnTheCanvasAndToScreenReaders) {
  Rig rig;
  const QImage atStart = grab(rig.window);
  rig.window.button(ButtonId::Start)->click();
  EXPECT_FALSE(rig.window.button(ButtonId::Start)->isEnabled());

  // The first game starts 1.5 s after Start; every reel's first spin starts from １ and steps
  // every 30 ms, so at 1600 ms all three show ３.
  rig.host.runFor(1600);
  const QImage playing = grab(rig.window);
  for (const QRectF& reel : kReels) EXPECT_GT(differingPixels(atStart, playing, reel), 200);
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("総回転数")), QStringLiteral("1"));
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("現在はまり数")), QStringLiteral("1"));
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("-11"));
  EXPECT_EQ(reelNames(rig.window), QString::fromUtf8("３ ３ ３").split(u' '));

  // Ten ticks in: 環 on every reel.
  rig.host.runFor(200);
  EXPECT_EQ(reelNames(rig.window), QString::fromUtf8("環 環 環").split(u' '));
  const QImage later = grab(rig.window);
  for (const QRectF& reel : kReels) EXPECT_GT(differingPixels(playing, later, reel), 200);
}

// Collects the areas the canvas is asked to repaint.
class PaintSpy final : public QObject {
 public:
  explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion region;
};

TEST(Clock, OnlyWhatChangedIsRepainted) {
  Rig rig;
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.button(ButtonId::Start)->click();
  rig.host.runFor(1600);
  PaintSpy spy(rig.window.canvas());
  QTest::qWait(50);  // let the start's repaints land

  // One board value.
  spy.region = {};
  const QRectF value = twips(9600, 6480, 885, 285);  // Date1(21), the eco points
  rig.host.form().setCaption(Date1(21), "-12345");
  rig.window.applyChanges();
  ASSERT_TRUE(waitFor([&] { return !spy.region.isEmpty(); }));
  EXPECT_TRUE(value.adjusted(-8, -8, 8, 8).contains(spy.region.boundingRect()))
      << "repainted " << spy.region.boundingRect().x() << "," << spy.region.boundingRect().y()
      << " " << spy.region.boundingRect().width() << "x" << spy.region.boundingRect().height();

  // One spin tick (1620 ms): the three reels and nothing else.
  spy.region = {};
  rig.host.runFor(30);
  ASSERT_TRUE(waitFor([&] { return !spy.region.isEmpty(); }));
  QRegion reels;
  for (const QRectF& reel : kReels) reels += reel.adjusted(-24, -24, 24, 24).toAlignedRect();
  EXPECT_TRUE((spy.region - reels).isEmpty());
  for (const QRectF& reel : kReels) EXPECT_TRUE(spy.region.intersects(reel.toAlignedRect()));
}

TEST(Clock, RepaintingOnlyWhatChangedLeavesNoStalePixels) {
  Rig rig;
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.button(ButtonId::Start)->click();
  rig.host.runFor(1600);
  // Everything that moves at once: the reels, the chase, both notices, the kakuhen caption's
  // blink and the lamp, each driven by its own handlers.
  Machine& m = rig.host.game().machine();
  for (TimerId id :
       {TimerId::Gungo, TimerId::EcoT1, TimerId::EcoT2, TimerId::Tkaku, TimerId::Pre1}) {
    m.enable(id);
  }
  for (int step = 0; step < 200; ++step) {
    rig.host.runFor(20);
    QCoreApplication::processEvents();  // paint this step before the next moves things on
  }
  QTest::qWait(20);
  // The window's backing store, built up from partial repaints, against a fresh full paint.
  QScreen* screen = rig.window.screen();
  const QImage onScreen =
      screen->grabWindow(rig.window.winId(), 0, 0, rig.window.width(), rig.window.height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  const QImage full = grab(rig.window).convertToFormat(QImage::Format_RGB32);
  // Qt's offscreen platform records a window's area in logical pixels, so above a scale factor
  // of 1 only the top-left part of its backing store can be grabbed: compare what there is.
  const QSize common = onScreen.size().boundedTo(full.size());
  ASSERT_GE(common.width() * 2, full.width());
  ASSERT_GE(common.height() * 2, full.height());
  QRect stale;
  for (int y = 0; y < common.height(); ++y) {
    for (int x = 0; x < common.width(); ++x) {
      if (!near(onScreen.pixelColor(x, y), full.pixel(x, y), 2)) stale |= QRect(x, y, 1, 1);
    }
  }
  EXPECT_TRUE(stale.isEmpty()) << "stale pixels within " << stale.x() << "," << stale.y() << " "
                               << stale.width() << "x" << stale.height();
}

// What the real clock path did: each tick with the host clock's reading when its handler ran,
// the deadline it was due at and the logical time it ran at.
struct RealTick {
  TimerId id;
  Millis wall;
  Millis deadline;
  Millis logical;
};

class RealClock : public ::testing::Test {
 protected:
  RealClock() {
    rig.host.setTickObserver([this](TimerId id) {
      const Scheduler& s = rig.host.game().machine().timers;
      ticks.push_back({id, clock.now(), s.tickDeadline(), s.now()});
    });
  }

  // Delivers wake-ups, each `lateBy` ms late, until `id` has ticked `n` times in all.
  void wakeUntil(TimerId id, std::size_t n, Millis lateBy = 0) {
    for (int guard = 0; count(id) < n; ++guard) {
      ASSERT_LT(guard, 100'000) << "no tick of " << timerName(id);
      ASSERT_TRUE(clock.wakeTime().has_value()) << "the host asked for no wake-up";
      clock.wakeLate(lateBy);
    }
  }
  std::size_t count(TimerId id) const {
    return static_cast<std::size_t>(
        std::count_if(ticks.begin(), ticks.end(), [id](const RealTick& t) { return t.id == id; }));
  }
  const RealTick& nth(TimerId id, std::size_t n) const {
    for (const RealTick& t : ticks) {
      if (t.id == id && --n == 0) return t;
    }
    throw std::out_of_range("no such tick");
  }

  FakeClock clock;
  Rig rig{QString(), &clock};
  std::vector<RealTick> ticks;
};

TEST_F(RealClock, TheFirstGameIsTimedFromTheClick) {
  clock.set(5000);
  EXPECT_FALSE(rig.host.armed()) << "nothing runs before Start";
  rig.window.button(ButtonId::Start)->click();
  ASSERT_EQ(clock.wakeTime(), 6500) << "one wake-up, for the first game";
  wakeUntil(TimerId::Timer8, 1);
  const RealTick& start = nth(TimerId::Timer8, 1);
  EXPECT_EQ(start.wall, 6500);
  EXPECT_EQ(start.logical, 6500);
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("総回転数")), QStringLiteral("1"));
  EXPECT_EQ(ticks.size(), 1u) << "nothing ran before the first game";
  EXPECT_EQ(clock.wakeTime(), 6530) << "the next wake-up is the reels' first step";
}

// Every wake-up comes 7 ms late: each delivers at once what is due, and the logical times are
// those of the same seed on the virtual clock, game after game.
TEST_F(RealClock, LateWakeUpsDeliverAtOnceAndKeepTheTimeline) {
  clock.set(5000);
  rig.window.button(ButtonId::Start)->click();
  wakeUntil(TimerId::Timer8, 6, 7);

  SeededDrawer draws(7);  // the rig's seed
  MachineHost virtualHost(draws);
  std::vector<std::pair<TimerId, Millis>> expected;
  virtualHost.setTickObserver([&](TimerId id) {
    expected.emplace_back(id, virtualHost.game().machine().timers.now() + 5000);
  });
  virtualHost.clickStart();
  std::vector<std::pair<TimerId, Millis>> actual;
  for (const RealTick& t : ticks) {
    actual.emplace_back(t.id, t.logical);
    EXPECT_EQ(t.logical, t.deadline) << timerName(t.id) << " lost its deadline";
    EXPECT_GE(t.wall, t.deadline);
    EXPECT_LE(t.wall, t.deadline + 7);
  }
  virtualHost.runUntil(ticks.back().logical - 5000);
  EXPECT_EQ(actual, expected);
  EXPECT_GE(count(TimerId::Timer8), 6u);
}

// The program stands still for 1.9 s just before the left reel's stop: the stop comes at once
// when it wakes, and the right reel's stop still gets (nearly) its whole second after it.
TEST_F(RealClock, AHiccupBeforeTheLeftStopLeavesTheRightStopItsPause) {
  clock.set(5000);
  rig.window.button(ButtonId::Start)->click();
  wakeUntil(TimerId::Timer8, 1);
  const Millis gameStart = nth(TimerId::Timer8, 1).wall;
  const Millis leftStopDue = gameStart + 2000;
  while (clock.wakeTime() < leftStopDue) clock.wakeLate(0);
  ASSERT_EQ(clock.wakeTime(), leftStopDue);
  clock.wakeLate(1900);
  const RealTick left = nth(TimerId::Timer4, 1);
  EXPECT_EQ(left.wall, leftStopDue + 1900);
  EXPECT_EQ(left.logical, left.wall - Scheduler::kJitterTolerance);
  wakeUntil(TimerId::Timer5, 1);
  const RealTick right = nth(TimerId::Timer5, 1);
  EXPECT_EQ(right.wall - left.wall, 1000 - Scheduler::kJitterTolerance);
  // The spinning reels delivered one late step each in that wake-up, not the 63 they missed;
  // the left one none, as its stop came first.
  const auto stepsAtWake = [&](TimerId reel) {
    return std::count_if(ticks.begin(), ticks.end(),
                         [&](const RealTick& t) { return t.id == reel && t.wall == left.wall; });
  };
  EXPECT_EQ(stepsAtWake(TimerId::Timer1), 0);
  EXPECT_EQ(stepsAtWake(TimerId::Timer2), 1);
  EXPECT_EQ(stepsAtWake(TimerId::Timer3), 1);
}

// The system's clock wakes at the moment asked for, never before it, and not once cancelled.
TEST(SystemClock, WakesAtTheMomentAskedForNeverBefore) {
  SystemClock clock;
  std::vector<std::int64_t> woke;
  QObject::connect(&clock, &HostClock::wake, [&] { woke.push_back(clock.nanoseconds()); });
  const Millis at = clock.now() + 20;
  clock.wakeAt(at);
  EXPECT_TRUE(clock.wakeUpPending());
  ASSERT_TRUE(waitFor([&] { return !woke.empty(); }, 10000));
  EXPECT_GE(woke.front(), at * 1'000'000);
  EXPECT_FALSE(clock.wakeUpPending());

  clock.wakeAt(clock.now() - 5);  // already past: at once
  ASSERT_TRUE(waitFor([&] { return woke.size() == 2; }, 10000));

  clock.wakeAt(clock.now() + 10);
  clock.cancelWakeUp();
  EXPECT_FALSE(clock.wakeUpPending());
  QTest::qWait(100);
  EXPECT_EQ(woke.size(), 2u);
}

// The system's clock: the machine plays by itself after Start.
TEST(Clock, RealClockPlaysByItselfAfterStart) {
  SystemClock clock;
  Rig rig(QString(), &clock);
  EXPECT_FALSE(rig.host.armed()) << "nothing runs before Start";
  rig.window.button(ButtonId::Start)->click();
  EXPECT_TRUE(rig.host.armed());
  // The first game starts 1.5 s after the click; the deadline only guards a hang.
  ASSERT_TRUE(waitFor([&] {
    return boardValue(rig.window, QString::fromUtf8("総回転数")) == QStringLiteral("1");
  }));
  EXPECT_EQ(boardValue(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("-11"));
  EXPECT_EQ(BoardValue(rig.host.game().machine(), slot::kGames), 1);
  EXPECT_TRUE(rig.host.armed()) << "the reels spin on";
}

}  // namespace
}  // namespace quindaro::apptest
