#include "app/accessibility.h"

#include <QAccessibleWidget>
#include <QPointer>

#include "app/machine_canvas.h"
#include "app/machine_window.h"
#include "app/paint.h"
#include "machine/layout.h"

namespace quindaro {

namespace {

// What a screen reader reads, one item at a time: a label, or labels read as one (the title's
// letters as one word, the reels as "reels: 環 ５ ６", a board row as its caption and its value).
struct Item {
  std::array<ControlId, 8> members{};
  std::size_t count = 0;
  const char* prefix = "";
  const char* separator = " ";
};

// Reading order: the feature captions at the top with the title inside them ("QUINDARO"
// begins with the lamp's Q), then the captions left and right, the reels and what flashes
// over them, the board row by row, and the legend class by class.
constexpr std::size_t kItemCount =
    ids::kLabelCount - (ids::kTaiCount - 1) - (ids::kWakuCount - 1) - layout::kBoardRows.size();
constexpr auto kItems = [] {
  std::array<Item, kItemCount> o{};
  std::size_t n = 0;
  auto add = [&](ControlId id) {
    Item& item = o[n++];
    item.members[0] = id;
    item.count = 1;
  };
  add(Siyou(4));
  Item& title = o[n++];
  title.separator = "";
  title.members[title.count++] = Tai(7);
  for (int i = 0; i <= 6; ++i) title.members[title.count++] = Tai(i);
  add(Siyou(5));
  add(Siyou(3));
  for (int i = 0; i <= 2; ++i) add(Siyou(i));
  add(Kaku());
  Item& reels = o[n++];
  reels.prefix = "reels: ";
  for (int r = 0; r < ids::kWakuCount; ++r) reels.members[reels.count++] = Waku(r);
  for (int i = 0; i < ids::kEcoCount; ++i) add(Eco(i));
  for (int i = 0; i < ids::kGunCount; ++i) add(Gun(i));
  for (const layout::BoardRow& row : layout::kBoardRows) {
    Item& r = o[n++];
    r.members[r.count++] = Date1(row.captionLabel);
    r.members[r.count++] = Date1(row.valueLabel);
  }
  for (int i : {1, 2, 0, 3, 4}) add(Han(i));
  // Never visible or never captioned; listed so the items name every label.
  for (int k = 0; k < ids::kYousoCount; ++k) add(Youso(k));
  add(Label1());
  return o;
}();

constexpr bool namesEveryLabelOnce() {
  std::array<bool, ids::kLabelCount> seen{};
  for (const Item& item : kItems) {
    if (item.count == 0) return false;
    for (std::size_t i = 0; i < item.count; ++i) {
      const ControlId id = item.members[i];
      if (id >= ids::kLabelCount || seen[id]) return false;
      seen[id] = true;
    }
  }
  return true;
}
static_assert(namesEveryLabelOnce());

// The item each label is read in.
constexpr auto kItemOf = [] {
  std::array<std::size_t, ids::kLabelCount> of{};
  for (std::size_t k = 0; k < kItems.size(); ++k) {
    for (std::size_t i = 0; i < kItems[k].count; ++i) of[kItems[k].members[i]] = k;
  }
  return of;
}();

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
    const Item& item = kItems[item_];
    QString out = QString::fromUtf8(item.prefix);
    bool first = true;
    // Every shown member, also one past the canvas's edge: an object a screen reader still
    // holds reads right while the window is too small to show it.
    for (std::size_t i = 0; i < item.count; ++i) {
      if (!shown(item.members[i])) continue;
      if (!first) out += QString::fromUtf8(item.separator);
      out += canvas_->caption(item.members[i]);
      first = false;
    }
    return out;
  }
  void setText(QAccessible::Text, const QString&) override {}

  QRect rect() const override {
    if (!canvas_) return {};
    const Item& item = kItems[item_];
    QRect box;
    for (std::size_t i = 0; i < item.count; ++i) {
      if (!shown(item.members[i])) continue;
      box |= toPixelsRounded(canvas_->form().label(item.members[i]).rect);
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
  bool shown(ControlId id) const {
    const Label& label = canvas_->form().label(id);
    return label.visible && !label.caption.empty();
  }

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
  const Item& it = kItems[item];
  for (std::size_t i = 0; i < it.count; ++i) {
    if (readable_.test(it.members[i])) return true;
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
  const auto order = Form::stackingOrder();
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
  return label.visible && !label.caption.empty() &&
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
