#include "machine/form.h"

#include "machine/layout.h"

namespace quindaro {

Form::Form() {
  for (ControlId id = 0; id < ids::kLabelCount; ++id) labels_[id] = layout::startLabel(id);
  for (int i = 0; i < ids::kRunpCount; ++i) circles_[i] = layout::startCircle(Runp(i));
  for (int i = 0; i < kIndCount; ++i) ind_[i] = layout::startInd(i);
  for (int i = 0; i < kButtonCount; ++i)
    buttons_[i] = layout::startButton(static_cast<ButtonId>(i));
}

void Form::setVisible(ControlId id, bool visible) {
  Label& l = labels_[id];
  if (l.visible == visible) return;
  l.visible = visible;
  changed_.set(id);
}

void Form::setLeft(ControlId id, int left) {
  Label& l = labels_[id];
  if (l.rect.left == left) return;
  l.rect.left = left;
  changed_.set(id);
}

void Form::setFill(ControlId id, Colour colour) {
  Circle& c = circles_[id - ids::kRunp];
  if (c.fill == colour) return;
  c.fill = colour;
  changed_.set(id);
}

void Form::setButtonEnabled(ButtonId id, bool enabled) {
  Button& b = buttons_[static_cast<std::size_t>(id)];
  if (b.enabled == enabled) return;
  b.enabled = enabled;
  buttonsChanged_ = true;
}

std::bitset<ids::kControlCount> Form::takeChanges() {
  const auto changes = changed_;
  changed_.reset();
  return changes;
}

}  // namespace quindaro
