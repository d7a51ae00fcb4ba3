#pragma once

#include <array>
#include <bitset>
#include <span>
#include <string>
#include <string_view>

#include "machine/controls.h"
#include "machine/ids.h"

namespace quindaro {

// The window's controls as plain data: every label, circle, hidden field and button, with the
// values the window is created with. State of play lives here, in captions, colours,
// visibility and positions, and handlers change it by read-modify-write.
//
// Every setter records which graphical control it changed (only when the value really
// changes), so the window repaints and re-announces just those.
class Form {
 public:
  Form();

  const Label& label(ControlId id) const { return labels_[id]; }
  const Circle& circle(ControlId id) const { return circles_[id - ids::kRunp]; }
  const ShortText& Ind(int i) const { return ind_[static_cast<std::size_t>(i)].text; }
  const TextField& indField(int i) const { return ind_[static_cast<std::size_t>(i)]; }
  const Button& button(ButtonId id) const { return buttons_[static_cast<std::size_t>(id)]; }

  // The setters of what spin steps change are here, for the compiler to see through: they
  // run on every tick.
  void setCaption(ControlId id, const ShortText& caption) {
    Label& l = labels_[id];
    if (l.caption == caption) return;
    l.caption = caption;
    changed_.set(id);
  }
  void setFore(ControlId id, Colour colour) {
    Label& l = labels_[id];
    if (l.fore == colour) return;
    l.fore = colour;
    changed_.set(id);
  }
  void setVisible(ControlId id, bool visible);
  void setLeft(ControlId id, int left);
  void setFill(ControlId id, Colour colour);
  void setInd(int i, const ShortText& text) { ind_[static_cast<std::size_t>(i)].text = text; }
  void setButtonEnabled(ButtonId id, bool enabled);

  // The controls changed since the last call, and forget them.
  std::bitset<ids::kControlCount> takeChanges();
  bool hasChanges() const { return changed_.any(); }
  bool buttonsChanged() const { return buttonsChanged_; }
  void clearButtonsChanged() { buttonsChanged_ = false; }

 private:
  std::array<Label, ids::kLabelCount> labels_;
  std::array<Circle, ids::kRunpCount> circles_;
  std::array<TextField, kIndCount> ind_;
  std::array<Button, kButtonCount> buttons_;
  std::bitset<ids::kControlCount> changed_;
  bool buttonsChanged_ = false;
};

}  // namespace quindaro
