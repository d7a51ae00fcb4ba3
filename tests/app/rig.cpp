#include "rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <cstdlib>

#include "app/machine_canvas.h"
#include "machine/reading.h"

namespace quindaro::apptest {

QImage grab(QWidget& widget) { return widget.grab().toImage(); }

QColor pixelAt(const QImage& image, QPointF logical) {
  const qreal dpr = image.devicePixelRatio();
  return image.pixelColor((logical * dpr).toPoint());
}

bool near(const QColor& colour, QRgb expected, int tolerance) {
  return std::abs(colour.red() - qRed(expected)) <= tolerance &&
         std::abs(colour.green() - qGreen(expected)) <= tolerance &&
         std::abs(colour.blue() - qBlue(expected)) <= tolerance;
}

namespace {
QRect devicePixels(const QImage& image, const QRectF& logical) {
  const qreal dpr = image.devicePixelRatio();
  const QRectF r(logical.topLeft() * dpr, logical.size() * dpr);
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
  const QString row = caption + QLatin1Char(' ');
  for (const QString& name : names(readableLabels(window))) {
    if (name.startsWith(row)) return name.mid(row.size());
  }
  return QStringLiteral("<missing>");
}

QStringList reelNames(MachineWindow& window) {
  const QString prefix = QString::fromUtf8(reading::kReelsPrefix);
  for (const QString& name : names(readableLabels(window))) {
    if (name.startsWith(prefix)) return name.mid(prefix.size()).split(QLatin1Char(' '));
  }
  return {};
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace quindaro::apptest
