/*
 * Draws a run's eco balance against games as a PNG or SVG: quantile bands, sample sessions, a
 * median line and an optional histogram of the final balances. A layout step measures the text and
 * the data and fixes the boxes, scales, ticks and bars. The painting step then draws from that
 * layout and the same data without choosing a scale of its own. Chart and histogram share one
 * balance scale, so a balance sits at the same height in both. Both steps take fonts and row
 * positions from the same helpers, which keeps text and boxes aligned. A QGuiApplication must
 * exist before the layout starts, because fonts are measured there.
 */
#include "sim/plot/slump_plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QSvgGenerator>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "common/decimal.h"

namespace quindaro::sim {

namespace {

// Sizes here are in logical pixels; the PNG holds kPixelRatio device pixels for each of them in
// both directions, so 1200 x 700 becomes 2400 x 1400.
constexpr double kWidth = 1200;
constexpr double kHeight = 700;
constexpr double kPixelRatio = 2;
constexpr double kMargin = 28;
constexpr double kHistogramWidth = 230;
constexpr double kMinBarHeight = 6;  // px: finer bins are gathered into round bars

// The machine's colours on the black of space behind the Earth.
constexpr QRgb kGround = 0x000000;
constexpr QRgb kCaption = 0x00FFFF;
constexpr QRgb kText = 0x00C0C0;
constexpr QRgb kGreen = 0x00FF00;
constexpr QRgb kMagenta = 0xFF00FF;
constexpr QRgb kEco = 0xFFFF80;

// QColor::fromRgb ignores the alpha byte, so the colour constants hold just 0xRRGGBB and the
// opacity is given apart, from 0 (clear) to 255 (solid).
QColor colour(QRgb rgb, int alpha = 255) {
  QColor c = QColor::fromRgb(rgb);
  c.setAlpha(alpha);
  return c;
}

// The bands are Green at these opacities; the inner one is drawn over the outer, and its
// legend swatch shows what the two make together.
constexpr int kOuterAlpha = 52;
constexpr int kInnerAlpha = 95;
// Light passes the two layers in turn: (255 - 52) * (255 - 95) / 255 = 127 in whole numbers, which
// leaves an opacity of 255 - 127 = 128. The value follows the two alphas above if they change.
constexpr int kInnerShown = 255 - (255 - kOuterAlpha) * (255 - kInnerAlpha) / 255;

// The program's Japanese faces from Debian, clean and legible at small sizes.
const QStringList kFamilies{QStringLiteral("M PLUS 1"), QStringLiteral("Noto Sans CJK JP"),
                            QStringLiteral("IPAPGothic")};

// The three pens are shared by the chart and the legend's swatches, so a change here shows in both
// and the legend keeps matching the lines.
QPen medianPen() {
  QPen pen(colour(kEco), 2.5);
  pen.setJoinStyle(Qt::RoundJoin);
  pen.setCapStyle(Qt::RoundCap);
  return pen;
}

QPen samplePen() {
  QPen pen(colour(kMagenta, 210), 1.3);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

QPen zeroPen() {
  QPen pen(colour(kCaption, 200), 1.5);
  // Dash lengths count in pen widths: at 1.5 px this gives 7.5 px drawn and 6 px left open. The
  // flat cap matters, since Qt's default square cap would lengthen the dashes and eat into the
  // gaps.
  pen.setDashPattern({5, 4});
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

enum class TextRole { Title, Axis, Tick, Legend };

// Sizes are set in pixels and not in points, so the text measured for the layout has the same size
// when it is painted, whatever the density of the device.
QFont fontFor(TextRole role) {
  QFont font;
  font.setFamilies(kFamilies);
  font.setStyleStrategy(QFont::PreferAntialias);
  switch (role) {
    case TextRole::Title:
      font.setPixelSize(24);
      font.setWeight(QFont::Bold);
      break;
    case TextRole::Axis:
      font.setPixelSize(16);
      font.setWeight(QFont::Medium);
      break;
    case TextRole::Tick:
      font.setPixelSize(13);
      break;
    case TextRole::Legend:
      font.setPixelSize(14);
      break;
  }
  return font;
}

// A whole number grouped by thousands, with a true minus sign.
QString numberText(double value) {
  // Adding 0.0 turns a -0 into 0; a whole double's digits are exact in fixed notation.
  char digits[400];
  // The buffer is ample: the largest double has 309 digits before the point, plus a sign. With
  // that room to_chars cannot run out of space, so its error code is not looked at.
  const auto end = std::to_chars(digits, digits + sizeof digits, std::round(value) + 0.0,
                                 std::chars_format::fixed, 0)
                       .ptr;
  QString text = QString::fromStdString(groupedDigits(std::string_view(digits, end)));
  if (text.startsWith(u'-')) text.replace(0, 1, QChar(0x2212));
  return text;
}

QString countText(std::uint64_t n) { return QString::fromStdString(groupedCount(n)); }

// Only a count of exactly 1 takes the singular; 0 takes the plural.
QString plural(std::uint64_t n, const char* one, const char* many) {
  return countText(n) + u' ' + QString::fromLatin1(n == 1 ? one : many);
}

// A band counts as a whole: one NaN or infinite quantile drops it from the balance range and from
// the band and median lines, so those lines pass straight from its neighbour before to its
// neighbour after.
bool finite(const SlumpPlotData::Band& b) {
  return std::isfinite(b.q05) && std::isfinite(b.q25) && std::isfinite(b.q50) &&
         std::isfinite(b.q75) && std::isfinite(b.q95);
}

// The test is made before the addition, since an unsigned sum would wrap round to a small number.
// A total that reaches the maximum stays there.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Round steps are 1, 2 or 5 times a power of ten, and never below 1: every figure is a whole
// number.
struct RoundStep {
  int mantissa = 1;  // 1, 2 or 5
  double magnitude = 1;
  double value() const { return mantissa * magnitude; }
  // Walks 1, 2, 5, 10, 20, 50 and so on; after a 5 the mantissa returns to 1 and the magnitude
  // grows tenfold.
  RoundStep next() const {
    return mantissa == 1   ? RoundStep{2, magnitude}
           : mantissa == 2 ? RoundStep{5, magnitude}
                           : RoundStep{1, magnitude * 10};
  }
  // The reverse of next(). It does not stop at 1 (the step before 1 is 0.5), so the caller must
  // check that the value is above 1 before stepping down.
  RoundStep previous() const {
    return mantissa == 5   ? RoundStep{2, magnitude}
           : mantissa == 2 ? RoundStep{1, magnitude}
                           : RoundStep{5, magnitude / 10};
  }
};

// The smallest round step that cuts `span` into at most `parts` parts.
RoundStep roundStep(double span, int parts) {
  const double raw = span / std::max(1, parts);
  // Written as a negation so that a NaN also ends here with the default step of 1; a raw step of 1
  // or less would otherwise give a fraction.
  if (!(raw > 1)) return {};
  // Starts at the power of ten at or below the raw step and climbs. A span of 23000 in 10 parts
  // gives raw 2300, so the step goes 1000, 2000, 5000 and stops at 5000.
  RoundStep step{1, std::pow(10.0, std::floor(std::log10(raw)))};
  while (step.value() < raw) step = step.next();
  return step;
}

std::vector<SlumpPlotLayout::Tick> ticksOf(double from, double to, double step) {
  std::vector<SlumpPlotLayout::Tick> ticks;
  // The first multiple of the step at or above `from`. With from = -1200, to = 5300 and step =
  // 2000 the ticks are 0, 2000 and 4000.
  const double first = std::ceil(from / step) * step;
  // Stepping by index keeps every tick an exact multiple; the bound is only a backstop.
  for (int i = 0; i <= 1000; ++i) {
    // Adding 0.0 matters here too: ceil(-1200 / 2000) is -0, and the tick's value should be a
    // plain 0.
    const double value = first + i * step + 0.0;
    if (value > to) break;
    ticks.push_back({value, numberText(value).toStdString()});
  }
  return ticks;
}

// Round ticks, about one per `perTick` px or fewer, whose labels do not crowd each other.
SlumpPlotLayout::Axis axisOf(double from, double to, double length, double perTick, bool horizontal,
                             const QFontMetricsF& metrics) {
  // `to` must lie above `from`, as the span is a divisor below and in the layout's coordinate
  // methods. The callers see to it: the balance range is at least 10 wide, and the other two
  // scales run from 0 to at least 1.
  SlumpPlotLayout::Axis axis{from, to, {}};
  const double span = to - from;
  // For games 0 to 10000 on 700 px with 100 px per tick, 7 parts are allowed: raw is about 1429,
  // so the step is 2000, with six ticks 140 px apart.
  RoundStep step = roundStep(span, std::max(1, static_cast<int>(length / perTick)));
  // A short scale still gets two ticks, down to a step of 1.
  while (ticksOf(from, to, step.value()).size() < 2 && step.value() > 1) step = step.previous();
  // Widens the step until neighbouring labels have room. The room is worked out afresh in each
  // pass, because a new step brings new labels of other widths. The loop ends, since the spacing
  // grows with each step while the number of ticks falls.
  for (;;) {
    axis.ticks = ticksOf(from, to, step.value());
    double room = metrics.height() + 24;
    if (horizontal) {
      room = 0;
      for (const auto& t : axis.ticks) {
        room = std::max(room, metrics.horizontalAdvance(QString::fromStdString(t.label)) + 20);
      }
    }
    // The left side is the distance in pixels between two ticks.
    if (step.value() / span * length >= room) return axis;
    // Two crowded labels are preferred to a single tick, from which no scale could be read.
    if (ticksOf(from, to, step.next().value()).size() < 2) return axis;
    step = step.next();
  }
}

double widestLabel(const SlumpPlotLayout::Axis& axis, const QFontMetricsF& metrics) {
  double widest = 0;
  for (const auto& t : axis.ticks) {
    widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(t.label)));
  }
  return widest;
}

// The right end of the game scale. It covers a band that lies past gamesPerSession, and it is at
// least 1 so that xOfGame never divides by 0 on an empty session.
double lastGame(const SlumpPlotData& data) {
  double games = static_cast<double>(data.gamesPerSession);
  for (const auto& b : data.bands) games = std::max(games, static_cast<double>(b.game));
  return std::max(games, 1.0);
}

// A sample's balance number i belongs to the game of band number i, so the shorter of the two
// lists sets how many points can be used. Both balanceRange and the drawing of the samples go
// through here, which keeps every point drawn inside the range measured.
std::size_t checkpointsOf(const SlumpPlotData::Sample& s, const SlumpPlotData& data) {
  return std::min(s.balance.size(), data.bands.size());
}

// The balances the picture must hold: 0 (every session's start), the bands, the samples
// and the histogram's bins.
std::pair<double, double> balanceRange(const SlumpPlotData& data) {
  // Starting both ends at 0 keeps the zero line and the origin of the lines inside the chart even
  // when every balance is a loss or every balance is a gain.
  double lo = 0;
  double hi = 0;
  const auto take = [&](double v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  };
  for (const auto& b : data.bands) {
    if (!finite(b)) continue;
    for (const double q : {b.q05, b.q25, b.q50, b.q75, b.q95}) take(q);
  }
  for (const auto& s : data.samples) {
    for (std::size_t i = 0; i < checkpointsOf(s, data); ++i) {
      take(static_cast<double>(s.balance[i]));
    }
  }
  for (const auto& bin : data.finals) {
    if (bin.count == 0) continue;
    take(static_cast<double>(bin.from));
    // A bin whose ends coincide is taken as one point wide, the same rule barsOf applies, so that
    // its bar fits the range.
    take(std::max(static_cast<double>(bin.to), static_cast<double>(bin.from) + 1));
  }
  // Room for a few round ticks however flat the run, then a margin so no line lies on the
  // frame.
  if (hi - lo < 10) {
    // Widening about the middle keeps 0 inside, since the new range contains the old one. With no
    // data at all the result is -5 to 5, and the margin below makes it -5.5 to 5.5.
    const double mid = (lo + hi) / 2;
    lo = mid - 5;
    hi = mid + 5;
  }
  const double pad = (hi - lo) * 0.05;
  return {lo - pad, hi + pad};
}

// The bins as drawn: as given when each is tall enough to see, otherwise gathered into bars
// of one round width (a bin goes to the bar that holds its lower end).
std::vector<SlumpPlotLayout::Bar> barsOf(const SlumpPlotData& data, double pxPerPoint) {
  std::vector<SlumpPlotLayout::Bar> bars;
  double narrowest = std::numeric_limits<double>::infinity();
  for (const auto& bin : data.finals) {
    if (bin.count == 0) continue;
    const double from = static_cast<double>(bin.from);
    const double to = std::max(static_cast<double>(bin.to), from + 1);
    bars.push_back({from, to, bin.count});
    narrowest = std::min(narrowest, to - from);
  }
  // The narrowest bin decides for all: if it is at least kMinBarHeight tall, the bins stay as
  // given, each with its own width.
  if (bars.empty() || narrowest * pxPerPoint >= kMinBarHeight) return bars;

  // The smallest round width at least 6 px tall. At 0.02 px per point, 6 px are 300 points, so the
  // bars become 500 points wide, or 10 px.
  const double width = roundStep(kMinBarHeight / pxPerPoint, 1).value();
  std::vector<SlumpPlotLayout::Bar> gathered;
  // The order is needed: the loop below compares a bin with just the last bar gathered, so
  // unsorted bins would open the same bar twice.
  std::sort(bars.begin(), bars.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
  for (const auto& bar : bars) {
    // floor, unlike a cast, rounds down below zero as well: with a width of 500 a bin from -120
    // goes to the bar from -500 to 0, not to the one starting at 0. Bins of one bar get the same
    // computed `from`, so comparing with != is exact.
    const double from = std::floor(bar.from / width) * width;
    if (gathered.empty() || gathered.back().from != from) {
      gathered.push_back({from, from + width, 0});
    }
    gathered.back().count = saturatingAdd(gathered.back().count, bar.count);
  }
  return gathered;
}

// The default reads, for example, "QUINDARO: 1 session of 2 games". The same text heads the
// picture and becomes the SVG's title.
QString titleOf(const SlumpPlotData& data) {
  if (!data.title.empty()) return QString::fromStdString(data.title);
  return QStringLiteral("QUINDARO: ") + plural(data.sessions, "session", "sessions") +
         QStringLiteral(" of ") + plural(data.gamesPerSession, "game", "games");
}

// The vertical bands of the picture, top to bottom.
struct Rows {
  double titleBaseline, legendBaseline, chartTop, chartBottom, tickBaseline, axisBaseline;
};

// Title and legend are stacked down from the top, the axis title and tick labels up from the
// bottom, and the chart takes what is left between. layoutSlumpPlot and Painter::texts both call
// this with the picture's height, so the labels stay in line with the boxes.
Rows rowsOf(double height) {
  const QFontMetricsF title(fontFor(TextRole::Title));
  const QFontMetricsF legend(fontFor(TextRole::Legend));
  const QFontMetricsF tick(fontFor(TextRole::Tick));
  const QFontMetricsF axis(fontFor(TextRole::Axis));
  // Whole pixels throughout, so text sits on the same grid in every picture.
  Rows r{};
  r.titleBaseline = std::round(20 + title.ascent());
  r.legendBaseline = std::round(r.titleBaseline + title.descent() + 14 + legend.ascent());
  r.chartTop = std::round(r.legendBaseline + legend.descent() + 22);
  r.axisBaseline = std::round(height - 18 - axis.descent());
  r.tickBaseline = std::round(r.axisBaseline - axis.ascent() - 8 - tick.descent());
  r.chartBottom = std::round(r.tickBaseline - tick.ascent() - 9);
  return r;
}

void requireGui() {
  // qobject_cast gives null both when no application exists and when it is a plain
  // QCoreApplication, so either case throws here, before fonts are touched.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    throw std::logic_error("drawing the slump graph needs a QGuiApplication (OffscreenGui)");
  }
}

// ---- painting -------------------------------------------------------------------------

class Painter {
 public:
  // Keeps references to its three arguments, so they must outlive it. The layout must have been
  // made from the same data.
  Painter(QPainter& p, const SlumpPlotData& data, const SlumpPlotLayout& layout)
      : p_(p), data_(data), l_(layout) {}

