#include <gtest/gtest.h>

#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "app/font_book.h"
#include "app/machine_canvas.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

TEST(Render, PictureIsDrawnUnscaledFromTheTopLeft) {
  Rig rig;
  const QImage image = grab(rig.window);
  EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(705, 694));

  const QImage earth(QStringLiteral(":/assets/earth.png"));
  ASSERT_EQ(earth.size(), QSize(711, 728));
  // Points clear of every label: the window shows the picture's own pixel there.
  for (const QPoint p : {QPoint(200, 450), QPoint(100, 300), QPoint(600, 380), QPoint(350, 560),
                         QPoint(700, 5), QPoint(3, 690)}) {
    SCOPED_TRACE(::testing::Message() << "at " << p.x() << "," << p.y());
    EXPECT_TRUE(near(pixelAt(image, p), earth.pixel(p), 2));
  }
  const QColor globe = pixelAt(image, {200, 450});
  EXPECT_GT(std::max({globe.red(), globe.green(), globe.blue()}), 24) << "inside the globe";
  EXPECT_TRUE(near(pixelAt(image, {700, 5}), 0x000000, 8)) << "the black ground";
}

// What reaches the screen is painted piece by piece, each change repainting only the area its
// control covered before and covers now; it must always equal the whole window painted afresh.
// The controls' footprints are only measured once the first frame is up (that frame paints
// every control), so play changes the form before the first frame and after it. The offscreen
// platform gives back what reached its screen only for a window that fits on it: at the
// larger scale factors the test has nothing to compare.
TEST(Render, WhatReachesTheScreenIsTheWindowPaintedWhole) {
  enum class Change { BeforeTheFirstFrame, Later };
  for (const Change when : {Change::BeforeTheFirstFrame, Change::Later}) {
    SCOPED_TRACE(static_cast<int>(when));
    Rig rig;
    if (when == Change::BeforeTheFirstFrame) {
      rig.host.clickStart();
      rig.host.runFor(2100);  // the game has started and the reels spin
    }
    rig.window.show();
    ASSERT_TRUE(waitFor([&] { return rig.window.windowHandle()->isExposed(); }));
    // The screen as it stands, beside the window painted whole.
    const auto compare = [&](const char* moment) {
      QCoreApplication::processEvents();
      const QImage whole = grab(rig.window);
      const QImage screen =
          QGuiApplication::primaryScreen()->grabWindow(rig.window.winId()).toImage();
      if (screen.size() != whole.size()) return false;
      EXPECT_EQ(screen, whole.convertToFormat(screen.format())) << moment;
      return true;
    };
    if (!compare("the first frame")) GTEST_SKIP() << "the window does not fit on the screen";
    if (when == Change::Later) rig.host.clickStart();
    for (const Millis step : {400, 1000, 1500, 4000}) {
      rig.host.runFor(step);
      compare("later");
    }
  }
}

