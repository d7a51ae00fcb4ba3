#include <gtest/gtest.h>

#include <QEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTest>

#include "app/machine_canvas.h"
#include "board/board.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

const QRectF kReels[] = {twips(2640, 3840, 1335, 1395), twips(4650, 3840, 1335, 1395),
                         twips(6660, 3840, 1335, 1395)};

QStringList reelNames(MachineWindow& window) {
  const QStringList all = names(readableLabels(window));
  const qsizetype i = all.indexOf(QString::fromUtf8("出エコポイント約350"));
  return i >= 0 ? all.mid(i + 1, 3) : QStringList{};
}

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
  EXPECT_EQ(valueAfter(rig.window, QString::fromUtf8("総回転数")), QStringLiteral("1"));
  EXPECT_EQ(valueAfter(rig.window, QString::fromUtf8("現在はまり数")), QStringLiteral("1"));
  EXPECT_EQ(valueAfter(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("-11"));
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

TEST(Clock, RealClockPlaysByItselfAfterStart) {
  Rig rig(QString(), MachineHost::Clock::Real);
  EXPECT_FALSE(rig.host.armed()) << "nothing runs before Start";
  rig.window.button(ButtonId::Start)->click();
  EXPECT_TRUE(rig.host.armed());
  // The first game starts 1.5 s after the click; the deadline only guards a hang.
  ASSERT_TRUE(waitFor([&] {
    return valueAfter(rig.window, QString::fromUtf8("総回転数")) == QStringLiteral("1");
  }));
  EXPECT_EQ(valueAfter(rig.window, QString::fromUtf8("エコポイント")), QStringLiteral("-11"));
  EXPECT_EQ(BoardValue(rig.host.game().machine(), slot::kGames), 1);
  EXPECT_TRUE(rig.host.armed()) << "the reels spin on";
}

}  // namespace
}  // namespace quindaro::apptest
