// The notices, the title chase and the premium lamp as the window paints them: each effect is
// started on the machine's own timers, played on the virtual clock, and the render is read back
// at the places the layout gives (twips / 15 = logical pixels).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QPushButton>
#include <cmath>
#include <numbers>
#include <vector>

#include "effects/title_lamp.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

constexpr QRgb kEcoColour = 0xFFFF80;
constexpr QRgb kYellow = 0xFFFF00;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kPaleCyan = 0x80FFFF;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kLampGrey = 0xE0E0E0;
constexpr QRgb kMagenta = 0xFF00FF;
constexpr QRgb kGreen = 0x00FF00;
// Wide enough for antialiased edges of one colour, far from every other colour used here.
constexpr int kTolerance = 24;

const QRectF kClient(0, 0, 705, 694);

// Eco words: 1965 x 1200 twips each, apart from one another.
const QRectF kEco[] = {twips(1590, 3960, 1965, 1200), twips(3870, 2460, 1965, 1200),
                       twips(6510, 4440, 1965, 1200), twips(5490, 6720, 1965, 1200),
                       twips(2970, 5640, 1965, 1200)};

// Title letters Tai(0) .. Tai(6).
const QRectF kTai[] = {twips(3540, 1500, 915, 720), twips(6120, 1500, 915, 720),
                       twips(2880, 2400, 915, 780), twips(3870, 2400, 915, 780),
                       twips(4860, 2355, 915, 780), twips(5850, 2340, 915, 780),
                       twips(6840, 2385, 915, 780)};
const QRectF kLampLetter = twips(4725, 1080, 1125, 1095);  // Tai(7), "Q"

// The lamp's circles share a centre: the inner one 1275 twips across, the outer 1515.
const QPointF kLampCentre = twips(4620, 1020, 1335, 1275).center();
constexpr double kInnerRadius = 1275.0 / 2 / 15;
constexpr double kOuterRadius = 1515.0 / 2 / 15;

// Group words at their start: Left, Top, Width (all 735 twips high).
struct Word {
  int left;
  int top;
  int width;
};
constexpr Word kGun[] = {{11280, 4920, 1575}, {10500, 3840, 1575}, {12480, 3180, 1575},
                         {11700, 2280, 3855}, {13080, 4380, 3855}, {13260, 5460, 1575}};
constexpr int kScrollStep = 170;
// The curtain's right edge; Gun(4) reaches past it to 16935.
constexpr int kCurtainRight = 10680 + 5055;

// One machine window over scripted draws, on the virtual clock.
struct ScriptedRig {
  testing::ScriptedDraws draws;
  MachineHost host{draws};
  MachineWindow window{host, QString()};

  Machine& machine() { return host.game().machine(); }
};

// Set QUINDARO_RENDER_DIR to keep the renders these tests read, to look at them.
void keep(const QImage& image, const char* name) {
  const QByteArray dir = qgetenv("QUINDARO_RENDER_DIR");
  if (!dir.isEmpty())
    image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/fx-%1.png").arg(name));
}

// The Eco words whose rectangles show the Eco colour somewhere.
std::vector<int> ecoWordsShown(const QImage& image) {
  std::vector<int> shown;
  for (int k = 0; k < 5; ++k) {
    if (anyPixelNear(image, kEco[k], kEcoColour, kTolerance)) shown.push_back(k);
  }
  return shown;
}

// How many device pixels inside the logical rectangle are near `from` in one image and near
// `to` in the other: what a control painted in `to` covers of one painted in `from`.
int pixelsCovered(const QImage& before, const QImage& after, const QRectF& logical, QRgb from,
                  QRgb to) {
  const qreal dpr = before.devicePixelRatio();
  const QRect r = QRectF(logical.topLeft() * dpr, logical.size() * dpr)
                      .toAlignedRect()
                      .intersected(before.rect());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (near(before.pixelColor(x, y), from, 8) && near(after.pixelColor(x, y), to, 8)) ++n;
    }
  }
  return n;
}

