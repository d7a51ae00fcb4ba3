#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "app/machine_canvas.h"
#include "app/machine_window.h"
#include "app/paint.h"
#include "machine/layout.h"
#include "machine/reading.h"
#include "narration/spoken.h"

namespace quindaro {

namespace {

using reading::kItemOf;
using reading::kItems;

void notify(QAccessibleInterface* iface, QAccessible::Event type) {
  QAccessibleEvent event(iface, type);
  QAccessible::updateAccessibility(&event);
}

// One item. It has no QObject of its own: it reads the canvas's form when asked.
class ItemAccessible final : public QAccessibleInterface {
 public:
  ItemAccessible(MachineCanvas& canvas, std::size_t item) : canvas_(&canvas), item_(item) {}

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
    const reading::Item& item = kItems[item_];
    // In words the voice can say; the screen keeps its own text.
    const Language language = canvas_->spokenLanguage();
    // A label read while hidden (the kakuhen caption between blinks) reads its caption.
    if (item.count == 1 && canvas_->readWhileHidden(item.members[0])) {
      return QString::fromStdString(
          spokenCaption(language, canvas_->form().label(item.members[0]).caption.view()));
    }
    return QString::fromStdString(spokenItem(language, canvas_->form(), item));
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!canvas_) return {};
    QRect box;
    for (const ControlId id : kItems[item_].labels()) {
      const Label& label = canvas_->form().label(id);
      if (reading::shown(label) || canvas_->readWhileHidden(id)) {
        box |= toPixelsRounded(label.rect);
      }
    }
    return box.translated(canvas_->mapToGlobal(QPoint(0, 0)));
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    if (!canvas_ || !canvas_->accessibleLabels().exposedItem(item_)) s.invisible = true;
    return s;
  }

 private:
  QPointer<MachineCanvas> canvas_;
  std::size_t item_;
};

// The machine's voice: a notification whose name is the phrase it says of play, in a status
// bar of its own. A screen reader speaks a notification each time it is shown, wherever the
// focus is, so each phrase is announced by showing the notification again with its new name;
// inside a status bar it is spoken as the phrase alone, without its role. Neither has an area
// on screen.
class VoiceAccessible final : public QAccessibleInterface {
 public:
  enum class Part { Bar, Notice };
  VoiceAccessible(MachineCanvas& canvas, Part part) : canvas_(&canvas), part_(part) {}

  bool isValid() const override { return !canvas_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return canvas_ ? canvas_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    if (!canvas_) return nullptr;
    return part_ == Part::Bar ? QAccessible::queryAccessibleInterface(canvas_.data())
                              : canvas_->accessibleLabels().voice(true);
  }
  QAccessibleInterface* child(int index) const override {
    return canvas_ && part_ == Part::Bar && index == 0 ? canvas_->accessibleLabels().voice(false)
                                                       : nullptr;
  }
  int childCount() const override { return part_ == Part::Bar ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && canvas_ && child == canvas_->accessibleLabels().voice(false) ? 0
                                                                                            : -1;
  }
  QString text(QAccessible::Text t) const override {
    if (!canvas_ || t != QAccessible::Name || part_ == Part::Bar) return {};
    return canvas_->narration();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    return canvas_ ? QRect(canvas_->mapToGlobal(QPoint(0, 0)), QSize()) : QRect();
  }
  QAccessible::Role role() const override {
    return part_ == Part::Bar ? QAccessible::StatusBar : QAccessible::Notification;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    return s;
  }

 private:
  QPointer<MachineCanvas> canvas_;
  Part part_;
};

// The canvas: a pane whose children are the readable labels.
class CanvasAccessible final : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(MachineCanvas* canvas)
      : QAccessibleWidget(canvas, QAccessible::Canvas) {}

  // The machine's state as a screen reader tells it when asked where the user is: the mode,
  // the eco balance, the games played and the last result.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return static_cast<MachineCanvas*>(widget())->state();
    return QAccessibleWidget::text(t);
  }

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
  ids_.resize(kItems.size());
  for (std::size_t k = 0; k < kItems.size(); ++k) {
    // The cache owns the interface from here until it is deleted by id below.
    ids_[k] = QAccessible::registerAccessibleInterface(new ItemAccessible(canvas, k));
  }
  for (ControlId id = 0; id < ids::kLabelCount; ++id) readable_.set(id, readableNow(id));
  rebuildChildren();
  barId_ = QAccessible::registerAccessibleInterface(
      new VoiceAccessible(canvas, VoiceAccessible::Part::Bar));
  noticeId_ = QAccessible::registerAccessibleInterface(
      new VoiceAccessible(canvas, VoiceAccessible::Part::Notice));
}

