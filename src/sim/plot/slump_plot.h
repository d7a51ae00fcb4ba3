#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/plot/slump_plot_data.h"

class QGuiApplication;
class QPainter;

namespace quindaro::sim {

enum class PlotFormat { Png, Svg };

// The format a plot file's name asks for by its extension (.png or .svg, in any case);
// nothing for any other name.
std::optional<PlotFormat> plotFormatFor(std::string_view path);

// Where everything goes in the picture, in logical pixels (PNG files carry twice as many):
// the same for PNG and SVG. Measuring the labels needs a QGuiApplication.
struct SlumpPlotLayout {
  struct Box {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
  };
  struct Tick {
    double value = 0;
    std::string label;  // grouped by thousands, with a true minus sign: "−12,500"
  };
  // A linear scale from `from` to `to` (left to right, or bottom to top), with round ticks.
  struct Axis {
    double from = 0, to = 1;
    std::vector<Tick> ticks;
  };
  // One bar of the histogram as drawn: counts of fine bins are gathered into wider bars of
  // round width, so that no bar is too thin to see.
  struct Bar {
    double from = 0, to = 0;  // balances from <= b < to
    std::uint64_t count = 0;
  };

  Box picture;    // the whole picture
  Box chart;      // the balance against games
  Box histogram;  // the final balances, on the chart's balance scale
  Axis games;     // the chart's horizontal scale
  Axis balance;   // the vertical scale of both the chart and the histogram
  Axis sessions;  // the histogram's horizontal scale, from 0
  std::vector<Bar> bars;

  double xOfGame(double game) const;
  double yOfBalance(double balance) const;
  double xOfSessions(double count) const;
};

// The picture's size in logical pixels: the files' is 1200 x 700; a window may draw the same
// graph at its own size, with text at the same sizes.
struct SlumpPlotSize {
  double width = 1200;
  double height = 700;
};

SlumpPlotLayout layoutSlumpPlot(const SlumpPlotData& data, SlumpPlotSize size = {});

// Draws the graph with its top-left corner at the painter's origin, as the files have it.
// Needs a QGuiApplication.
void paintSlumpPlot(QPainter& painter, const SlumpPlotData& data, SlumpPlotSize size);

// The bytes of the picture file: a PNG of 1200 x 700 logical pixels drawn at a device pixel
// ratio of 2, or an SVG of the same layout. Needs a QGuiApplication (see OffscreenGui);
// throws std::logic_error without one.
std::string renderSlumpPlot(const SlumpPlotData& data, PlotFormat format);

// Brings up the QGuiApplication that drawing text needs, for as long as it lives: on Qt's
// offscreen platform unless QT_QPA_PLATFORM names another. Where the process already has an
// application it does nothing. Make it on the main thread, before drawing. The platform is
// passed as an argument, never put into the environment, so threads that read the
// environment meanwhile are not raced.
class OffscreenGui {
 public:
  OffscreenGui();
  ~OffscreenGui();
  OffscreenGui(const OffscreenGui&) = delete;
  OffscreenGui& operator=(const OffscreenGui&) = delete;

 private:
  // QGuiApplication keeps argc and argv for its whole life and may rewrite them.
  int argc_ = 0;
  char program_[13] = "quindaro-sim";
  char platformOption_[10] = "-platform";
  char platform_[10] = "offscreen";
  char* argv_[4] = {};
  std::unique_ptr<QGuiApplication> app_;
};

}  // namespace quindaro::sim
