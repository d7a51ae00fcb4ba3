/*
 * Checks the slump plot in two ways: the layout's figures directly, and the rendered PNG and SVG
 * by reading them back. A data set goes to layoutSlumpPlot for the scales and to renderSlumpPlot
 * for the bytes. PNG pixels are then sorted into a few ink classes and compared with where the
 * layout's scales put each balance, while the SVG is parsed for its texts and elements or
 * rasterised and measured like the PNG. One list of awkward inputs feeds both the layout test and
 * the picture test. Drawing needs a GUI application, so main creates one before the first test and
 * keeps it until the last has run.
 */
#include "sim/plot/slump_plot.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTransform>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace quindaro::sim {
namespace {

using Layout = SlumpPlotLayout;

// ---- fixtures ---------------------------------------------------------------------------

// Straight bands falling away from 0, wide enough to measure in pixels, and three wide bins.
SlumpPlotData ramp() {
  SlumpPlotData d;
  d.sessions = 70;
  d.gamesPerSession = 1000;
  d.title = "Ramp: 70 sessions of 1,000 games";
  // At game 1,000 the five figures are −6,400, −4,900, −4,000, −3,100 and −1,600; at game 100 they
  // are −1,450, −760, −400, −40 and 650. The gaps between them widen steadily, so the colours of a
  // column can be told apart in pixels.
  for (int g = 100; g <= 1000; g += 100) {
    const double median = -4.0 * g;
    d.bands.push_back({static_cast<std::uint64_t>(g), median - 900 - 1.5 * g,
                       median - 300 - 0.6 * g, median, median + 300 + 0.6 * g,
                       median + 900 + 1.5 * g});
  }
  // The counts add up to the 70 sessions. The tallest bin, 40, sets the sessions axis, and its
  // −7,000 is the lowest balance in the data, so the tick test depends on both.
  d.finals = {{-7000, -5000, 10}, {-5000, -3000, 40}, {-3000, -1000, 20}};
  return d;
}

// A plausible run: a crude random walk of the machine (11 points a game outside kakuhen, 350 a
// jackpot, kakuhen games free and luckier), measured the way the simulator measures it. Only
// for looking at; no test depends on its figures.
SlumpPlotData walk(std::uint64_t sessions, std::uint64_t games, std::uint64_t seed) {
  // At most a few hundred checkpoints however long the run: 10,000 games give a step of 50 and 200
  // checkpoints. Under 200 games the division gives 0, so the step is held at 1 to keep the next
  // division and the modulo below valid.
  const std::uint64_t step = std::max<std::uint64_t>(1, games / 200);
  const std::size_t checkpoints = games / step;
  // Indexed by checkpoint first and session second, so that each checkpoint's balances over all
  // the sessions can be sorted in place for its quantiles.
  std::vector<std::vector<std::int64_t>> at(checkpoints, std::vector<std::int64_t>(sessions));
  std::map<std::int64_t, std::uint64_t> finals;
  SlumpPlotData d;
  d.sessions = sessions;
  d.gamesPerSession = games;
  for (std::uint64_t s = 0; s < sessions; ++s) {
    // Each session has a generator of its own, so its course depends on the seed and its number
    // but not on how many games or sessions ran before it.
    std::mt19937_64 rng(seed * 1000003 + s);
    std::uniform_real_distribution<double> u(0, 1);
    bool kakuhen = false;
    std::int64_t balance = 0;
    SlumpPlotData::Sample sample{s, {}};
    for (std::uint64_t g = 1; g <= games; ++g) {
      if (!kakuhen) balance -= 11;
      // The chance is picked by the state before this game; only a jackpot draws again, to decide
      // the state that the following games are played in.
      if (u(rng) < (kakuhen ? 1 / 7.41 : 1 / 70.0)) {
        balance += 350;
        kakuhen = u(rng) < 0.486;
      }
      if (g % step == 0) {
        // With a step of 50, game 50 goes to row 0 and game 10,000 to row 199. Games after the
        // last whole step are played but get no checkpoint.
        at[g / step - 1][s] = balance;
        sample.balance.push_back(balance);
      }
    }
    if (s < 5) d.samples.push_back(sample);
    ++finals[balance];
  }
  for (std::size_t k = 0; k < checkpoints; ++k) {
    auto& v = at[k];
    // Sorting loses which session a balance came from. That does no harm, as the samples and the
    // final balances were already taken in the loop above.
    std::sort(v.begin(), v.end());
    // The quantile is the value at the rounded-down rank, without interpolation: for 2,000
    // sessions q(0.05) has rank 99.95 and reads v[99].
    const auto q = [&](double p) {
      return static_cast<double>(
          v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))]);
    };
    d.bands.push_back({(k + 1) * step, q(0.05), q(0.25), q(0.5), q(0.75), q(0.95)});
  }
  // Bins are one point wide and come out in ascending order because the map is sorted, leaving it
  // to the layout to gather them into wider bars.
  for (const auto& [b, n] : finals) d.finals.push_back({b, b + 1, n});
  return d;
}

