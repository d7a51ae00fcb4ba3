/*
 * Builds a window of stock Qt child widgets from a form and copies later form changes into them.
 * The constructor creates the widgets once and keeps pointers to them, indexed by control or
 * button id. From then on mirror() pushes label and button state into the widgets, while circles
 * read the form as they paint. The form is held by reference throughout, so it must outlive the
 * window.
 */
#include "bare_window.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include "app/font_book.h"
#include "app/paint.h"
#include "machine/layout.h"

namespace quindaro::bench {

namespace {

// A filled circle as a widget of its own: the largest circle that fits, antialiased.
class CircleWidget final : public QWidget {
 public:
  CircleWidget(const Form& form, ControlId id, QWidget* parent)
      : QWidget(parent), form_(form), id_(id) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(form_.circle(id_).fill, palette()));
    // The shorter side sets the diameter and the rest is split evenly: at 31 by 24, d is 24 and
    // the circle starts at x = 3, y = 0.
    const int d = std::min(width(), height());
    painter.drawEllipse(QRect((width() - d) / 2, (height() - d) / 2, d, d));
  }

 private:
  const Form& form_;
  ControlId id_;
};

Qt::Alignment alignmentOf(Align align) {
  switch (align) {
    case Align::Left:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case Align::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Centre:
      break;
  }
  return Qt::AlignCenter;
}

}  // namespace

BareWindow::BareWindow(const Form& form) : form_(form) {
  setWindowTitle(QString::fromLatin1(layout::kCaption));
  QPalette back = palette();
  back.setColor(QPalette::Window, QColor::fromRgb(kWindowBack));
  setPalette(back);
  setAutoFillBackground(true);
  picture_ = new QLabel(this);
  picture_->setPixmap(QPixmap(QStringLiteral(":/assets/earth.png")));
  picture_->move(0, 0);
  picture_->adjustSize();
  // Siblings created later lie on top in Qt, so this order is the stacking; the picture comes
  // before it and the buttons after.
  for (const ControlId id : layout::stackingOrder()) {
    if (isCircle(id)) {
      auto* circle = new CircleWidget(form_, id, this);
      circle->setGeometry(toPixelsRounded(form_.circle(id).rect));
      circles_[id - ids::kRunp] = circle;
      continue;
    }
    const Label& l = form_.label(id);
    auto* label = new QLabel(this);
    label->setFont(toQFont(l.font));
    label->setAlignment(alignmentOf(l.align));
    // Must be stored before showLabel(), which finds the widget through this array.
    labels_[id] = label;
    showLabel(id);
  }
  for (int i = 0; i < kButtonCount; ++i) {
    const Button& control = form_.button(static_cast<ButtonId>(i));
    auto* button = new QPushButton(QString::fromStdString(control.caption), this);
    button->setGeometry(toPixelsRounded(control.rect));
    button->setFont(toQFont(control.font));
    button->setEnabled(control.enabled);
    buttons_[static_cast<std::size_t>(i)] = button;
  }
  resize(clientSize());
}

void BareWindow::showLabel(ControlId id) {
  const Label& l = form_.label(id);
  QLabel* label = labels_[id];
  label->setText(toQString(l.caption));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, toQColor(l.fore, p));
  // A label that is not opaque keeps its old Window colour, which goes unpaired with any fill
  // because auto-fill is then off.
  if (l.opaque) p.setColor(QPalette::Window, toQColor(l.back, p));
  label->setPalette(p);
  label->setAutoFillBackground(l.opaque);
  label->setGeometry(toPixelsRounded(l.rect));
  label->setVisible(l.visible);
}

void BareWindow::mirror(const std::bitset<ids::kControlCount>& changed) {
  for (ControlId id = 0; id < ids::kControlCount; ++id) {
    if (!changed.test(id)) continue;
    if (isCircle(id)) {
      // A repaint is enough for a new fill colour; the circle's geometry stays as the constructor
      // set it.
      circles_[id - ids::kRunp]->update();
    } else {
      showLabel(id);
    }
  }
  // The bitset covers control ids and not buttons, so their enabled state is copied on every call.
  for (int i = 0; i < kButtonCount; ++i) {
    buttons_[static_cast<std::size_t>(i)]->setEnabled(
        form_.button(static_cast<ButtonId>(i)).enabled);
  }
}

}  // namespace quindaro::bench