// The bounding box, in logical pixels, of the pixels inside the logical rectangle that are
// near the colour; empty when there are none.
QRectF inkOf(const QImage& image, const QRectF& logical, QRgb colour) {
  const qreal dpr = image.devicePixelRatio();
  const QRect r = QRectF(logical.topLeft() * dpr, logical.size() * dpr)
                      .toAlignedRect()
                      .intersected(image.rect());
  QRect ink;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (near(image.pixelColor(x, y), colour, kTolerance)) ink |= QRect(x, y, 1, 1);
    }
  }
  return QRectF(QPointF(ink.topLeft()) / dpr, QSizeF(ink.size()) / dpr);
}

// A point on the lamp's outer ring, halfway between the two radii; degrees clockwise from
// the top.
QPointF onRing(double degrees) {
  const double r = (kInnerRadius + kOuterRadius) / 2;
  const double a = degrees * std::numbers::pi / 180;
  return kLampCentre + QPointF(r * std::sin(a), -r * std::cos(a));
}
// The ring at the top, left and right: clear of the letter's tail and the title's lower row.
constexpr double kRingSamples[] = {0, 270, 90};

// The largest square inside the inner circle: wholly Red once the lamp is lit, unless
// something is painted above it.
QRectF insideInnerCircle() {
  const double half = kInnerRadius / std::numbers::sqrt2 - 1;
  return {kLampCentre - QPointF(half, half), kLampCentre + QPointF(half, half)};
}

TEST(Effects, EcoWordShowsAtTheDrawnPlaceOnlyAndAllAreGoneAfterTwoSeconds) {
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(::testing::Message() << "first flash at Eco(" << k << ")");
    const int last = (k + 2) % 5;
    ScriptedRig rig;
    // Fifteen flashes, at 130 ms to 1950 ms: the first at k, the others at another place.
    rig.draws.expect(5, k);
    for (int i = 1; i < 15; ++i) rig.draws.expect(5, last);
    EXPECT_TRUE(ecoWordsShown(grab(rig.window)).empty()) << "hidden when the window opens";

    rig.machine().enable(TimerId::EcoT1);
    rig.machine().enable(TimerId::EcoT2);
    rig.host.runFor(130);
    const QImage first = grab(rig.window);
    EXPECT_EQ(ecoWordsShown(first), std::vector<int>{k});

    rig.host.runUntil(1999);
    EXPECT_EQ(ecoWordsShown(grab(rig.window)), std::vector<int>{last}) << "the last flash";

    rig.host.runUntil(2000);
    const QImage after = grab(rig.window);
    EXPECT_TRUE(ecoWordsShown(after).empty()) << "all hidden when the notice ends";
    EXPECT_TRUE(rig.draws.exhausted());
    rig.host.runFor(1000);
    EXPECT_TRUE(ecoWordsShown(grab(rig.window)).empty()) << "and they stay hidden";
    if (k == 0) {
      keep(first, "eco0");
      keep(after, "eco-after");
    }
  }
}