  // Later calls cover earlier ones, so the order is part of the picture: the grid lies behind, the
  // translucent bands let it show through, and the median runs over the samples. Texts come last
  // because a note blacks out the lines behind it.
  void paint() {
    p_.setRenderHint(QPainter::Antialiasing);
    p_.setRenderHint(QPainter::TextAntialiasing);
    p_.fillRect(QRectF(0, 0, l_.picture.width, l_.picture.height), colour(kGround));
    grid();
    bands();
    zeroLine();
    samples();
    median();
    histogram();
    axes();
    texts();
  }

 private:
  QPointF at(double game, double balance) const {
    return {l_.xOfGame(game), l_.yOfBalance(balance)};
  }

  void hline(double y, double left, double right) {
    p_.drawLine(QPointF(left, y), QPointF(right, y));
  }
  void vline(double x, double top, double bottom) {
    p_.drawLine(QPointF(x, top), QPointF(x, bottom));
  }

  // Lines on whole pixels: at a device pixel ratio of 2 a 1 px line is two crisp rows.
  static double snap(double v) { return std::round(v); }

  void grid() {
    p_.setPen(QPen(colour(kText, 40), 1));
    for (const auto& t : l_.balance.ticks) {
      const double y = snap(l_.yOfBalance(t.value));
      hline(y, l_.chart.left, l_.chart.right());
      if (data_.histogram) hline(y, l_.histogram.left, l_.histogram.right());
    }
    for (const auto& t : l_.games.ticks) {
      vline(snap(l_.xOfGame(t.value)), l_.chart.top, l_.chart.bottom());
    }
    if (!data_.histogram) return;
    for (const auto& t : l_.sessions.ticks) {
      vline(snap(l_.xOfSessions(t.value)), l_.histogram.top, l_.histogram.bottom());
    }
  }