// ---- reading pictures -----------------------------------------------------------------------

QImage png(const SlumpPlotData& d) {
  // Bytes that do not decode as PNG give a null image, which callers notice through isNull() or
  // the size.
  const std::string bytes = renderSlumpPlot(d, PlotFormat::Png);
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), "PNG");
}

QByteArray svg(const SlumpPlotData& d) {
  return QByteArray::fromStdString(renderSlumpPlot(d, PlotFormat::Svg));
}

// The SVG drawn by Qt's own renderer at the PNG's size.
QImage rasterised(const QByteArray& svgBytes) {
  QSvgRenderer renderer(svgBytes);
  QImage image(2400, 1400, QImage::Format_RGB32);
  // A new QImage holds undefined pixels. Black also makes whatever the SVG leaves unpainted count
  // as Ground.
  image.fill(Qt::black);
  QPainter p(&image);
  renderer.render(&p);
  return image;
}

// Pictures are 1200 x 700 logical pixels; a PNG holds two device pixels per logical one.
double ratio(const QImage& image, const Layout& l) { return image.width() / l.picture.width; }

QColor at(const QImage& image, int x, int y) { return QColor::fromRgb(image.pixel(x, y)); }

// Coarse classes of colour, wide enough to take in small differences between the two renderers.
// Other takes the rest, such as blends at edges, text and grid lines.
enum class Ink { Ground, Outer, Inner, Median, Sample, Other };

Ink inkOf(QColor c) {
  const int r = c.red(), g = c.green(), b = c.blue();
  // The order matters where ranges overlap: (10, 35, 20) fits both Ground and Outer and counts as
  // Ground. The greens leave a gap from 91 to 94, so a blend between the two bands falls to Other.
  if (r < 20 && g < 40 && b < 40) return Ink::Ground;
  if (r > 200 && g > 200 && b > 70 && b < 190) return Ink::Median;
  if (r > 150 && g < 90 && b > 150) return Ink::Sample;
  if (r < 50 && b < 70 && g >= 95 && g <= 175) return Ink::Inner;
  if (r < 50 && b < 70 && g >= 30 && g <= 90) return Ink::Outer;
  return Ink::Other;
}

struct Run {
  Ink ink;
  int from, to;  // device rows, inclusive
};

// The colour runs down one column of the chart, without the short blends at the edges and
// the lines that cross it (grid, zero line), so that what is left is the bands' order.
std::vector<Run> runsDown(const QImage& image, const Layout& l, int x) {
  // Works in two passes. The first splits the column into unbroken runs of one ink, starting and
  // ending two rows inside the chart to miss its edges; the second drops the noise and joins what
  // it had separated.
  const double k = ratio(image, l);
  std::vector<Run> raw;
  for (int y = static_cast<int>(l.chart.top * k) + 2;
       y < static_cast<int>(l.chart.bottom() * k) - 2; ++y) {
    const Ink ink = inkOf(at(image, x, y));
    if (!raw.empty() && raw.back().ink == ink) {
      raw.back().to = y;
    } else {
      raw.push_back({ink, y, y});
    }
  }
  std::vector<Run> runs;
  for (const Run& r : raw) {
    // Runs of one or two rows are dropped as blends, but the median is kept however thin, since it
    // is a line and not an area.
    if (r.ink == Ink::Other || (r.to - r.from < 2 && r.ink != Ink::Median)) continue;
    // Joins the pieces of a band cut by a crossing line: Outer 100–149, Other 150–151 and Outer
    // 152–200 become one Outer run from 100 to 200.
    if (!runs.empty() && runs.back().ink == r.ink) {
      runs.back().to = r.to;
    } else {
      runs.push_back(r);
    }
  }
  return runs;
}

std::vector<Ink> inksOf(const std::vector<Run>& runs) {
  std::vector<Ink> inks;
  for (const Run& r : runs) inks.push_back(r.ink);
  return inks;
}

// ---- what an SVG says -------------------------------------------------------------------------

struct SvgText {
  QString text;
  QPointF at;
  QTransform transform;
  QFont font;
  QColor fill;
};