TEST(Effects, EcoWordIsPaintedAboveTheReelsAndTheTitle) {
  struct Case {
    const char* what;
    int word;
    QRectF below;  // a control the word overlaps
    QRgb belowColour;
  };
  const Case cases[] = {
      {"Eco(0) over the left reel's 環", 0, twips(2640, 3840, 1335, 1395), kMagenta},
      {"Eco(2) over the right reel's が", 2, twips(6660, 3840, 1335, 1395), kGreen},
      {"Eco(1) over the title's lower row", 1, twips(3870, 2340, 2895, 840), kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRig rig;
    rig.draws.expect(5, c.word);
    const QImage before = grab(rig.window);
    rig.machine().enable(TimerId::EcoT1);
    rig.host.runFor(130);
    const QImage shown = grab(rig.window);
    const QRectF overlap = kEco[c.word] & c.below;
    ASSERT_FALSE(overlap.isEmpty());
    // Where the word's strokes cross the glyphs below, the word's colour wins.
    const qreal dpr = shown.devicePixelRatio();
    EXPECT_GE(pixelsCovered(before, shown, overlap, c.belowColour, kEcoColour), 20 * dpr * dpr);
    if (c.word == 0) keep(shown, "eco-over-reel");
  }
}

TEST(Effects, GroupWordsScrollInTogetherAndReturnBehindTheCurtain) {
  ScriptedRig rig;
  rig.window.resize(1160, 694);  // past Gun(4)'s right end at its start, 16935 twips
  Machine& m = rig.machine();
  const auto movedRect = [](const Word& w, int ticks) {
    return twips(w.left - ticks * kScrollStep, w.top, w.width, 735);
  };
  // The part of Gun(4) at its start that the curtain leaves uncovered.
  const Word& leader = kGun[4];
  const QRectF leaderTail =
      twips(kCurtainRight, leader.top, leader.left + leader.width - kCurtainRight, 735);

  const QImage atStart = grab(rig.window);
  for (const Word& w : kGun)
    EXPECT_FALSE(anyPixelNear(atStart, movedRect(w, 40) & kClient, kYellow, kTolerance));
  EXPECT_FALSE(anyPixelNear(atStart, leaderTail, kYellow, kTolerance)) << "hidden at first";

  m.enable(TimerId::Gungo);
  rig.host.runFor(400);  // 40 ticks
  const QImage midScroll = grab(rig.window);
  keep(midScroll, "group-mid");
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(::testing::Message() << "Gun(" << i << ")");
    const QRectF moved = movedRect(kGun[i], 40) & kClient;
    ASSERT_FALSE(moved.isEmpty()) << "inside the client area after 40 steps";
    EXPECT_TRUE(anyPixelNear(midScroll, moved, kYellow, kTolerance));
  }
  EXPECT_FALSE(anyPixelNear(midScroll, leaderTail, kYellow, kTolerance)) << "moved off its start";
  // Gun(3) has its rows to itself: its yellow lies within its rectangle at exactly 40 steps
  // from its start, and one tick later it has moved on by exactly one step.
  const Word& longest = kGun[3];
  const QRectF rows = twips(0, longest.top, 10575, 735);
  const QRectF ink40 = inkOf(midScroll, rows, kYellow);
  const QRectF at40 = movedRect(longest, 40);
  EXPECT_TRUE(at40.adjusted(-2, -2, 2, 2).contains(ink40))
      << "yellow from x " << ink40.left() << " to " << ink40.right()
      << ", the word's rectangle from " << at40.left() << " to " << at40.right();
  EXPECT_GT(ink40.width(), at40.width() / 2);
  rig.host.runFor(10);
  const QRectF ink41 = inkOf(grab(rig.window), rows, kYellow);
  EXPECT_NEAR(ink40.left() - ink41.left(), kScrollStep / 15.0, 1.0);
  EXPECT_NEAR(ink40.right() - ink41.right(), kScrollStep / 15.0, 1.0);

  // The hundredth tick, at 1000 ms, puts all six back where they started, still visible.
  rig.host.runUntil(1000);
  EXPECT_FALSE(m.timers.enabled(TimerId::Gungo));
  const QImage parked = grab(rig.window);
  keep(parked, "group-parked");
  for (const Word& w : kGun)
    EXPECT_FALSE(anyPixelNear(parked, movedRect(w, 40) & kClient, kYellow, kTolerance));
  EXPECT_TRUE(anyPixelNear(parked, leaderTail, kYellow, kTolerance)) << "Gun(4) past the curtain";
  EXPECT_FALSE(anyPixelNear(parked, twips(longest.left, longest.top, longest.width, 735), kYellow,
                            kTolerance))
      << "Gun(3) wholly behind the curtain";
}

TEST(Effects, ChaseLightsOneTitleLetterAfterAnother) {
  ScriptedRig rig;
  rig.machine().enable(TimerId::Ttai);
  // Eight ticks: Tai(0) to Tai(6), then round to Tai(0) again.
  for (int tick = 0; tick < 8; ++tick) {
    rig.host.runFor(700);
    const QImage image = grab(rig.window);
    if (tick == 0) keep(image, "chase");
    const int lit = tick % 7;
    for (int i = 0; i < 7; ++i) {
      SCOPED_TRACE(::testing::Message() << "tick " << tick << ", Tai(" << i << ")");
      EXPECT_EQ(anyPixelNear(image, kTai[i], kPaleCyan, kTolerance), i == lit);
      EXPECT_EQ(anyPixelNear(image, kTai[i], kBlue, kTolerance), i != lit);
    }
  }
}