// A control's footprint, what a change of it repaints, holds every pixel it paints and little
// more: a transparent label's text without its rectangle, an opaque label's rectangle. Each
// label is shown alone against the window without it, where it is at the start and, for those
// hidden then, where it appears in play.
TEST(Render, FootprintsHoldWhatEachLabelPaintsAndLittleMore) {
  Rig rig;
  Form& form = rig.host.form();
  const QRect canvas = rig.window.canvas()->rect();
  // Two logical pixels beyond what is painted: a device pixel for where the text's origin
  // rounds to, and the rest to whole logical pixels.
  constexpr int kSlack = 2;
  const QImage start = grab(rig.window);
  int judged = 0;
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    if (form.label(id).caption.empty()) continue;
    SCOPED_TRACE(::testing::Message() << "label " << static_cast<int>(id) << " "
                                      << rig.window.canvas()->caption(id).toStdString());
    // The window as it starts, and the window with this label shown or hidden as it is not.
    const bool shown = form.label(id).visible;
    const auto toggle = [&] {
      form.setVisible(id, !form.label(id).visible);
      rig.window.applyChanges();
    };
    if (!shown) toggle();
    const QRect footprint = rig.window.canvas()->footprint(id).intersected(canvas);
    if (shown) toggle();
    const QImage other = grab(rig.window);
    toggle();
    const QImage& with = shown ? start : other;
    const QImage& without = shown ? other : start;
    // What the label painted, in whole logical pixels.
    const qreal dpr = with.devicePixelRatio();
    QRect changed;
    for (int y = 0; y < with.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
      const auto end = a + with.width();
      const auto first = std::mismatch(a, end, b).first;
      if (first == end) continue;
      int last = with.width() - 1;
      while (a[last] == b[last]) --last;
      changed |= QRect(static_cast<int>(first - a), y, last - static_cast<int>(first - a) + 1, 1);
    }
    if (changed.isEmpty()) continue;  // under another label
    const QRect painted =
        QRectF(QPointF(changed.topLeft()) / dpr, QSizeF(changed.size()) / dpr).toAlignedRect();
    EXPECT_TRUE(footprint.contains(painted))
        << "painted " << painted.x() << "," << painted.y() << " " << painted.width() << "x"
        << painted.height() << " outside the footprint " << footprint.x() << "," << footprint.y()
        << " " << footprint.width() << "x" << footprint.height();
    ++judged;
    // An opaque label paints its rectangle, whether or not that shows against what is below.
    if (form.label(id).opaque) continue;
    EXPECT_TRUE(painted.adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(footprint))
        << "footprint " << footprint.x() << "," << footprint.y() << " " << footprint.width() << "x"
        << footprint.height() << " around painted " << painted.x() << "," << painted.y() << " "
        << painted.width() << "x" << painted.height();
  }
  EXPECT_GT(judged, 50);
}

// Painting is the main thread's alone. Qt splits a blend of many lines under a clip of several
// rectangles, and a resampling of many lines, among a pool of threads that then wake for every
// frame of play; the window paints one rectangle at a time, copies its picture pixel for
// pixel and resamples it once, in bands, for a ratio it has no picture of its own for.
TEST(Render, PaintingStartsNoThread) {
  const auto threads = [] {
    std::set<long> ids;
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& name : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      ids.insert(name.toLong());
    }
    return ids;
  };
  Rig rig(QString(), nullptr, 6211);
  rig.window.show();
  ASSERT_TRUE(waitFor([&] { return rig.window.windowHandle()->isExposed(); }));
  QCoreApplication::processEvents();
  const std::set<long> before = threads();
  ASSERT_FALSE(before.empty());
  std::set<long> seen;
  rig.host.clickStart();
  // The reels spin and stop, the title lights: what reaches the screen, and the window
  // rendered at a ratio between the pictures' every second.
  for (int step = 0; step < 60; ++step) {
    rig.host.runFor(50);
    QCoreApplication::processEvents();
    if (step % 20 == 0) {
      QImage image(rig.window.size() * 1.25, QImage::Format_RGB32);
      image.setDevicePixelRatio(1.25);
      rig.window.render(&image);
    }
    seen.merge(threads());
  }
  std::vector<long> started;
  std::set_difference(seen.begin(), seen.end(), before.begin(), before.end(),
                      std::back_inserter(started));
  EXPECT_TRUE(started.empty()) << started.size() << " threads started while the window played";
}

TEST(Render, ButtonsShowTheirBackColours) {
  struct Case {
    ButtonId id;
    QRectF rect;
    QRgb colour;
  };
  const Case cases[] = {
      {ButtonId::Start, twips(9780, 2010, 675, 375), 0x00FFFF},
      {ButtonId::End, twips(9780, 2460, 675, 375), 0x00FF00},
      {ButtonId::Command1, twips(9780, 2910, 675, 375), 0xFF00FF},
  };
  Rig rig;
  const QImage image = grab(rig.window);
  for (const Case& c : cases) {
    SCOPED_TRACE(rig.window.button(c.id)->text().toStdString());
    EXPECT_EQ(QRectF(rig.window.button(c.id)->geometry()), c.rect);
    // Beside the caption, inside the bevel.
    const QPointF beside(c.rect.left() + 5, c.rect.center().y());
    EXPECT_TRUE(near(pixelAt(image, beside), c.colour, 40))
        << pixelAt(image, beside).name().toStdString();
  }
}