QFont fontOf(const QXmlStreamAttributes& a) {
  QStringList families;
  // The list is comma-separated with quoted names. The generic sans-serif is left out, so the
  // count of families tells how many real faces are named.
  for (QString f : a.value(QStringLiteral("font-family")).toString().split(u',')) {
    f = f.trimmed();
    f.remove(u'\'');
    if (f != QStringLiteral("sans-serif")) families << f;
  }
  QFont font;
  font.setFamilies(families);
  // toInt() yields 0 for anything but a plain whole number, so size and weight must be written
  // without a unit or a fraction.
  font.setPixelSize(a.value(QStringLiteral("font-size")).toInt());
  font.setWeight(static_cast<QFont::Weight>(a.value(QStringLiteral("font-weight")).toInt()));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QTransform transformOf(QStringView attribute) {
  // SVG's matrix(a,b,c,d,e,f) has the same order as QTransform's six-number constructor, so the
  // values pass straight through. A missing attribute, or one without exactly six numbers, gives
  // the identity.
  static const QRegularExpression matrix(QStringLiteral(R"(matrix\(([^)]*)\))"));
  const auto m = matrix.match(attribute);
  if (!m.hasMatch()) return {};
  const QStringList v = m.captured(1).split(u',');
  if (v.size() != 6) return {};
  return QTransform(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(),
                    v[4].toDouble(), v[5].toDouble());
}

struct SvgDocument {
  QString error;  // empty when the XML is well formed
  QString root, viewBox, title;
  std::map<QString, int> elements;
  std::vector<SvgText> texts;

  // Returns the first text that matches exactly, or null. The pointer leads into texts, so it is
  // good only while the document lives and texts is left unchanged.
  const SvgText* text(const QString& t) const {
    for (const SvgText& s : texts) {
      if (s.text == t) return &s;
    }
    return nullptr;
  }
};

SvgDocument parse(const QByteArray& bytes) {
  SvgDocument doc;
  QXmlStreamReader xml(bytes);
  // The identity at the bottom stands for text outside any group and keeps back() valid after the
  // last group closes. A text takes the transform of its innermost group only; nested transforms
  // are not multiplied.
  std::vector<QTransform> groups{QTransform()};
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      const QString name = xml.name().toString();
      const auto a = xml.attributes();
      ++doc.elements[name];
      if (doc.root.isEmpty()) {
        doc.root = name;
        doc.viewBox = a.value(QStringLiteral("viewBox")).toString();
      }
      // Pushed even for a group without a transform, so that each closing g has an entry to pop.
      if (name == QStringLiteral("g"))
        groups.push_back(transformOf(a.value(QStringLiteral("transform"))));
      // readElementText() reads past the closing tag, so the loop does not meet the end of a title
      // or text. A child element inside one raises an XML error, which ends up in doc.error.
      if (name == QStringLiteral("title")) doc.title = xml.readElementText();
      if (name == QStringLiteral("text")) {
        SvgText t;
        t.at = {a.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("y")).toDouble()};
        t.transform = groups.back();
        t.font = fontOf(a);
        t.fill = QColor(a.value(QStringLiteral("fill")).toString());
        t.text = xml.readElementText();
        doc.texts.push_back(t);
      }
    } else if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("g")) {
      groups.pop_back();
    }
  }
  // An error also makes atEnd() true and so ends the loop; what was read before it stays in the
  // document.
  if (xml.hasError()) doc.error = xml.errorString();
  return doc;
}

// How well `text`, drawn as the SVG says (face, size, colour, place, rotation), matches the
// PNG there: the best overlap of their inked pixels within a few pixels of that place.
double textMatch(const QImage& picture, const SvgText& t) {
  QImage alone(picture.size(), QImage::Format_RGB32);
  alone.fill(Qt::black);
  // A ratio of 2 for a picture 2,400 pixels wide lets the text be drawn in the SVG's logical
  // coordinates and still land on the PNG's device pixels.
  alone.setDevicePixelRatio(picture.width() / 1200.0);
  {
    QPainter p(&alone);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setTransform(t.transform);
    p.setFont(t.font);
    p.setPen(t.fill);
    p.drawText(t.at, t.text);
  }
  // Judges by the brightest channel, so coloured text counts as well as white, while the faint
  // fringe of antialiasing does not.
  const auto inked = [](QRgb c) { return std::max({qRed(c), qGreen(c), qBlue(c)}) > 110; };
  QRect box;
  for (int y = 0; y < alone.height(); ++y) {
    for (int x = 0; x < alone.width(); ++x) {
      if (inked(alone.pixel(x, y))) box |= QRect(x, y, 1, 1);
    }
  }
  // Text that left no ink, for instance with no glyphs or outside the picture, matches nothing and
  // must not reach the division below.
  if (box.isEmpty()) return 0;
  double best = 0;
  // Tries 49 shifts and takes shared ink over combined ink within the text's box: 900 shared of
  // 1,000 inked pixels give 0.9. Foreign ink in the box lowers the score, so a line crossing the
  // text counts against it.
  for (int dy = -3; dy <= 3; ++dy) {
    for (int dx = -3; dx <= 3; ++dx) {
      int both = 0, either = 0;
      for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
          const bool a = inked(alone.pixel(x, y));
          const QPoint q(x + dx, y + dy);
          const bool b = picture.rect().contains(q) && inked(picture.pixel(q));
          both += a && b;
          either += a || b;
        }
      }
      best = std::max(best, either == 0 ? 0.0 : static_cast<double>(both) / either);
    }
  }
  return best;
}

// ---- file names -------------------------------------------------------------------------------