  // Every series starts at the origin: before its first game each session stands at 0.
  template <typename Value>
  QPolygonF line(Value value) const {
    // `value` picks the balance to plot from a band. Bands that fail finite() are skipped for
    // every choice of quantile, so two lines made here have the same number of points at the same
    // games.
    QPolygonF points{at(0, 0)};
    for (const auto& b : data_.bands) {
      if (finite(b)) points << at(static_cast<double>(b.game), value(b));
    }
    return points;
  }

  // The member pointers name the two quantiles that bound the area.
  void band(double SlumpPlotData::Band::*low, double SlumpPlotData::Band::*high, int alpha) {
    const QPolygonF top = line([&](const auto& b) { return b.*high; });
    const QPolygonF bottom = line([&](const auto& b) { return b.*low; });
    QPolygonF area = top;
    // The outline goes right along the upper line and back left along the lower one. Appending the
    // lower line in forward order would make the edges cross. Both lines begin at the origin, so
    // the area opens from a single point.
    for (auto it = bottom.rbegin(); it != bottom.rend(); ++it) area << *it;
    p_.setPen(Qt::NoPen);
    p_.setBrush(colour(kGreen, alpha));
    p_.drawPolygon(area);
    p_.setBrush(Qt::NoBrush);
  }

  void bands() {
    if (data_.bands.empty()) return;
    // The wider band must come first: the inner one is laid over it, and kInnerShown is worked out
    // for these two layers.
    band(&SlumpPlotData::Band::q05, &SlumpPlotData::Band::q95, kOuterAlpha);
    band(&SlumpPlotData::Band::q25, &SlumpPlotData::Band::q75, kInnerAlpha);
  }

