/*
 * Pairs the text of a board label or hidden field with its number. Setting a text derives the
 * number at once, while a number set directly leaves its text pending until a reader needs it.
 * Setters of graphical controls mark real changes, which takeChanges() hands over and clears.
 */
#include "machine/form.h"

#include "common/decimal.h"
#include "machine/layout.h"

namespace quindaro {

namespace {
// The number a text holds, and whether the text is just that number's shortest text.
template <typename Number>
Number numberOf(const ShortText& text) {
  // A text such as "07" holds 7 but is not exact, since 7 is written "7".
  const std::int64_t value = leadingNumber(text);
  return {value, text == decimalText(value), false};
}
}  // namespace

Form::Form() {
  for (ControlId id = 0; id < ids::kLabelCount; ++id) labels_[id] = layout::startLabel(id);
  for (int i = 0; i < ids::kRunpCount; ++i) circles_[i] = layout::startCircle(Runp(i));
  for (int i = 0; i < kIndCount; ++i) ind_[i] = layout::startInd(i);
  // The numbers come from the start captions, so the labels must be filled first.
  for (std::size_t k = 0; k < kBoardNumbers; ++k) {
    boardNumbers_[k] = numberOf<Number>(labels_[Date1(static_cast<int>(k))].caption);
  }
  for (std::size_t k = 0; k < kIndCount; ++k) indNumbers_[k] = numberOf<Number>(ind_[k].text);
  for (int i = 0; i < kButtonCount; ++i)
    buttons_[i] = layout::startButton(static_cast<ButtonId>(i));
}

void Form::setBoardCaption(ControlId id, const ShortText& caption) {
  Label& l = labels_[id];
  // A pending number is written out first, or the comparison below would see stale text: after "5"
  // and setNumber(6), setting "5" would pass for no change.
  if (boardNumbers_[boardIndex(id)].unwritten) writeBoardCaption(id);
  boardNumbers_[boardIndex(id)] = numberOf<Number>(caption);
  if (l.caption == caption) return;
  l.caption = caption;
  changed_.set(id);
}

void Form::writeBoardCaption(ControlId id) const {
  Number& n = boardNumbers_[boardIndex(id)];
  labels_[id].caption = decimalText(n.value);
  n.unwritten = false;
}

// No change is marked, as hidden fields have no ControlId.
void Form::setInd(int i, const ShortText& text) {
  const auto k = static_cast<std::size_t>(i);
  ind_[k].text = text;
  indNumbers_[k] = numberOf<Number>(text);
}

void Form::writeInd(std::size_t k) const {
  ind_[k].text = decimalText(indNumbers_[k].value);
  indNumbers_[k].unwritten = false;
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
