#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "app/machine_canvas.h"
#include "app/machine_window.h"
#include "app/paint.h"
#include "machine/layout.h"

namespace quindaro {

namespace {

// Reading order: the feature captions at the top with the title inside them ("QUINDARO"
// begins with the lamp's Q), then the captions left and right, the reels and what flashes
// over them, the board row by row, and the legend class by class.
constexpr auto kReadingOrder = [] {
  std::array<ControlId, ids::kLabelCount> o{};
  std::size_t n = 0;
  auto add = [&](ControlId id) { o[n++] = id; };
  add(Siyou(4));
  add(Tai(7));
  for (int i = 0; i <= 6; ++i) add(Tai(i));
  add(Siyou(5));
  add(Siyou(3));
  for (int i = 0; i <= 2; ++i) add(Siyou(i));
  add(Kaku());
  for (int r = 0; r < ids::kWakuCount; ++r) add(Waku(r));
  for (int i = 0; i < ids::kEcoCount; ++i) add(Eco(i));
  for (int i = 0; i < ids::kGunCount; ++i) add(Gun(i));
  for (const layout::BoardRow& row : layout::kBoardRows) {
    add(Date1(row.captionLabel));
    add(Date1(row.valueLabel));
  }
  for (int i : {1, 2, 0, 3, 4}) add(Han(i));
  // Never visible or never captioned; listed so the order names every label.
  for (int k = 0; k < ids::kYousoCount; ++k) add(Youso(k));
  add(Label1());
  return o;
}();

constexpr bool namesEveryLabelOnce() {
  std::array<bool, ids::kLabelCount> seen{};
  for (ControlId id : kReadingOrder) {
    if (id >= ids::kLabelCount || seen[id]) return false;
    seen[id] = true;
  }
  return true;
}
static_assert(namesEveryLabelOnce());

void notify(QAccessibleInterface* iface, QAccessible::Event type) {
  QAccessibleEvent event(iface, type);
  QAccessible::updateAccessibility(&event);
}

// One label. It has no QObject of its own: it reads the canvas's form when asked.
class LabelAccessible final : public QAccessibleInterface {
 public:
  LabelAccessible(MachineCanvas& canvas, ControlId id) : canvas_(&canvas), id_(id) {}

  bool isValid() const override { return !canvas_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return canvas_ ? QAccessible::queryAccessibleInterface(canvas_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  QString text(QAccessible::Text t) const override {
    if (!canvas_ || t != QAccessible::Name) return {};
    return canvas_->caption(id_);
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!canvas_) return {};
    return toPixelsRounded(canvas_->form().label(id_).rect)
        .translated(canvas_->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    if (!canvas_ || !canvas_->accessibleLabels().exposed(id_)) s.invisible = true;
    return s;
  }

 private:
  QPointer<MachineCanvas> canvas_;
  ControlId id_;
};

// The canvas: a pane whose children are the readable labels.
class CanvasAccessible final : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(MachineCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::Pane) {}

  int childCount() const override { return labels().childCount(); }
  QAccessibleInterface* child(int index) const override { return labels().child(index); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return labels().indexOfChild(child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return labels().childAt(QPoint(x, y));
  }

 private:
  AccessibleLabels& labels() const {
    return static_cast<MachineCanvas*>(widget())->accessibleLabels();
  }
};

QAccessibleInterface* machineFactory(const QString&, QObject* object) {
  if (auto* canvas = qobject_cast<MachineCanvas*>(object)) return new CanvasAccessible(canvas);
  // A plain top-level widget says it is a client area; the machine window is a window (a
  // frame to assistive technology), named by its caption.
  if (auto* window = qobject_cast<MachineWindow*>(object)) {
    return new QAccessibleWidget(window, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

AccessibleLabels::AccessibleLabels(MachineCanvas& canvas) : canvas_(canvas) {
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    // The cache owns the interface from here until it is deleted by id below.
    ids_[id] = QAccessible::registerAccessibleInterface(new LabelAccessible(canvas, id));
    exposed_.set(id, readable(id));
  }
  rebuildChildren();
}

AccessibleLabels::~AccessibleLabels() {
  for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* AccessibleLabels::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return QAccessible::accessibleInterface(ids_[children_[static_cast<std::size_t>(index)]]);
}

int AccessibleLabels::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (ids_[children_[i]] == id) return static_cast<int>(i);
  }
  return -1;
}

QAccessibleInterface* AccessibleLabels::childAt(const QPoint& global) const {
  const auto order = Form::stackingOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const ControlId id = *it;
    if (!isLabel(id) || !exposed_.test(id)) continue;
    QAccessibleInterface* iface = QAccessible::accessibleInterface(ids_[id]);
    if (iface != nullptr && iface->rect().contains(global)) return iface;
  }
  return nullptr;
}

bool AccessibleLabels::readable(ControlId id) const {
  const Label& label = canvas_.form().label(id);
  return label.visible && !label.caption.empty() &&
         toPixelsRounded(label.rect).intersects(canvas_.rect());
}

void AccessibleLabels::rebuildChildren() {
  children_.clear();
  for (ControlId id : kReadingOrder) {
    if (exposed_.test(id)) children_.push_back(id);
  }
}

void AccessibleLabels::update(const std::bitset<ids::kLabelCount>& changed,
                              const std::bitset<ids::kLabelCount>& renamed) {
  std::bitset<ids::kLabelCount> appeared;
  std::bitset<ids::kLabelCount> vanished;
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    if (!changed.test(id)) continue;
    const bool now = readable(id);
    if (now == exposed_.test(id)) continue;
    (now ? appeared : vanished).set(id);
    exposed_.set(id, now);
  }
  if (appeared.any() || vanished.any()) rebuildChildren();
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    QAccessibleInterface* iface = nullptr;
    if (appeared.test(id) || vanished.test(id) || (renamed.test(id) && exposed_.test(id))) {
      iface = QAccessible::accessibleInterface(ids_[id]);
    }
    if (iface == nullptr) continue;
    if (appeared.test(id)) {
      notify(iface, QAccessible::ObjectCreated);
      notify(iface, QAccessible::ObjectShow);
    } else if (vanished.test(id)) {
      notify(iface, QAccessible::ObjectHide);
      notify(iface, QAccessible::ObjectDestroyed);
    } else {
      notify(iface, QAccessible::NameChanged);
    }
  }
}

void installAccessibleFactory() { QAccessible::installFactory(machineFactory); }

}  // namespace quindaro