  void zeroLine() {
    p_.setPen(zeroPen());
    const double y = snap(l_.yOfBalance(0));
    hline(y, l_.chart.left, l_.chart.right());
    if (data_.histogram) hline(y, l_.histogram.left, l_.histogram.right());
  }

  void samples() {
    p_.setPen(samplePen());
    for (const auto& s : data_.samples) {
      QPolygonF points{at(0, 0)};
      for (std::size_t i = 0; i < checkpointsOf(s, data_); ++i) {
        points << at(static_cast<double>(data_.bands[i].game), static_cast<double>(s.balance[i]));
      }
      p_.drawPolyline(points);
    }
  }

  void median() {
    if (data_.bands.empty()) return;
    p_.setPen(medianPen());
    p_.drawPolyline(line([](const auto& b) { return b.q50; }));
  }

  // This also runs when the histogram is off. The layout then gives it a width of 0, so
  // xOfSessions returns its left edge for any count and the rectangles have no width.
  void histogram() {
    p_.setPen(Qt::NoPen);
    for (const auto& bar : l_.bars) {
      // y grows downwards, so the bar's higher balance gives its top edge.
      const double top = l_.yOfBalance(bar.to);
      const double bottom = l_.yOfBalance(bar.from);
      // A hair of black between neighbours keeps the bars apart when they are thick enough.
      const double gap = bottom - top >= 5 ? 1 : 0;
      // Half of the gap is taken from each end, so two neighbours of 5 px or more are 1 px apart.
      // Thinner bars touch, as the gap would use up too much of their height.
      const QRectF r(QPointF(l_.histogram.left, top + gap / 2),
                     QPointF(l_.xOfSessions(static_cast<double>(bar.count)), bottom - gap / 2));
      p_.setBrush(colour(kGreen, 150));
      p_.drawRect(r);
      p_.setBrush(colour(kGreen));
      // Its end in full Green, so that even a short bar shows its length.
      const double end = std::max(r.left(), r.right() - 1.5);
      p_.drawRect(QRectF(end, r.top(), r.right() - end, r.height()));
    }
    p_.setBrush(Qt::NoBrush);
  }

