// The window before Start as the Qt program draws it, for the page's picture to be held to:
// the client area as a PNG at the screen's device pixel ratio, and where the window puts each
// label and button, in that PNG's pixels, as JSON.
//
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 quindaro_web_window_picture OUT.png OUT.json
//
//   {"ratio": 2, "labels": {"12": [left, top, width, height], ...},
//    "buttons": {"Start": [left, top, width, height], ...}, "read": ["Eco予告,…", ...]}
//
// Labels are keyed by control id; only those shown with a caption are listed. "read" is what
// a screen reader reads of the canvas's text, item by item in its order (a label, or labels
// read as one).
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTextStream>

#include "app/application.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "common/draw.h"
#include "machine/layout.h"

namespace {

QJsonArray box(double left, double top, double width, double height, double ratio) {
  return {left * ratio, top * ratio, width * ratio, height * ratio};
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc != 3) {
    QTextStream(stderr) << "usage: quindaro_web_window_picture OUT.png OUT.json\n";
    return 2;
  }
  quindaro::prepareApplication();
  // Nothing is drawn before Start, so the draws never matter.
  quindaro::SeededDrawer draws(0);
  quindaro::MachineHost host(draws);
  quindaro::MachineWindow window(host, QString());
  window.show();
  QApplication::processEvents();

  const QImage picture = window.grab().toImage();
  const double ratio = picture.devicePixelRatio();
  if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    QTextStream(stderr) << "cannot write " << argv[1] << '\n';
    return 1;
  }

  // The canvas covers the window, and paints each label at its rectangle in logical pixels.
  const QPoint canvas = window.canvas()->mapTo(&window, QPoint(0, 0));
  QJsonObject labels;
  const quindaro::Form& form = host.form();
  for (quindaro::ControlId id = 0; id < quindaro::ids::kLabelCount; ++id) {
    const quindaro::Label& label = form.label(id);
    if (!label.visible || label.caption.empty()) continue;
    const quindaro::Rect& r = label.rect;
    const double px = quindaro::layout::kTwipsPerPixel;
    labels[QString::number(id)] =
        box(canvas.x() + r.left / px, canvas.y() + r.top / px, r.width / px, r.height / px, ratio);
  }
  QJsonObject buttons;
  for (int b = 0; b < quindaro::kButtonCount; ++b) {
    const QPushButton* button = window.button(static_cast<quindaro::ButtonId>(b));
    const QRect g = button->geometry();
    buttons[button->text()] = box(g.x(), g.y(), g.width(), g.height(), ratio);
  }
  QJsonArray read;
  if (QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(window.canvas())) {
    for (int i = 0; i < canvas->childCount(); ++i) {
      QAccessibleInterface* item = canvas->child(i);
      if (item->role() == QAccessible::StaticText) read.append(item->text(QAccessible::Name));
    }
  }
  QJsonObject all{{"ratio", ratio}, {"labels", labels}, {"buttons", buttons}, {"read", read}};
  QFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(all).toJson()) < 0) {
    QTextStream(stderr) << "cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