TEST(Render, CaptionsAppearInTheirColoursWhereTheLayoutPutsThem) {
  struct Case {
    const char* what;
    QRectF rect;
    QRgb colour;
  };
  const Case cases[] = {
      {"Siyou(3)", twips(240, 960, 2505, 285), 0x00FFFF},
      {"Siyou(4)", twips(3960, 240, 2655, 315), 0x8080FF},
      {"Siyou(0)", twips(7320, 480, 2895, 225), 0x00C0C0},
      {"Han(1)", twips(90, 9150, 735, 345), 0x00C0C0},
      {"Han(2)", twips(960, 9180, 2115, 285), 0xFF00FF},
      {"Han(3)", twips(960, 9600, 2115, 285), 0x00FF00},
      {"Han(4)", twips(990, 9960, 1665, 285), 0x00FF00},
      {"Tai(0)", twips(3540, 1500, 915, 720), 0x0000FF},
      {"Tai(6)", twips(6840, 2385, 915, 780), 0x0000FF},
      {"Tai(7)", twips(4725, 1080, 1125, 1095), 0xE0E0E0},
      {"Waku(0)", twips(2640, 3840, 1335, 1395), 0xFF00FF},
      {"Waku(2)", twips(6660, 3840, 1335, 1395), 0x00FF00},
      {"Date1(22)", twips(7350, 7744, 2205, 285), 0xFFFF00},
      {"Date1(21)", twips(9600, 6480, 885, 285), 0x00FF00},
  };
  Rig rig;
  const QImage image = grab(rig.window);
  for (const Case& c : cases) {
    EXPECT_TRUE(anyPixelNear(image, c.rect, c.colour, 24)) << c.what;
  }
  // The lamp's outer circle is black at the start, around the grey letter.
  EXPECT_TRUE(
      near(pixelAt(image, twips(4500, 900, 1575, 1515).center() + QPointF(0, 45)), 0x000000, 4));
}

TEST(Render, WideningShowsTheCurtainAndTheWindowsBackColour) {
  Rig rig;
  rig.window.resize(1100, 694);
  const QImage image = grab(rig.window);
  const QColor face = rig.window.canvas()->palette().color(QPalette::Button);
  EXPECT_TRUE(near(pixelAt(image, {900, 300}), face.rgb(), 2)) << "the curtain";
  EXPECT_TRUE(near(pixelAt(image, {900, 600}), 0x202020, 2)) << "past the picture";
  EXPECT_TRUE(near(pixelAt(image, {708, 600}), 0x000000, 8)) << "the picture's last columns";
}

TEST(Render, EachFaceMapsToAnInstalledJapaneseFace) {
  struct Case {
    Font font;
    const char* family;
    int weight;
  };
  const Case cases[] = {
      {{Face::ProportionalGothic, 1125, false, false}, "IPAPGothic", QFont::Normal},
      // IPAPGothic has no bold: bold captions take Noto's real bold.
      {{Face::ProportionalGothic, 1425, true, false}, "Noto Sans CJK JP", QFont::Bold},
      {{Face::PopStyle, 6975, false, false}, "RocknRoll One", QFont::Normal},
      {{Face::HeavyGothic, 3600, true, true}, "M PLUS 1", QFont::Black},
  };
  for (const Case& c : cases) {
    const QFont font = toQFont(c.font);
    const QFontInfo info(font);
    SCOPED_TRACE(c.family);
    EXPECT_EQ(info.family().toStdString(), c.family);
    // Points to pixels at 96 dots per inch.
    EXPECT_EQ(font.pixelSize() * 75, c.font.centiPoints);
    EXPECT_EQ(font.weight(), c.weight);
    EXPECT_EQ(font.italic(), c.font.italic);
  }
}

}  // namespace
}  // namespace quindaro::apptest