  void axes() {
    p_.setPen(QPen(colour(kText), 1));
    const auto frame = [&](const SlumpPlotLayout::Box& box) {
      vline(box.left, box.top, box.bottom());
      hline(box.bottom(), box.left, box.right());
    };
    frame(l_.chart);
    if (data_.histogram) frame(l_.histogram);
    for (const auto& t : l_.balance.ticks) {
      const double y = snap(l_.yOfBalance(t.value));
      hline(y, l_.chart.left - 5, l_.chart.left);
      if (data_.histogram) hline(y, l_.histogram.left - 5, l_.histogram.left);
    }
    for (const auto& t : l_.games.ticks) {
      vline(snap(l_.xOfGame(t.value)), l_.chart.bottom(), l_.chart.bottom() + 5);
    }
    if (!data_.histogram) return;
    for (const auto& t : l_.sessions.ticks) {
      vline(snap(l_.xOfSessions(t.value)), l_.histogram.bottom(), l_.histogram.bottom() + 5);
    }
  }

  // Text centred on x, kept inside the picture.
  void centred(const QString& text, double x, double baseline) {
    const double w = p_.fontMetrics().horizontalAdvance(text);
    // With a picture 1200 wide, a text of 60 px centred on 1190 would start at 1160 and is moved
    // to 1134. The inner max keeps the upper bound from falling below the lower, which std::clamp
    // does not allow; a text too wide for the picture thus starts at 6.
    const double left = std::clamp(x - w / 2, 6.0, std::max(6.0, l_.picture.width - 6 - w));
    p_.drawText(QPointF(left, baseline), text);
  }

  enum class Swatch { Outer, Inner, Median, Sample, Zero };
  static constexpr double kSwatchWidth = 26;
  static constexpr double kSwatchGap = 8;  // swatch to its label
  static constexpr double kEntryGap = 26;  // label to the next swatch