QAccessibleInterface* AccessibleLabels::voice(bool bar) const {
  return QAccessible::accessibleInterface(bar ? barId_ : noticeId_);
}

AccessibleLabels::~AccessibleLabels() {
  for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  QAccessible::deleteAccessibleInterface(noticeId_);
  QAccessible::deleteAccessibleInterface(barId_);
}

void AccessibleLabels::announce() {
  QAccessibleInterface* notice = QAccessible::accessibleInterface(noticeId_);
  if (notice == nullptr) return;
  notify(notice, QAccessible::NameChanged);
  notify(notice, QAccessible::ObjectShow);
}

bool AccessibleLabels::exposedItem(std::size_t item) const {
  for (const ControlId id : kItems[item].labels()) {
    if (readable_.test(id)) return true;
  }
  return false;
}

bool AccessibleLabels::exposed(ControlId id) const { return exposedItem(kItemOf[id]); }

QAccessibleInterface* AccessibleLabels::child(int index) const {
  if (index == static_cast<int>(children_.size())) return voice(true);
  if (index < 0 || index >= childCount()) return nullptr;
  return QAccessible::accessibleInterface(ids_[children_[static_cast<std::size_t>(index)]]);
}

int AccessibleLabels::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
  if (id == barId_) return static_cast<int>(children_.size());
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (ids_[children_[i]] == id) return static_cast<int>(i);
  }
  return -1;
}

QAccessibleInterface* AccessibleLabels::childAt(const QPoint& global) const {
  const auto order = layout::stackingOrder();
  const QPoint origin = canvas_.mapToGlobal(QPoint(0, 0));
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const ControlId id = *it;
    if (!isLabel(id) || !readable_.test(id)) continue;
    if (toPixelsRounded(canvas_.form().label(id).rect).translated(origin).contains(global)) {
      return QAccessible::accessibleInterface(ids_[kItemOf[id]]);
    }
  }
  return nullptr;
}

bool AccessibleLabels::readableNow(ControlId id) const {
  const Label& label = canvas_.form().label(id);
  return (label.visible || canvas_.readWhileHidden(id)) && !label.caption.empty() &&
         toPixelsRounded(label.rect).intersects(canvas_.rect());
}

void AccessibleLabels::rebuildChildren() {
  children_.clear();
  for (std::size_t k = 0; k < kItems.size(); ++k) {
    if (exposedItem(k)) children_.push_back(k);
  }
}

void AccessibleLabels::update(const std::bitset<ids::kLabelCount>& changed,
                              const std::bitset<ids::kLabelCount>& renamed) {
  // An item changes its name when a member's caption changes or a member comes or goes; it
  // appears with its first readable member and goes with its last.
  std::vector<bool> wasExposed(kItems.size());
  for (std::size_t k = 0; k < kItems.size(); ++k) wasExposed[k] = exposedItem(k);
  std::vector<bool> touched(kItems.size());
  bool membership = false;
  for (ControlId id = 0; id < ids::kLabelCount; ++id) {
    if (!changed.test(id)) continue;
    const bool now = readableNow(id);
    if (now != readable_.test(id)) {
      readable_.set(id, now);
      touched[kItemOf[id]] = true;
      membership = true;
    } else if (renamed.test(id) && now) {
      touched[kItemOf[id]] = true;
    }
  }
  if (membership) rebuildChildren();
  for (std::size_t k = 0; k < kItems.size(); ++k) {
    if (!touched[k]) continue;
    QAccessibleInterface* iface = QAccessible::accessibleInterface(ids_[k]);
    if (iface == nullptr) continue;
    const bool now = exposedItem(k);
    if (now && !wasExposed[k]) {
      notify(iface, QAccessible::ObjectCreated);
      notify(iface, QAccessible::ObjectShow);
    } else if (!now && wasExposed[k]) {
      notify(iface, QAccessible::ObjectHide);
      notify(iface, QAccessible::ObjectDestroyed);
    } else if (now) {
      notify(iface, QAccessible::NameChanged);
    }
  }
}

void installAccessibleFactory() { QAccessible::installFactory(machineFactory); }

}  // namespace quindaro
