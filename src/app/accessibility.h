#pragma once

#include <QAccessible>
#include <array>
#include <bitset>
#include <vector>

#include "machine/ids.h"

class QAccessibleInterface;

namespace quindaro {

class MachineCanvas;

// The canvas's labels as assistive technology reads them. Each label has one accessible
// object (role static text, named by its caption, at its rectangle on screen), registered
// once so its id stays the same for the whole run. The canvas's children are the labels a
// sighted user can read: visible, with a caption, inside the canvas; in reading order
// (features, title, reels, notices, board rows caption then value, legend), not in stacking
// order.
class AccessibleLabels {
 public:
  explicit AccessibleLabels(MachineCanvas& canvas);
  ~AccessibleLabels();
  AccessibleLabels(const AccessibleLabels&) = delete;
  AccessibleLabels& operator=(const AccessibleLabels&) = delete;

  int childCount() const { return static_cast<int>(children_.size()); }
  QAccessibleInterface* child(int index) const;
  int indexOfChild(const QAccessibleInterface* child) const;
  // The topmost child at a point on screen, or nullptr.
  QAccessibleInterface* childAt(const QPoint& global) const;
  bool exposed(ControlId id) const { return exposed_.test(id); }

  // After labels changed (renamed: their captions) or the canvas was resized (all labels):
  // brings the children up to date and tells assistive technology which names changed and
  // which labels appeared or went away.
  void update(const std::bitset<ids::kLabelCount>& changed,
              const std::bitset<ids::kLabelCount>& renamed);

 private:
  bool readable(ControlId id) const;
  void rebuildChildren();

  MachineCanvas& canvas_;
  std::array<QAccessible::Id, ids::kLabelCount> ids_{};
  std::bitset<ids::kLabelCount> exposed_;
  std::vector<ControlId> children_;
};

// Makes Qt ask this program for the window's and the canvas's accessible objects. Call once, after
// the QApplication is constructed: the factory installed last is asked first, and the widgets' own
// factory is installed when the application starts.
void installAccessibleFactory();

}  // namespace quindaro