  // One legend entry at x, which moves on past it.
  void legendEntry(double& x, double baseline, Swatch swatch, const QString& label) {
    const QFontMetricsF m(p_.font());
    // About a third of the ascent above the baseline puts the swatch level with the middle of the
    // letters.
    const double mid = std::round(baseline - m.ascent() * 0.35);
    const QRectF box(x, mid - 6, kSwatchWidth, 12);
    switch (swatch) {
      case Swatch::Outer:
      case Swatch::Inner:
        p_.setPen(Qt::NoPen);
        // The inner swatch has no outer band behind it, so it needs the combined opacity to match
        // the chart.
        p_.setBrush(colour(kGreen, swatch == Swatch::Outer ? kOuterAlpha : kInnerShown));
        p_.drawRect(box);
        p_.setBrush(Qt::NoBrush);
        break;
      case Swatch::Median:
        p_.setPen(medianPen());
        // The median's round caps reach half a pen width past the ends, so the line is drawn 2 px
        // short on both sides to stay within the swatch's box.
        hline(mid, box.left() + 2, box.right() - 2);
        break;
      case Swatch::Sample:
        p_.setPen(samplePen());
        hline(mid, box.left(), box.right());
        break;
      case Swatch::Zero:
        p_.setPen(zeroPen());
        hline(mid, box.left(), box.right());
        break;
    }
    p_.setPen(colour(kText));
    p_.drawText(QPointF(box.right() + kSwatchGap, baseline), label);
    // The same sum of widths as in legendLeft; the two must change together, or the legend is
    // placed by a wrong width.
    x = box.right() + kSwatchGap + m.horizontalAdvance(label) + kEntryGap;
  }

  // The legend sits over the chart, or further left when wide labels push the chart right.
  double legendLeft() const {
    const QFontMetricsF m(fontFor(TextRole::Legend));
    // Starts one gap below zero to cancel the gap counted after the last entry. Two labels of 100
    // px give -26 + 2 * (26 + 8 + 100 + 26) = 294.
    double width = -kEntryGap;
    for (const QString& label : legendLabels()) {
      width += kSwatchWidth + kSwatchGap + m.horizontalAdvance(label) + kEntryGap;
    }
    const double right = data_.histogram ? l_.histogram.left - 24 : l_.picture.width - kMargin;
    // The legend lines up with the chart if it ends in time; otherwise it moves left so that it
    // ends at `right`, but not beyond the picture's margin.
    return std::max(kMargin, std::min(l_.chart.left, right - width));
  }

  // The legend's entries in order, each with its label; those with an empty label are left out.
  std::vector<std::pair<Swatch, QString>> legendEntries() const {
    std::vector<std::pair<Swatch, QString>> entries;
    const auto add = [&](Swatch s, const std::string& label) {
      if (!label.empty()) entries.emplace_back(s, QString::fromStdString(label));
    };
    const SlumpPlotData::Words& w = data_.words;
    if (!data_.bands.empty()) {
      add(Swatch::Outer, w.outer);
      add(Swatch::Inner, w.inner);
      add(Swatch::Median, w.median);
    }
    if (!data_.samples.empty()) {
      entries.emplace_back(Swatch::Sample,
                           plural(data_.samples.size(), "sample session", "sample sessions"));
    }
    add(Swatch::Zero, w.breakEven);
    return entries;
  }

  QStringList legendLabels() const {
    QStringList labels;
    for (const auto& [swatch, label] : legendEntries()) labels << label;
    return labels;
  }

  // A note where there is nothing to draw, on black so no line runs through it.
  void note(const QString& text, const SlumpPlotLayout::Box& box) {
    const QFontMetricsF m(p_.font());
    const double w = m.horizontalAdvance(text);
    // This local point hides the member function at() for the rest of the method. Its y is a
    // baseline, set half an ascent below the box's middle so that the text looks centred.
    const QPointF at(std::round(box.left + (box.width - w) / 2),
                     std::round(box.top + box.height / 2 + m.ascent() / 2));
    p_.fillRect(QRectF(at.x() - 10, at.y() - m.ascent() - 6, w + 20, m.height() + 12),
                colour(kGround));
    p_.drawText(at, text);
  }

