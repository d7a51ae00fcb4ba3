#include <gtest/gtest.h>

#include <QIcon>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/machine_canvas.h"
#include "app/paint.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

// The picture made for each device pixel ratio.
struct Made {
  qreal ratio;
  const char* path;
};
constexpr Made kPictures[] = {
    {1.0, ":/assets/earth.png"},
    {1.5, ":/assets/earth@1.5x.png"},
    {2.0, ":/assets/earth@2x.png"},
};

const QRectF kPicture(0, 0, layout::kPictureWidthPixels, layout::kPictureHeightPixels);
// Widened and heightened past the picture, so that all four of its edges show.
constexpr QSize kWide(740, 760);

QImage loadPicture(const char* path) {
  return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
}

struct Tally {
  int inside = 0;
  int outside = 0;
  int wrong = 0;
};

// Judges every device pixel of a window painted at the image's device pixel ratio: inside the
// picture's logical rectangle a pixel shows `picture(x, y)` exactly (when given), outside it
// the window's back colour exactly. Pixels under a label's footprint or a button are not
// judged, nor those the rectangle's edge cuts in two.
Tally judge(const QImage& image, const MachineWindow& window,
            const std::function<QRgb(int, int)>& picture) {
  const qreal dpr = image.devicePixelRatio();
  const QSize logical = (QSizeF(image.size()) / dpr).toSize();
  std::vector<bool> covered(static_cast<std::size_t>(logical.width() * logical.height()));
  const auto cover = [&](const QRect& r) {
    const QRect clipped = r.intersected(QRect(QPoint(0, 0), logical));
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
      for (int x = clipped.left(); x <= clipped.right(); ++x)
        covered[y * logical.width() + x] = true;
    }
  };
  for (ControlId id = 0; id < ids::kControlCount; ++id) cover(window.canvas()->footprint(id));
  for (int b = 0; b < kButtonCount; ++b) cover(window.button(static_cast<ButtonId>(b))->geometry());

  Tally tally;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRectF pixel(x / dpr, y / dpr, 1 / dpr, 1 / dpr);
      const QRect touched = pixel.toAlignedRect().intersected(QRect(QPoint(0, 0), logical));
      bool hidden = false;
      for (int ly = touched.top(); ly <= touched.bottom(); ++ly) {
        for (int lx = touched.left(); lx <= touched.right(); ++lx) {
          hidden = hidden || covered[ly * logical.width() + lx];
        }
      }
      if (hidden) continue;
      const bool inside = kPicture.contains(pixel);
      if (!inside && kPicture.intersects(pixel)) continue;
      const QColor shown = QColor::fromRgb(image.pixel(x, y));
      const QRgb want = inside ? (picture ? picture(x, y) : shown.rgb()) : kWindowBack;
      const bool right = (shown.rgb() & 0xFFFFFF) == (want & 0xFFFFFF);
      ++(inside ? tally.inside : tally.outside);
      if (!right) {
        if (tally.wrong < 5) {
          ADD_FAILURE() << (inside ? "inside" : "outside") << " the picture at device " << x << ","
                        << y << ": " << shown.name().toStdString();
        }
        ++tally.wrong;
      }
    }
  }
  return tally;
}

// At the screen's own ratio (the suite runs at scale factors 1, 1.5 and 2) the window shows
// the picture made for it, pixel for pixel, over exactly the picture's logical rectangle.
TEST(Picture, FillsItsLogicalRectangleWithThePixelsMadeForTheScreen) {
  Rig rig;
  rig.window.resize(kWide);
  const QImage image = grab(rig.window);
  const qreal dpr = image.devicePixelRatio();
  const Made* made = nullptr;
  for (const Made& m : kPictures) {
    if (qFuzzyCompare(m.ratio, dpr)) made = &m;
  }
  if (made == nullptr) GTEST_SKIP() << "no picture is made for device pixel ratio " << dpr;
  const QImage picture = loadPicture(made->path);
  ASSERT_EQ(picture.size(), QSize(static_cast<int>(std::ceil(kPicture.width() * dpr)),
                                  static_cast<int>(std::ceil(kPicture.height() * dpr))));

  const Tally tally = judge(image, rig.window, [&](int x, int y) { return picture.pixel(x, y); });
  EXPECT_EQ(tally.wrong, 0);
  // Most of the picture, and the strips beside and below it, were judged.
  EXPECT_GT(tally.inside, 0.6 * kPicture.width() * kPicture.height() * dpr * dpr);
  EXPECT_GT(tally.outside, 0.6 * (kWide.width() * kWide.height() - 711 * 728) * dpr * dpr);
}