TEST(SlumpFormat, ComesFromTheExtensionInAnyCase) {
  struct Case {
    const char* path;
    std::optional<PlotFormat> format;
  };
  // The refusals cover an extension that is not last, a bare word without a dot, a name that is
  // nothing but the extension, and a dot that belongs to a directory.
  const Case cases[] = {
      {"slump.png", PlotFormat::Png},
      {"out/run 1/SLUMP.PNG", PlotFormat::Png},
      {"slump.svg", PlotFormat::Svg},
      {"./a.b.Svg", PlotFormat::Svg},
      {"slump.jpg", std::nullopt},
      {"slump.png.tmp", std::nullopt},
      {"png", std::nullopt},
      {".png", std::nullopt},
      {"plots.png/slump", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plotFormatFor(c.path), c.format) << c.path;
  }
}

// ---- the layout, and the inputs that could break it ---------------------------------------------

std::vector<std::pair<const char*, SlumpPlotData>> awkwardInputs() {
  std::vector<std::pair<const char*, SlumpPlotData>> cases;
  cases.emplace_back("a ramp", ramp());
  {
    SlumpPlotData d;
    d.sessions = 1;
    d.gamesPerSession = 1;
    // All five quantiles coincide, as one session must give, so the bands have no height.
    d.bands = {{1, -11, -11, -11, -11, -11}};
    d.samples = {{0, {-11}}};
    d.finals = {{-11, -10, 1}};
    cases.emplace_back("one session of one game", d);
  }
  {
    SlumpPlotData d = ramp();
    d.bands.resize(1);
    d.samples = {{0, {-400}}};
    cases.emplace_back("one checkpoint", d);
  }
  {
    SlumpPlotData d;
    d.sessions = 50;
    d.gamesPerSession = 400;
    // Lowest and highest balance are equal here, so the axis cannot take its length from the data
    // and must still end up with from below to.
    for (std::uint64_t g = 100; g <= 400; g += 100) d.bands.push_back({g, 0, 0, 0, 0, 0});
    d.samples = {{0, {0, 0, 0, 0}}};
    d.finals = {{0, 1, 50}};
    cases.emplace_back("every balance 0", d);
  }
  {
    constexpr auto lo = std::numeric_limits<std::int64_t>::min();
    constexpr auto hi = std::numeric_limits<std::int64_t>::max();
    SlumpPlotData d;
    d.sessions = std::numeric_limits<std::uint64_t>::max();
    d.gamesPerSession = std::numeric_limits<std::uint64_t>::max();
    // The doubles stay just inside the signed range, which ends near 9.22e18, while the samples
    // reach its very ends.
    d.bands = {{d.gamesPerSession / 2, -9e18, -1e18, 0, 1e18, 9e18},
               {d.gamesPerSession, -9.2e18, -2e18, 1, 2e18, 9.2e18}};
    d.samples = {{0, {lo, hi}}, {1, {hi, lo}}};
    // The first bin's width, 0 − lo, does not fit a signed 64-bit integer, and the two counts add
    // up to one more than the unsigned maximum, so a plain sum would wrap to 0.
    d.finals = {{lo, 0, std::numeric_limits<std::uint64_t>::max()}, {0, hi, 1}};
    cases.emplace_back("the whole 64-bit range", d);
  }
  {
    SlumpPlotData d = ramp();
    // The bands move to about −10,000,000 but keep their height of a few thousand. As the axis
    // must still show 0, they shrink to a sliver.
    for (auto& b : d.bands) {
      for (double* q : {&b.q05, &b.q25, &b.q50, &b.q75, &b.q95}) *q -= 1e7;
    }
    d.finals = {{-10'007'000, -10'001'000, 70}};
    cases.emplace_back("far below 0", d);
  }
  {
    SlumpPlotData d = ramp();
    d.bands[3].q50 = std::numeric_limits<double>::quiet_NaN();
    d.bands[4].q95 = std::numeric_limits<double>::infinity();
    d.samples = {{0, {1, 2}}, {1, std::vector<std::int64_t>(40, -100)}, {2, {}}};
    // One bin of no width, one that runs backwards and one that holds no sessions. The samples
    // above have 2, 40 and 0 balances against ten checkpoints.
    d.finals = {{-3000, -3000, 5}, {-2000, -2500, 5}, {-1000, 0, 0}};
    cases.emplace_back("ragged: not finite, short and long samples, empty bins", d);
  }
  {
    SlumpPlotData d = ramp();
    // The bands span only −6,450 to 650 at the widest, so a scale built from them alone would put
    // both lines outside the chart.
    d.samples = {{0, std::vector<std::int64_t>(10, 30'000)},
                 {1, std::vector<std::int64_t>(10, -30'000)}};
    cases.emplace_back("samples far beyond the bands", d);
  }
  {
    SlumpPlotData d = ramp();
    d.bands.clear();
    cases.emplace_back("no checkpoints", d);
  }
  cases.emplace_back("nothing at all", SlumpPlotData{});
  return cases;
}

bool roundStep(double step) {
  if (step < 1) return false;
  // The small addend keeps a logarithm that comes out just under a whole number from losing a
  // power of ten: 1,000 could otherwise read as 10 × 100 and be refused. 2,000 gives m = 2 and
  // passes; 2,500 gives 2.5 and fails.
  const double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double m = step / magnitude;
  return std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 5) < 1e-9;
}

// "−12,500" back to -12500, or NaN unless grouped by threes.
double valueOf(const std::string& label) {
  // The label must use the true minus sign U+2212; an ASCII hyphen or an ungrouped "1000" gives
  // NaN. NaN equals nothing, so the caller's comparison fails.
  static const QRegularExpression grouped(QStringLiteral("^\u2212?\\d{1,3}(,\\d{3})*$"));
  QString text = QString::fromStdString(label);
  if (!grouped.match(text).hasMatch()) return std::nan("");
  text.replace(QChar(0x2212), u'-').remove(u',');
  return text.toDouble();
}

// A failed ASSERT leaves only this helper, and the calling test goes on. The two here must come
// first, since the step is read from the first two ticks.
void expectRoundAxis(const Layout::Axis& axis, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_LT(axis.from, axis.to);
  ASSERT_GE(axis.ticks.size(), 2u);
  const double step = axis.ticks[1].value - axis.ticks[0].value;
  EXPECT_TRUE(roundStep(step)) << step;
  for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
    const auto& t = axis.ticks[i];
    EXPECT_GE(t.value, axis.from);
    EXPECT_LE(t.value, axis.to);
    EXPECT_DOUBLE_EQ(t.value, axis.ticks[0].value + static_cast<double>(i) * step);
    // Each tick is a multiple of the step, not merely evenly spaced: 300, 1,300, 2,300 would pass
    // the line above but not this one.
    EXPECT_DOUBLE_EQ(std::fmod(t.value, step), 0.0) << t.value;
    EXPECT_DOUBLE_EQ(valueOf(t.label), t.value) << t.label;
  }
}

bool inside(const Layout::Box& inner, const Layout::Box& outer) {
  return inner.width > 0 && inner.height > 0 && inner.left >= outer.left &&
         inner.top >= outer.top && inner.right() <= outer.right() &&
         inner.bottom() <= outer.bottom();
}

TEST(SlumpLayout, HoldsEveryInputOnRoundAxesInsideThePicture) {
  for (const auto& [name, d] : awkwardInputs()) {
    SCOPED_TRACE(name);
    const Layout l = layoutSlumpPlot(d);
    EXPECT_TRUE(inside(l.chart, l.picture));
    EXPECT_TRUE(inside(l.histogram, l.picture));
    EXPECT_LT(l.chart.right() + 20, l.histogram.left) << "apart";
    EXPECT_EQ(l.chart.top, l.histogram.top) << "one balance scale";
    EXPECT_EQ(l.chart.bottom(), l.histogram.bottom()) << "one balance scale";

    expectRoundAxis(l.games, "games");
    expectRoundAxis(l.balance, "balance");
    expectRoundAxis(l.sessions, "sessions");
    EXPECT_EQ(l.games.from, 0);
    EXPECT_EQ(l.sessions.from, 0);
    // Compared exactly, because the tick at the origin must be 0 itself and not a rounding
    // remainder, which would also spoil its label.
    const auto zero = std::find_if(l.balance.ticks.begin(), l.balance.ticks.end(),
                                   [](const auto& t) { return t.value == 0; });
    ASSERT_NE(zero, l.balance.ticks.end()) << "every session starts at 0";
    EXPECT_EQ(zero->label, "0");

    // Everything drawn lies on the scales.
    for (const auto& b : d.bands) {
      EXPECT_LE(static_cast<double>(b.game), l.games.to);
      for (const double q : {b.q05, b.q25, b.q50, b.q75, b.q95}) {
        if (!std::isfinite(q)) continue;
        // Pictures count y downwards, so the highest balance has the smallest y and is held
        // against the top.
        EXPECT_GE(l.yOfBalance(q), l.chart.top);
        EXPECT_LE(l.yOfBalance(q), l.chart.bottom());
      }
    }
    for (const auto& s : d.samples) {
      // A sample's balance i belongs to checkpoint i, so balances beyond the last band have no
      // game to be drawn at and are not checked.
      for (std::size_t i = 0; i < std::min(s.balance.size(), d.bands.size()); ++i) {
        const double y = l.yOfBalance(static_cast<double>(s.balance[i]));
        EXPECT_GE(y, l.chart.top);
        EXPECT_LE(y, l.chart.bottom());
      }
    }
    for (const auto& bar : l.bars) {
      EXPECT_GE(l.yOfBalance(bar.to), l.histogram.top);
      EXPECT_LE(l.yOfBalance(bar.from), l.histogram.bottom());
      EXPECT_LE(l.xOfSessions(static_cast<double>(bar.count)), l.histogram.right());
    }
  }
}

TEST(SlumpLayout, TicksAreRoundAndGroupedByThousands) {
  const Layout l = layoutSlumpPlot(ramp());
  const auto labels = [](const Layout::Axis& axis) {
    std::vector<std::string> out;
    for (const auto& t : axis.ticks) out.push_back(t.label);
    return out;
  };
  EXPECT_EQ(labels(l.games), (std::vector<std::string>{"0", "200", "400", "600", "800", "1,000"}));
  // The data run from −7,000, the low end of the first bin, to 650, the upper quantile at game
  // 100, which a step of 1,000 rounds out to 1,000.
  EXPECT_EQ(labels(l.balance),
            (std::vector<std::string>{"−7,000", "−6,000", "−5,000", "−4,000", "−3,000", "−2,000",
                                      "−1,000", "0", "1,000"}));
  EXPECT_EQ(labels(l.sessions), (std::vector<std::string>{"0", "20", "40"}));
}

// ---- the picture ----------------------------------------------------------------------------

TEST(SlumpPicture, IsAPngAtTwiceTheLogicalSizeOnTheBlackOfSpace) {
  const QImage image = png(ramp());
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(2400, 1400));
  // 192 dots per inch divided by 0.0254 metres per inch is 7,559 dots per metre.
  EXPECT_NEAR(image.dotsPerMeterX(), 7559, 1) << "192 dots per inch";
  EXPECT_EQ(at(image, 4, 4), QColor(Qt::black));
  EXPECT_EQ(at(image, 2395, 1395), QColor(Qt::black));
}

// The median in the Eco yellow, between the inner band, between the outer band, exactly where
// the scales put them; in the PNG and in the SVG alike.
TEST(SlumpPicture, MedianLiesInsideItsBands) {
  const SlumpPlotData d = ramp();
  const Layout l = layoutSlumpPlot(d);
  const std::pair<const char*, QImage> pictures[] = {{"png", png(d)}, {"svg", rasterised(svg(d))}};
  for (const auto& [format, image] : pictures) {
    const double k = ratio(image, l);
    // Games 300, 500 and 700 lie between the axis ticks at multiples of 200; index 9 is game
    // 1,000, the last checkpoint.
    for (const std::size_t i : {2u, 4u, 6u, 9u}) {
      const auto& b = d.bands[i];
      SCOPED_TRACE(::testing::Message() << format << ", game " << b.game);
      // The bands end at the last checkpoint, so that column is read three device pixels to the
      // left, inside the fill.
      const int x = static_cast<int>(std::lround(l.xOfGame(static_cast<double>(b.game)) * k)) -
                    (i == d.bands.size() - 1 ? 3 : 0);
      const auto runs = runsDown(image, l, x);
      ASSERT_EQ(inksOf(runs), (std::vector<Ink>{Ink::Ground, Ink::Outer, Ink::Inner, Ink::Median,
                                                Ink::Inner, Ink::Outer, Ink::Ground}));
      const auto row = [&](double balance) { return l.yOfBalance(balance) * k; };
      EXPECT_NEAR(runs[1].from, row(b.q95), 3);
      EXPECT_NEAR(runs[2].from, row(b.q75), 3);
      // The median is a stroke with some thickness, so its run must enclose the exact row, whereas
      // band edges may be three device pixels off.
      EXPECT_LE(runs[3].from, row(b.q50));
      EXPECT_GE(runs[3].to, row(b.q50));
      EXPECT_NEAR(runs[4].to, row(b.q25), 3);
      EXPECT_NEAR(runs[5].to, row(b.q05), 3);
    }
  }
}

TEST(SlumpPicture, SampleSessionsAreThinMagentaLinesFromTheOrigin) {
  SlumpPlotData d = ramp();
  d.samples = {{0, std::vector<std::int64_t>(10, 500)}};  // above every band
  const Layout l = layoutSlumpPlot(d);
  const QImage image = png(d);
  const double k = ratio(image, l);
  // Counts the sample-coloured rows among the 13 around the expected one. The upper limit is
  // applied only on the level stretch, since a sloping line covers more rows of a column.
  const auto inkNear = [&](double game, double balance) {
    const int x = static_cast<int>(l.xOfGame(game) * k);
    const int y = static_cast<int>(std::lround(l.yOfBalance(balance) * k));
    int rows = 0;
    for (int dy = -6; dy <= 6; ++dy) rows += inkOf(at(image, x, y + dy)) == Ink::Sample;
    return rows;
  };
  // At these games the upper edge of the bands is at 25, −600 and −1,475, so the line at 500 runs
  // over bare ground.
  for (const double game : {350.0, 600.0, 950.0}) {
    SCOPED_TRACE(game);
    const int rows = inkNear(game, 500);
    EXPECT_GE(rows, 1) << "the line is there";
    EXPECT_LE(rows, 4) << "and thin";
  }
  // From (0, 0) it rises to 500 by game 100.
  EXPECT_GE(inkNear(50, 250), 1);
}

TEST(SlumpPicture, HistogramBarsAreInProportion) {
  struct Case {
    const char* name;
    std::vector<SlumpPlotData::Bin> finals;
    std::vector<Layout::Bar> bars;
  };
  std::vector<SlumpPlotData::Bin> fine;
  // A thousand bins with one session each, −5,000 to −4,001, should come back as ten bars of 100
  // sessions, and the lone bin of 300 as a bar from −2,000 to −1,900.
  for (std::int64_t b = -5000; b < -4000; ++b) fine.push_back({b, b + 1, 1});
  fine.push_back({-2000, -1999, 300});
  std::vector<Layout::Bar> gathered;
  for (double from = -5000; from < -4000; from += 100) gathered.push_back({from, from + 100, 100});
  gathered.push_back({-2000, -1900, 300});
  const Case cases[] = {
      {"wide bins, drawn as they are",
       ramp().finals,
       {{-7000, -5000, 10}, {-5000, -3000, 40}, {-3000, -1000, 20}}},
      {"one-point bins, gathered into round bars", fine, gathered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlumpPlotData d = ramp();
    d.finals = c.finals;
    const Layout l = layoutSlumpPlot(d);
    // Must stop the test on a mismatch, as the loop below indexes both lists by the same number.
    ASSERT_EQ(l.bars.size(), c.bars.size());
    for (std::size_t i = 0; i < c.bars.size(); ++i) {
      EXPECT_EQ(l.bars[i].from, c.bars[i].from);
      EXPECT_EQ(l.bars[i].to, c.bars[i].to);
      EXPECT_EQ(l.bars[i].count, c.bars[i].count);
    }

    const QImage image = png(d);
    const double k = ratio(image, l);
    for (const auto& bar : l.bars) {
      SCOPED_TRACE(bar.from);
      const int y = static_cast<int>((l.yOfBalance(bar.from) + l.yOfBalance(bar.to)) / 2 * k);
      // Starts two device pixels right of the axis, at the middle row of the bar, and walks right
      // while the colour stays the bars' green. The width is tested first so that no pixel past
      // the image is read.
      int end = static_cast<int>(l.histogram.left * k) + 2;
      while (end + 1 < image.width() && at(image, end + 1, y).green() > 100 &&
             at(image, end + 1, y).red() < 60) {
        ++end;
      }
      EXPECT_NEAR(end / k, l.xOfSessions(static_cast<double>(bar.count)), 1.5);
      // Without this a missing bar could pass: the walk would stop where it began, about one
      // logical pixel from the axis, close to the expected end of a very short bar.
      EXPECT_GT(l.xOfSessions(static_cast<double>(bar.count)) - l.histogram.left, 20);
    }
  }
}

TEST(SlumpPicture, AxesTitleAndLegendAreLabelled) {
  SlumpPlotData d = ramp();
  // A single sample, so the legend must use the singular "1 sample session".
  d.samples = {{0, std::vector<std::int64_t>(10, 500)}};
  const QImage image = png(d);
  const SvgDocument doc = parse(svg(d));
  const char* texts[] = {"games",         "eco points",       "sessions",
                         "final balance", "median",           "−4,000",
                         "1,000",         "1 sample session", "Ramp: 70 sessions of 1,000 games"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const SvgText* t = doc.text(QString::fromUtf8(text));
    ASSERT_NE(t, nullptr) << "in the SVG";
    // Text that stands more than once, such as "1,000" on two axes, is compared at the place of
    // its first occurrence in the SVG.
    EXPECT_GT(textMatch(image, *t), 0.85) << "in the PNG, in the same place and face";
  }
  // Quarter-turned, along the balance axis.
  const SvgText* eco = doc.text(QStringLiteral("eco points"));
  // The loop above has already stopped the test if this text is absent, so the pointer is not
  // null. An m12 of −1 turns the writing direction to point up the picture.
  EXPECT_NEAR(eco->transform.m12(), -1, 1e-9);
}

TEST(SlumpPicture, DefaultTitleCountsSessionsAndGames) {
  struct Case {
    std::uint64_t sessions, games;
    const char* title;
  };
  const Case cases[] = {
      {1, 1, "QUINDARO: 1 session of 1 game"},
      {1000, 10000, "QUINDARO: 1,000 sessions of 10,000 games"},
  };
  for (const Case& c : cases) {
    SlumpPlotData d = ramp();
    // An empty title asks for the default one. It must appear both in the title element and as
    // drawn text, with singular words for a count of 1.
    d.title.clear();
    d.sessions = c.sessions;
    d.gamesPerSession = c.games;
    const SvgDocument doc = parse(svg(d));
    EXPECT_EQ(doc.title, QString::fromUtf8(c.title));
    EXPECT_NE(doc.text(QString::fromUtf8(c.title)), nullptr);
  }
}

TEST(SlumpSvg, IsWellFormedVectorGraphicsOfTheSameLayout) {
  const SvgDocument doc = parse(svg(ramp()));
  ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
  EXPECT_EQ(doc.root, QStringLiteral("svg"));
  EXPECT_EQ(doc.viewBox, QStringLiteral("0 0 1200 700"));
  // at() throws when the document has no such element, which also fails the test, instead of
  // quietly adding a 0 as [] would.
  EXPECT_GE(doc.elements.at(QStringLiteral("path")), 2) << "the two bands";
  EXPECT_GE(doc.elements.at(QStringLiteral("polyline")), 10) << "median, grid, axes";
  EXPECT_GE(doc.elements.at(QStringLiteral("rect")), 3) << "the bars";
  EXPECT_GE(doc.texts.size(), 20u);
  for (const SvgText& t : doc.texts) {
    // value(0) gives an empty string for an empty list, so a text without a family fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(t.font.families().value(0), QStringLiteral("M PLUS 1")) << t.text.toStdString();
    EXPECT_GE(t.font.families().size(), 2) << "with fallbacks";
  }
  EXPECT_TRUE(QSvgRenderer(svg(ramp())).isValid());
}

// Every awkward input gives a whole picture in both formats, and nothing of the data strays
// out of the chart.
TEST(SlumpPicture, AwkwardInputsGiveAWholePicture) {
  for (const auto& [name, d] : awkwardInputs()) {
    SCOPED_TRACE(name);
    const QImage image = png(d);
    ASSERT_EQ(image.size(), QSize(2400, 1400));
    const SvgDocument doc = parse(svg(d));
    EXPECT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
    EXPECT_NE(doc.text(QStringLiteral("games")), nullptr);

    const Layout l = layoutSlumpPlot(d);
    const double k = ratio(image, l);
    // The chart grown by four device pixels on each side, room for the thickness and soft edges of
    // lines that run along its border.
    const QRect chart(
        QPoint(static_cast<int>(l.chart.left * k) - 4, static_cast<int>(l.chart.top * k) - 4),
        QPoint(static_cast<int>(l.chart.right() * k) + 4,
               static_cast<int>(l.chart.bottom() * k) + 4));
    // The strip above the chart, where the legend may show the same two colours. Anywhere else,
    // the histogram included, they count as stray.
    const QRect legend(0, 0, image.width(), chart.top() - 4);
    int lines = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const Ink ink = inkOf(at(image, x, y));
        if (ink != Ink::Median && ink != Ink::Sample) continue;
        if (chart.contains(x, y)) {
          ++lines;
        } else {
          EXPECT_TRUE(legend.contains(x, y)) << "stray line at " << x << "," << y;
          // Stops at the first stray pixel; one misplaced line could otherwise report thousands.
          if (!legend.contains(x, y)) return;
        }
      }
    }
    // Works both ways: data must leave a line in the chart, and the inputs with neither bands nor
    // samples must leave none.
    EXPECT_EQ(lines > 0, !d.bands.empty() || !d.samples.empty());
  }
}

TEST(OffscreenGui, LeavesAnExistingApplicationAlone) {
  // The application made in main, so a second OffscreenGui created and destroyed here must neither
  // replace it nor take it down.
  QGuiApplication* before = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(before, nullptr);
  { OffscreenGui again; }
  EXPECT_EQ(QCoreApplication::instance(), before);
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  EXPECT_FALSE(png(ramp()).isNull()) << "still drawing after it went";
}

// QUINDARO_PLOT_DIR=dir writes example pictures there, to look at.
TEST(SlumpPicture, WritesExamplesWhenAsked) {
  const char* dir = std::getenv("QUINDARO_PLOT_DIR");
  if (dir == nullptr) GTEST_SKIP() << "set QUINDARO_PLOT_DIR to keep pictures";
  // The ASSERT returns from the lambda alone, so one file that cannot be opened fails the test but
  // the others are still written. The directory must exist, as opening a file does not create it.
  const auto save = [&](const std::string& name, const std::string& bytes) {
    QFile f(QString::fromUtf8(dir) + u'/' + QString::fromStdString(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  };
  SlumpPlotData d = walk(2000, 10000, 7);
  save("walk.png", renderSlumpPlot(d, PlotFormat::Png));
  save("walk.svg", renderSlumpPlot(d, PlotFormat::Svg));
  int i = 0;
  // Files are numbered in list order, because the case names contain spaces and punctuation.
  for (const auto& [name, c] : awkwardInputs()) {
    save("awkward-" + std::to_string(i++) + ".png", renderSlumpPlot(c, PlotFormat::Png));
  }
}

}  // namespace
}  // namespace quindaro::sim

int main(int argc, char* argv[]) {
  // The helper under test brings up the application the drawing needs, as the simulator does.
  quindaro::sim::OffscreenGui gui;
  ::testing::InitGoogleTest(&argc, argv);
  // The result is worked out while gui is still alive; it is destroyed only when main returns,
  // after the last picture has been drawn.
  return RUN_ALL_TESTS();
}
