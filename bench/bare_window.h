#pragma once

#include <QWidget>
#include <array>
#include <bitset>

#include "machine/form.h"
#include "machine/ids.h"

class QLabel;
class QPushButton;

namespace quindaro::bench {

// The window a straightforward Qt port would make, the yardstick the benchmarks hold the
// program's window to: plain widgets with the same content. A QLabel for the picture and one
// for every label, in stacking order, a small widget for every circle, three QPushButtons.
// Each widget repaints its own rectangle when it changes, as Qt's widgets do.
class BareWindow final : public QWidget {
 public:
  explicit BareWindow(const Form& form);

  // Shows what the form now holds for these controls, and the buttons' state: the form is
  // played by a host, as the program's window is.
  void mirror(const std::bitset<ids::kControlCount>& changed);

  QPushButton* button(ButtonId id) const { return buttons_[static_cast<std::size_t>(id)]; }
  // The picture, below every other widget: it repaints wherever anything above it changes.
  QLabel* picture() const { return picture_; }

 private:
  void showLabel(ControlId id);

  const Form& form_;
  QLabel* picture_ = nullptr;
  std::array<QLabel*, ids::kLabelCount> labels_{};
  std::array<QWidget*, ids::kRunpCount> circles_{};
  std::array<QPushButton*, kButtonCount> buttons_{};
};

}  // namespace quindaro::bench