// Between the ratios a picture is made for, and past the finest, the nearest finer picture is
// resampled into the same logical rectangle: its edges fall where the picture's do.
TEST(Picture, IsResampledIntoTheSameRectangleAtOtherRatios) {
  const QImage one = loadPicture(kPictures[0].path);
  for (const qreal dpr : {1.25, 1.75, 3.0}) {
    SCOPED_TRACE(::testing::Message() << "device pixel ratio " << dpr);
    Rig rig;
    rig.window.resize(kWide);
    QImage image(kWide * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    rig.window.render(&image);
    // Nothing of the picture beyond its rectangle.
    const Tally tally = judge(image, rig.window, {});
    EXPECT_EQ(tally.wrong, 0);
    EXPECT_GT(tally.outside, 0);
    // Up to its edges, its black ground, darker than the window's back colour.
    for (const QPointF edge : {QPointF(710, 600), QPointF(300, 727), QPointF(1, 720)}) {
      EXPECT_TRUE(near(pixelAt(image, edge), 0x000000, 8)) << edge.x() << "," << edge.y();
    }
    // And the globe is the globe.
    EXPECT_TRUE(near(pixelAt(image, {200, 450}), one.pixel(200, 450), 24));
  }
}

double meanDifference(const QImage& a, const QImage& b, QPoint shift = {}) {
  double sum = 0;
  int n = 0;
  for (int y = 8; y < a.height() - 8; y += 2) {
    for (int x = 8; x < a.width() - 8; x += 2) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x + shift.x(), y + shift.y());
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
      ++n;
    }
  }
  return sum / n;
}

// How much neighbouring pixels differ: what a blown-up picture loses.
double fineDetail(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 1; x < image.width(); ++x) {
      sum += std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x - 1, y)));
    }
  }
  return sum / (image.height() * (image.width() - 1));
}

// The finer pictures are the same view: scaled down they are the picture at scale 1, and
// a pixel's shift makes them differ more. Yet they hold detail that the picture at scale 1
// blown up to their size has not.
TEST(Picture, FinerPicturesAreTheSameViewWithFinerDetail) {
  const QImage one = loadPicture(kPictures[0].path);
  for (const Made& made : {kPictures[1], kPictures[2]}) {
    SCOPED_TRACE(made.path);
    const QImage fine = loadPicture(made.path);
    const QImage reduced = fine.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double same = meanDifference(one, reduced);
    EXPECT_LT(same, 3.0);
    for (const QPoint shift : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
      EXPECT_GT(meanDifference(one, reduced, shift), 1.5 * same) << shift.x() << "," << shift.y();
    }
    const QImage blownUp = one.scaled(fine.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(fineDetail(fine), 1.2 * fineDetail(blownUp));
  }
}

// The window icon comes at each size for scale 1 and for scale 2, never blown up.
TEST(Icon, EachSizeAndScaleHasItsOwnPixels) {
  Rig rig;
  const QIcon icon = rig.window.windowIcon();
  for (const int size : {16, 32, 48}) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << size << " px at scale " << scale);
      const QPixmap pixmap = icon.pixmap(QSize(size, size), scale);
      EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(size, size));
      // Compared as Qt keeps them, premultiplied, so the edge's partial alphas compare too.
      const QImage want = QImage(QStringLiteral(":/assets/icon-%1.png").arg(size * scale))
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const QImage got = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      ASSERT_EQ(got.size(), want.size());
      int differ = 0;
      for (int y = 0; y < want.height(); ++y) {
        for (int x = 0; x < want.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
      }
      EXPECT_EQ(differ, 0);
    }
  }
}

}  // namespace
}  // namespace quindaro::apptest