  void texts() {
    const Rows rows = rowsOf(l_.picture.height);
    const SlumpPlotData::Words& words = data_.words;

    // Fonts are set ahead of each group because centred, note and legendEntry measure with the
    // font the painter holds at that moment.
    p_.setFont(fontFor(TextRole::Title));
    p_.setPen(colour(kCaption));
    // Only the title is cut with an ellipsis when it is too long; it may use the full width
    // between the margins.
    const QString title = p_.fontMetrics().elidedText(
        titleOf(data_), Qt::ElideRight, static_cast<int>(l_.picture.width - 2 * kMargin));
    p_.drawText(QPointF(kMargin, rows.titleBaseline), title);

    p_.setFont(fontFor(TextRole::Legend));
    double x = legendLeft();
    for (const auto& [swatch, label] : legendEntries()) {
      legendEntry(x, rows.legendBaseline, swatch, label);
    }

    p_.setPen(colour(kCaption));
    if (data_.histogram) {
      p_.drawText(QPointF(l_.histogram.left, rows.legendBaseline),
                  QString::fromStdString(words.finalBalance));
    }

    p_.setFont(fontFor(TextRole::Tick));
    p_.setPen(colour(kText));
    const QFontMetricsF tick = p_.fontMetrics();
    // How far the baseline lies below the middle of the text: with an ascent of 13 and a descent
    // of 4 it is 4.5 px, which centres the label on its tick.
    const double middle = (tick.ascent() - tick.descent()) / 2;
    for (const auto& t : l_.balance.ticks) {
      const QString label = QString::fromStdString(t.label);
      p_.drawText(QPointF(l_.chart.left - 9 - tick.horizontalAdvance(label),
                          std::round(l_.yOfBalance(t.value) + middle)),
                  label);
    }
    for (const auto& t : l_.games.ticks) {
      centred(QString::fromStdString(t.label), l_.xOfGame(t.value), rows.tickBaseline);
    }
    if (data_.histogram) {
      for (const auto& t : l_.sessions.ticks) {
        centred(QString::fromStdString(t.label), l_.xOfSessions(t.value), rows.tickBaseline);
      }
    }

    p_.setFont(fontFor(TextRole::Legend));
    if (data_.bands.empty()) note(QString::fromStdString(words.noGames), l_.chart);
    if (data_.histogram && l_.bars.empty()) {
      note(QString::fromStdString(words.noSessions), l_.histogram);
    }

    p_.setFont(fontFor(TextRole::Axis));
    p_.setPen(colour(kCaption));
    centred(QString::fromStdString(words.games), l_.chart.left + l_.chart.width / 2,
            rows.axisBaseline);
    if (data_.histogram) {
      centred(QString::fromStdString(words.sessions), l_.histogram.left + l_.histogram.width / 2,
              rows.axisBaseline);
    }
    const QString eco = QString::fromStdString(words.eco);
    // Moving first and turning second makes the turn pivot on the middle of the chart's height.
    // The text then reads upwards, its baseline one ascent right of the margin, and starting at
    // minus half its width centres it. restore() brings back the upright coordinates.
    p_.save();
    p_.translate(std::round(kMargin + p_.fontMetrics().ascent()),
                 std::round(l_.chart.top + l_.chart.height / 2));
    p_.rotate(-90);
    p_.drawText(QPointF(std::round(-p_.fontMetrics().horizontalAdvance(eco) / 2), 0), eco);
    p_.restore();
  }

