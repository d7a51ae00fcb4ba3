#pragma once

#include <QAccessible>
#include <array>
#include <bitset>
#include <vector>

#include "machine/ids.h"

class QAccessibleInterface;

namespace quindaro {

class MachineCanvas;

// The canvas's labels as assistive technology reads them. Each item has one accessible object
// (role static text, named by its caption, at its rectangle on screen), registered once so its
// id stays the same for the whole run. Most items are one label; the title's letters read as
// one word, the three reels as "reels: 環 ５ ６", and each board row as its caption and its
// value ("総回転数 16"): the items of machine/reading.h. The canvas's children are the items a
// sighted user can read (a label visible, with a caption, inside the canvas), in reading order
// (features, title, reels, notices, board rows, legend), not in stacking order.
class AccessibleLabels {
 public:
  explicit AccessibleLabels(MachineCanvas& canvas);
  ~AccessibleLabels();
  AccessibleLabels(const AccessibleLabels&) = delete;
  AccessibleLabels& operator=(const AccessibleLabels&) = delete;

  // The readable items, then the status bar whose notification speaks the narration.
  int childCount() const { return static_cast<int>(children_.size()) + 1; }
  QAccessibleInterface* child(int index) const;
  int indexOfChild(const QAccessibleInterface* child) const;
  // The item of the topmost readable label at a point on screen, or nullptr.
  QAccessibleInterface* childAt(const QPoint& global) const;
  // Whether a label is read (as itself or within its item), and whether its item is.
  bool readable(ControlId id) const { return readable_.test(id); }
  bool exposed(ControlId id) const;
  bool exposedItem(std::size_t item) const;

  // After labels changed (renamed: their captions) or the canvas was resized (all labels):
  // brings the children up to date and tells assistive technology which names changed and
  // which items appeared or went away.
  void update(const std::bitset<ids::kLabelCount>& changed,
              const std::bitset<ids::kLabelCount>& renamed);

  // The canvas's narration changed: the notification shows it.
  void announce();
  // The status bar (bar) or the notification inside it.
  QAccessibleInterface* voice(bool bar) const;

 private:
  bool readableNow(ControlId id) const;
  void rebuildChildren();

  MachineCanvas& canvas_;
  std::vector<QAccessible::Id> ids_;
  std::bitset<ids::kLabelCount> readable_;
  std::vector<std::size_t> children_;
  QAccessible::Id barId_ = 0;
  QAccessible::Id noticeId_ = 0;
};

// Makes Qt ask this program for the window's and the canvas's accessible objects. Call once, after
// the QApplication is constructed: the factory installed last is asked first, and the widgets' own
// factory is installed when the application starts.
void installAccessibleFactory();

}  // namespace quindaro
