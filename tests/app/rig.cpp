#include "rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <cstdlib>

#include "app/machine_canvas.h"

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
  for (int i = 0; i < canvas->childCount(); ++i) labels.push_back(canvas->child(i));
  return labels;
}

QStringList names(const std::vector<QAccessibleInterface*>& labels) {
  QStringList out;
  for (QAccessibleInterface* label : labels) out << label->text(QAccessible::Name);
  return out;
}

QString valueAfter(MachineWindow& window, const QString& caption) {
  const QStringList all = names(readableLabels(window));
  const qsizetype i = all.indexOf(caption);
  return i >= 0 && i + 1 < all.size() ? all[i + 1] : QStringLiteral("<missing>");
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