  QPainter& p_;
  const SlumpPlotData& data_;
  const SlumpPlotLayout& l_;
};

}  // namespace

// A straight mapping of the scale onto the box: with left = 90, width = 800 and games 0 to 1000,
// game 250 lies at 90 + 0.25 * 800 = 290.
double SlumpPlotLayout::xOfGame(double game) const {
  return chart.left + (game - games.from) / (games.to - games.from) * chart.width;
}

// Measured up from the bottom edge, since y grows downwards while balances grow upwards. It serves
// the histogram too, whose box has the same top and height as the chart's.
double SlumpPlotLayout::yOfBalance(double b) const {
  return chart.bottom() - (b - balance.from) / (balance.to - balance.from) * chart.height;
}

double SlumpPlotLayout::xOfSessions(double count) const {
  return histogram.left + (count - sessions.from) / (sessions.to - sessions.from) * histogram.width;
}

// Letter case does not matter, so "run.PNG" gives Png. A file named just ".png" has no extension
// by the rules of std::filesystem and gives nullopt, as does any other ending.
std::optional<PlotFormat> plotFormatFor(std::string_view path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // bytes outside ASCII can be where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return PlotFormat::Png;
  if (ext == ".svg") return PlotFormat::Svg;
  return std::nullopt;
}

SlumpPlotLayout layoutSlumpPlot(const SlumpPlotData& data, SlumpPlotSize size) {
  requireGui();
  const QFontMetricsF tick(fontFor(TextRole::Tick));
  const QFontMetricsF axisTitle(fontFor(TextRole::Axis));
  const Rows rows = rowsOf(size.height);

  SlumpPlotLayout l;
  l.picture = {0, 0, size.width, size.height};

  // Vertical first: the balance ticks it allows decide how wide their labels are.
  const auto [lo, hi] = balanceRange(data);
  const double chartHeight = rows.chartBottom - rows.chartTop;
  l.balance = axisOf(lo, hi, chartHeight, 48, false, tick);

  const double games = lastGame(data);
  const double left =
      std::round(kMargin + axisTitle.height() + 12 + widestLabel(l.balance, tick) + 10);
  // Room between chart and histogram for the game label centred on the chart's right end and
  // the histogram's first label.
  const double gap = std::round(std::max(
      44.0, tick.horizontalAdvance(numberText(games)) / 2 + tick.horizontalAdvance(u'0') + 20));
  // Without the histogram the chart runs to the margin, where the histogram would have begun.
  const double histogramLeft =
      data.histogram ? size.width - kMargin - kHistogramWidth : size.width - kMargin + gap;
  // The gap is taken off again here, so without a histogram the chart ends exactly at the right
  // margin. The lower limit of 1 keeps the width positive in a picture too narrow for its labels.
  l.chart = {left, rows.chartTop, std::max(1.0, histogramLeft - gap - left), chartHeight};
  l.histogram = {histogramLeft, rows.chartTop, data.histogram ? kHistogramWidth : 0, chartHeight};
  l.games = axisOf(0, games, l.chart.width, 100, true, tick);

  // Bars need the balance axis, and the session axis below needs the bars: gathering adds counts
  // together, so the largest count is known only now.
  l.bars = barsOf(data, chartHeight / (l.balance.to - l.balance.from));
  std::uint64_t most = 0;
  for (const auto& bar : l.bars) most = std::max(most, bar.count);
  l.sessions =
      axisOf(0, std::max(1.0, static_cast<double>(most) * 1.1), kHistogramWidth, 70, true, tick);
  return l;
}

// Lays out and paints in one go, with a painter that the caller has already started and will end.
void paintSlumpPlot(QPainter& painter, const SlumpPlotData& data, SlumpPlotSize size) {
  const SlumpPlotLayout layout = layoutSlumpPlot(data, size);
  Painter(painter, data, layout).paint();
}

std::string renderSlumpPlot(const SlumpPlotData& data, PlotFormat format) {
  // Uses the default picture size, which has to agree with kWidth and kHeight, as the image and
  // the SVG's view box are made from those.
  const SlumpPlotLayout layout = layoutSlumpPlot(data);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);

  if (format == PlotFormat::Png) {
    QImage image(static_cast<int>(kWidth * kPixelRatio), static_cast<int>(kHeight * kPixelRatio),
                 QImage::Format_RGB32);
    // Lets the painter work in logical pixels, so the same drawing code fills 2400 x 1400 device
    // pixels.
    image.setDevicePixelRatio(kPixelRatio);
    {
      // The inner block ends the painter before the image is changed further and saved.
      QPainter painter(&image);
      Painter(painter, data, layout).paint();
    }
    // Tell viewers the picture is 1200 x 700 at twice the usual density (192 dots per inch).
    const int dotsPerMeter = static_cast<int>(std::lround(96 * kPixelRatio / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("could not encode the PNG");
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(static_cast<int>(kWidth), static_cast<int>(kHeight)));
    svg.setViewBox(QRectF(0, 0, kWidth, kHeight));
    svg.setResolution(96);
    svg.setTitle(titleOf(data));
    svg.setDescription(
        QStringLiteral("Eco balance against games: quantile bands over the "
                       "sessions, the median, sample sessions, and a "
                       "histogram of the final balances."));
    QPainter painter;
    if (!painter.begin(&svg)) throw std::runtime_error("could not start the SVG");
    Painter(painter, data, layout).paint();
    // Must come before `bytes` is used, because the generator completes the document when painting
    // ends.
    painter.end();
    // The generator names only the first family; a viewer without it would fall back to its
    // default face, often a serif one.
    bytes.replace(
        QByteArray("font-family=\"") + kFamilies.front().toUtf8() + '"',
        "font-family=\"'" + kFamilies.join(QStringLiteral("', '")).toUtf8() + "', sans-serif\"");
  }
  // The size is passed along because PNG data contains zero bytes, at which a plain C string would
  // stop.
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

OffscreenGui::OffscreenGui() {
  // An application that is already running is left alone and app_ stays empty. If that one is a
  // plain QCoreApplication, drawing still throws in requireGui.
  if (QCoreApplication::instance() != nullptr) return;
  argv_[argc_++] = program_;
  // The platform option is added only if the environment variable is unset or empty, so a platform
  // chosen there is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    argv_[argc_++] = platformOption_;
    argv_[argc_++] = platform_;
  }
  // Qt keeps using argc and argv for as long as the application lives and takes argc by reference,
  // which is why both are members and not locals.
  app_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

// Destroys the application only if the constructor made it; otherwise app_ is empty and nothing
// happens.
OffscreenGui::~OffscreenGui() = default;

}  // namespace quindaro::sim
