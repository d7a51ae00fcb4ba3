#pragma once

#include <QAccessible>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/machine_host.h"
#include "app/machine_window.h"
#include "support/scripted_draws.h"

namespace quindaro::apptest {

// One machine window over a host with seeded draws, on the virtual clock unless a host clock
// is given (which must outlive the rig).
struct Rig {
  explicit Rig(const QString& homePage = QString(), HostClock* clock = nullptr,
               std::uint64_t seed = 7)
      : draws(seed), host(draws, clock), window(host, homePage) {}

  SeededDrawer draws;
  MachineHost host;
  MachineWindow window;
};

// A rectangle given in twips, in logical pixels.
inline QRectF twips(double left, double top, double width, double height) {
  return {left / 15, top / 15, width / 15, height / 15};
}

// The window as painted, at the screen's device pixel ratio.
QImage grab(QWidget& widget);
// The colour at a point given in logical pixels.
QColor pixelAt(const QImage& image, QPointF logical);
bool near(const QColor& colour, QRgb expected, int tolerance);
// Whether some pixel inside the logical rectangle is within tolerance of the colour.
bool anyPixelNear(const QImage& image, const QRectF& logical, QRgb expected, int tolerance);
// How many device pixels differ between two images inside the logical rectangle.
int differingPixels(const QImage& a, const QImage& b, const QRectF& logical);

// The canvas's readable items (labels, and labels read as one), in the order a screen reader
// meets them.
std::vector<QAccessibleInterface*> readableLabels(MachineWindow& window);
QStringList names(const std::vector<QAccessibleInterface*>& labels);
// The value a board row reads after its caption, which it names in words ("そうかいてんすう 16"
// gives "16" for 総回転数).
QString boardValue(MachineWindow& window, const QString& caption);
// The three reels as the strip shows them, from their line read in words ("リール かん 5 6"
// gives 環, ５, ６).
QStringList reelNames(MachineWindow& window);

// Runs the event loop until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 30000);

}  // namespace quindaro::apptest