TEST(Effects, LampLightsRedThenBlinksItsRingAndLetterAboveTheCircles) {
  ScriptedRig rig;
  Machine& m = rig.machine();
  const auto ringIs = [](const QImage& image, QRgb colour) {
    for (const double a : kRingSamples) {
      if (!near(pixelAt(image, onRing(a)), colour, kTolerance)) return false;
    }
    return true;
  };
  const QImage dark = grab(rig.window);
  EXPECT_TRUE(near(pixelAt(dark, kLampCentre), kBlack, kTolerance));
  EXPECT_TRUE(ringIs(dark, kBlack));

  m.timers.setInterval(TimerId::Pre1, 100);
  m.enable(TimerId::Pre1);
  rig.host.runFor(100);
  const QImage lit = grab(rig.window);
  keep(lit, "lamp-lit");
  EXPECT_TRUE(near(pixelAt(lit, kLampCentre), kRed, kTolerance))
      << pixelAt(lit, kLampCentre).name().toStdString();
  EXPECT_TRUE(ringIs(lit, kBlack)) << "the inner circle stays inside the ring";
  // The grey letter shows on the red circle.
  EXPECT_TRUE(anyPixelNear(lit, insideInnerCircle(), kLampGrey, kTolerance));
  EXPECT_FALSE(anyPixelNear(lit, kLampLetter, kYellow, kTolerance));

  // The first blink, 120 ms later: ring White, letter Yellow, still above the red circle.
  rig.host.runFor(120);
  const QImage blink = grab(rig.window);
  keep(blink, "lamp-blink");
  EXPECT_TRUE(ringIs(blink, kWhite));
  EXPECT_TRUE(near(pixelAt(blink, kLampCentre), kRed, kTolerance));
  EXPECT_TRUE(anyPixelNear(blink, insideInnerCircle(), kYellow, kTolerance));
  EXPECT_FALSE(anyPixelNear(blink, insideInnerCircle(), kLampGrey, kTolerance));

  // And back.
  rig.host.runFor(120);
  const QImage back = grab(rig.window);
  EXPECT_TRUE(ringIs(back, kBlack));
  EXPECT_TRUE(anyPixelNear(back, insideInnerCircle(), kLampGrey, kTolerance));
  EXPECT_FALSE(anyPixelNear(back, kLampLetter, kYellow, kTolerance));

  // The celebration's end puts the lamp out, here in its white phase.
  rig.host.runFor(120);
  LampOff(m);
  rig.window.applyChanges();
  const QImage out = grab(rig.window);
  EXPECT_TRUE(near(pixelAt(out, kLampCentre), kBlack, kTolerance));
  EXPECT_TRUE(ringIs(out, kBlack));
  EXPECT_FALSE(anyPixelNear(out, kLampLetter, kYellow, kTolerance));
  rig.host.runFor(1000);
  EXPECT_TRUE(ringIs(grab(rig.window), kBlack)) << "no blink after the lamp is out";
}

// The lottery itself starting the Eco notice and the lamp, from the Start button on.
TEST(Effects, SuperReachShowsItsEcoWordAndLightsTheLampTogether) {
  ScriptedRig rig;
  rig.draws
      .expect(14, 6)  // 3500 ms, the left reel stops on ７
      .expect(11, 1)  // 4500 ms, the right reel takes the left symbol: a reach
      .expect(9, 0)   // 4501 ms, a hit
      .expect(15, 1)  // 4502 ms, the lamp in 100 ms
      .expect(20, 3)  // a super reach, with the Eco notice
      .expect(5, 4);  // 4632 ms, the first flash at Eco(4)
  rig.window.button(ButtonId::Start)->click();
  rig.host.runUntil(4650);
  EXPECT_TRUE(rig.draws.exhausted());
  const QImage image = grab(rig.window);
  keep(image, "super-reach");
  EXPECT_EQ(ecoWordsShown(image), std::vector<int>{4});
  EXPECT_TRUE(near(pixelAt(image, kLampCentre), kRed, kTolerance)) << "lit at 4602 ms";
  EXPECT_TRUE(near(pixelAt(image, onRing(0)), kBlack, kTolerance)) << "first blink at 4722 ms";
  // The chase had lit Tai(3) when the reach stopped it; the blink's first tick, at 4600 ms,
  // lights all seven.
  for (const QRectF& letter : kTai) {
    EXPECT_TRUE(anyPixelNear(image, letter, kPaleCyan, kTolerance));
    EXPECT_FALSE(anyPixelNear(image, letter, kBlue, kTolerance));
  }
}

}  // namespace
}  // namespace quindaro::apptest
