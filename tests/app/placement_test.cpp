// Where the window opens: never with its top-left corner, and so its title bar and close
// box, outside the screen's available area. The suite runs on the offscreen platform's
// default screen (800 x 800: the window fits), at scale 2 (400 x 400 logical: it fits
// neither way), and on screens of its own with window frames (tests/app/screens/).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "rig.h"

namespace quindaro::apptest {
namespace {

TEST(Placement, CentresAlongEachAxisWhereTheWindowFitsAndStartsAtTheAreasCornerWhereNot) {
  struct Case {
    const char* what;
    QSize window;
    QRect available;
    QPoint expected;
  };
  const Case cases[] = {
      {"fits both ways", {705, 694}, {0, 0, 1280, 1024}, {287, 165}},
      {"fits exactly", {705, 694}, {0, 0, 705, 694}, {0, 0}},
      {"odd room rounds towards the start", {705, 694}, {0, 0, 706, 697}, {0, 1}},
      // The window at QT_SCALE_FACTOR=2 on a 1280 x 1024 screen.
      {"fits neither way", {705, 694}, {0, 0, 640, 512}, {0, 0}},
      {"fits across only", {705, 694}, {0, 0, 800, 600}, {47, 0}},
      {"fits down only", {705, 694}, {0, 0, 700, 800}, {0, 53}},
      // A panel above and a second screen to the left: the area does not start at (0, 0).
      {"an area that does not start at the origin, fitting",
       {705, 694},
       {-1280, 32, 1280, 992},
       {-1280 + 287, 32 + 149}},
      {"an area that does not start at the origin, too small",
       {705, 694},
       {1920, 27, 600, 500},
       {1920, 27}},
      {"one pixel too wide", {705, 694}, {10, 10, 704, 1000}, {10, 163}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(openingPlace(c.window, c.available), c.expected);
  }
}

// The window as opened on this run's screen, frame and all.
TEST(Placement, TheShownWindowsTopLeftIsOnTheScreensAvailableArea) {
  Rig rig;
  MachineWindow& window = rig.window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  SCOPED_TRACE(QStringLiteral("available %1,%2 %3x%4; frame %5,%6 %7x%8")
                   .arg(available.x())
                   .arg(available.y())
                   .arg(available.width())
                   .arg(available.height())
                   .arg(frame.x())
                   .arg(frame.y())
                   .arg(frame.width())
                   .arg(frame.height())
                   .toStdString());
  EXPECT_TRUE(available.contains(frame.topLeft()));
  // The title bar above the client area, and the left border, are on the screen as well.
  EXPECT_TRUE(available.contains(client.topLeft()));
  // Where the window fits, it stands in the middle: the room on either side differs by no
  // more than the frame's own borders, and a pixel of rounding.
  const int spareAcross = frame.width() - client.width() + 1;
  const int spareDown = frame.height() - client.height() + 1;
  if (client.width() <= available.width()) {
    EXPECT_LE(std::abs((frame.left() - available.left()) - (available.right() - frame.right())),
              spareAcross);
  } else {
    EXPECT_EQ(frame.left(), available.left());
  }
  if (client.height() <= available.height()) {
    EXPECT_LE(std::abs((frame.top() - available.top()) - (available.bottom() - frame.bottom())),
              spareDown);
  } else {
    EXPECT_EQ(frame.top(), available.top());
  }
}

}  // namespace
}  // namespace quindaro::apptest
