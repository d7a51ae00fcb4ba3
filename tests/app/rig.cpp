/*
 * Reads a machine window back as a user meets it, either as painted pixels or as accessible names,
 * so that tests can compare what is shown. The pixel helpers take logical coordinates and scale
 * them by the image's device pixel ratio. The name helpers collect the canvas's static-text
 * children, find a board row or the reels by its spoken prefix, and turn the words back into
 * written text in the canvas's current spoken language.
 */
#include "rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <cstdlib>

#include "app/machine_canvas.h"
#include "machine/layout.h"
#include "machine/reading.h"
#include "narration/phrases.h"
#include "narration/spoken.h"

namespace quindaro::apptest {

QImage grab(QWidget& widget) { return widget.grab().toImage(); }

QColor pixelAt(const QImage& image, QPointF logical) {
  const qreal dpr = image.devicePixelRatio();
  // Scaled, then rounded to the nearest device pixel: at a ratio of 1.5, logical (10, 10) reads
  // pixel (15, 15).
  return image.pixelColor((logical * dpr).toPoint());
}

bool near(const QColor& colour, QRgb expected, int tolerance) {
  // The tolerance is inclusive and applies to each channel separately; alpha is ignored.
  return std::abs(colour.red() - qRed(expected)) <= tolerance &&
         std::abs(colour.green() - qGreen(expected)) <= tolerance &&
         std::abs(colour.blue() - qBlue(expected)) <= tolerance;
}

namespace {
QRect devicePixels(const QImage& image, const QRectF& logical) {
  const qreal dpr = image.devicePixelRatio();
  const QRectF r(logical.topLeft() * dpr, logical.size() * dpr);
  // Partly covered pixels count: at a ratio of 1.5, x from 1 to 2 becomes 1.5 to 3 and takes in
  // columns 1 and 2. Clipping to the image leaves nothing to scan for a rectangle wholly outside
  // it.
  return r.toAlignedRect().intersected(image.rect());
}
}  // namespace

bool anyPixelNear(const QImage& image, const QRectF& logical, QRgb expected, int tolerance) {
  const QRect r = devicePixels(image, logical);
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (near(image.pixelColor(x, y), expected, tolerance)) return true;
    }
  }
  return false;
}

int differingPixels(const QImage& a, const QImage& b, const QRectF& logical) {
  // Clipped to the first image only, so both images must have the same size and pixel ratio.
  const QRect r = devicePixels(a, logical);
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    }
  }
  return n;
}

std::vector<QAccessibleInterface*> readableLabels(MachineWindow& window) {
  std::vector<QAccessibleInterface*> labels;
  QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(window.canvas());
  if (canvas == nullptr) return labels;
  for (int i = 0; i < canvas->childCount(); ++i) {
    QAccessibleInterface* child = canvas->child(i);
    if (child->role() == QAccessible::StaticText) labels.push_back(child);
  }
  return labels;
}

QStringList names(const std::vector<QAccessibleInterface*>& labels) {
  QStringList out;
  for (QAccessibleInterface* label : labels) out << label->text(QAccessible::Name);
  return out;
}

QString boardValue(MachineWindow& window, const QString& caption) {
  // A row is named in words: its caption's reading, then its value.
  const Language language = window.canvas()->spokenLanguage();
  // The trailing space stops a caption from matching a longer one that begins with it, and leaves
  // only the value after the prefix.
  const QString row =
      QString::fromStdString(spokenCaption(language, caption.toStdString())) + QLatin1Char(' ');
  // A negative value's sign is said in words where the voice would skip it.
  const QString minus = QString::fromStdString(spokenNumber(language, "-1")).chopped(1);
  for (const QString& name : names(readableLabels(window))) {
    if (!name.startsWith(row)) continue;
    const QString value = name.mid(row.size());
    return value.startsWith(minus) ? QLatin1Char('-') + value.mid(minus.size()) : value;
  }
  return QStringLiteral("<missing>");
}

QStringList reelNames(MachineWindow& window) {
  // The reels are named by their symbols' readings; each is given back as the strip shows it.
  const Language language = window.canvas()->spokenLanguage();
  const QString prefix = QString::fromUtf8(spokenReelsPrefix(language));
  for (const QString& name : names(readableLabels(window))) {
    if (!name.startsWith(prefix)) continue;
    QStringList symbols;
    for (const QString& word : name.mid(prefix.size()).split(QLatin1Char(' '))) {
      QString symbol = QStringLiteral("<unknown %1>").arg(word);
      // A word that matches no symbol's reading keeps its placeholder, so the list still has one
      // entry per word.
      for (int k = 0; k < ids::kYousoCount; ++k) {
        const Label strip = layout::startLabel(Youso(k));
        const std::string_view caption = strip.caption.view();
        if (QString::fromStdString(spokenSymbol(language, caption)) == word) {
          symbol = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
        }
      }
      symbols << symbol;
    }
    return symbols;
  }
  return {};
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // Checked only after the condition fails, so a condition that already holds succeeds even with
    // a deadline of 0.
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Event processing returns at once when nothing is pending; the pause keeps the wait from
    // spinning.
    QThread::msleep(5);
  }
  return true;
}

}  // namespace quindaro::apptest
