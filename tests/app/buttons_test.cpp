#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <array>

#include "app/machine_canvas.h"
#include "narration/phrases.h"
#include "rig.h"
#include "timers/timer_id.h"

namespace quindaro::apptest {
namespace {

// Receives what the window asks the desktop to open, for every scheme a test may see, so
// nothing reaches a real browser.
class UrlSink final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSchemes[] = {"http", "https", "file", "javascript", "ftp"};
  UrlSink() {
    for (const char* scheme : kSchemes) {
      QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
  }
  ~UrlSink() override {
    for (const char* scheme : kSchemes) {
      QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
  }
  QList<QUrl> opened;

 public slots:
  void open(const QUrl& url) { opened << url; }
};

TEST(HomePage, HpOpensTheConfiguredWebAddressOncePerClick) {
  struct Case {
    const char* address;
    bool opens;
  };
  const Case cases[] = {
      {"https://quindaro.example.org/machine?from=hp#top", true},
      {"http://quindaro.example.org:8080/", true},
      {"", false},
      // Only web addresses ever reach the desktop's open action.
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://quindaro.example.org/", false},
      {"https://", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    UrlSink sink;
    Rig rig(QString::fromUtf8(c.address));
    rig.window.button(ButtonId::Command1)->click();
    rig.window.button(ButtonId::Command1)->click();
    if (c.opens) {
      const QUrl want(QString::fromUtf8(c.address));
      EXPECT_EQ(sink.opened, (QList<QUrl>{want, want}));
      EXPECT_TRUE(rig.window.canvas()->narration().isEmpty());
    } else {
      EXPECT_TRUE(sink.opened.isEmpty());
      // Nothing to see, so a screen reader is told why.
      EXPECT_EQ(rig.window.canvas()->narration().toStdString(),
                phrase(Language::Japanese, Words::NoHomePage));
    }
  }
}

TEST(HomePage, HpDuringPlayLeavesEveryTimerAsItWas) {
  UrlSink sink;
  Rig rig(QStringLiteral("https://quindaro.example.org/"));
  rig.window.button(ButtonId::Start)->click();
  rig.host.runFor(3200);  // left reel stopped, right reel stopping soon
  const auto snapshot = [&] {
    const Scheduler& timers = rig.host.game().machine().timers;
    std::array<std::pair<bool, int>, kTimerCount> state{};
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      const auto id = static_cast<TimerId>(i);
      state[i] = {timers.enabled(id), timers.interval(id)};
    }
    return std::make_pair(state, timers.nextDeadline());
  };
  const auto before = snapshot();
  rig.window.button(ButtonId::Command1)->click();
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(sink.opened.size(), 1);
}

TEST(Buttons, EndEndsTheProgramWithStatusZeroInTheMiddleOfPlay) {
  SystemClock clock;
  Rig rig(QString(), &clock);
  rig.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
  rig.window.button(ButtonId::Start)->click();
  ASSERT_TRUE(rig.host.armed());

  QTimer watchdog;  // only guards a hang
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(30000);
  QTimer::singleShot(0, rig.window.button(ButtonId::End), &QPushButton::click);
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(rig.window.isVisible());
  EXPECT_TRUE(rig.host.halted());
  EXPECT_FALSE(rig.host.armed()) << "every timer stops with the window";
}

TEST(Buttons, StartHoldsTheFocusAndTabGoesStartEndHp) {
  Rig rig;
  rig.window.show();
  rig.window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
  QPushButton* start = rig.window.button(ButtonId::Start);
  QPushButton* end = rig.window.button(ButtonId::End);
  QPushButton* hp = rig.window.button(ButtonId::Command1);
  EXPECT_EQ(QApplication::focusWidget(), start);
  // The focused button shows it: its frame is dark, the others' are not.
  const QImage image = grab(rig.window);
  const auto frame = [&](QPushButton* b) {
    return pixelAt(image, QPointF(b->geometry().left() + 0.5, b->geometry().center().y()));
  };
  EXPECT_TRUE(near(frame(start), 0x000000, 16)) << frame(start).name().toStdString();
  EXPECT_FALSE(near(frame(end), 0x000000, 16)) << frame(end).name().toStdString();
  for (QPushButton* next : {end, hp, start}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
  // Space on the focused Start is a click: the machine starts and Start is done for good.
  QTest::keyClick(start, Qt::Key_Space);
  EXPECT_FALSE(start->isEnabled());
  EXPECT_TRUE(rig.host.game().machine().timers.enabled(TimerId::Timer8));
  // The focus does not move on to End, where the next space bar would end the program.
  EXPECT_NE(QApplication::focusWidget(), end);
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &rig.window,
                  Qt::Key_Space);
  EXPECT_TRUE(rig.window.isVisible());
}

// Return and Enter press a focused button as the space bar does: Start starts, and on HP
// (without an address here) the screen reader is told there is nothing to open.
TEST(Buttons, ReturnAndEnterPressTheFocusedButton) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    Rig rig;
    rig.window.show();
    rig.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
    QPushButton* hp = rig.window.button(ButtonId::Command1);
    hp->setFocus();
    QTest::keyClick(hp, key);
    EXPECT_EQ(rig.window.canvas()->narration().toStdString(),
              phrase(Language::Japanese, Words::NoHomePage));
    QPushButton* start = rig.window.button(ButtonId::Start);
    start->setFocus();
    QTest::keyClick(start, key);
    EXPECT_FALSE(start->isEnabled()) << "Return did not press Start";
    EXPECT_TRUE(rig.host.game().machine().timers.enabled(TimerId::Timer8));
    // With a modifier it is not a press.
    Rig other;
    other.window.show();
    QPushButton* otherStart = other.window.button(ButtonId::Start);
    otherStart->setFocus();
    QTest::keyClick(otherStart, key, Qt::ShiftModifier);
    EXPECT_TRUE(otherStart->isEnabled());
  }
}

}  // namespace
}  // namespace quindaro::apptest

#include "buttons_test.moc"
