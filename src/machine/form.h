#pragma once

#include <array>
#include <bitset>
#include <cstdint>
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
//
// Numbers. The board's labels (`Date1`) and the hidden fields (`Ind`) hold figures that the
// handlers write and read back as numbers. Written as a number, such a control keeps it, and
// its text (the number's shortest decimal text) is written out only when something reads the
// text: a host that shows nothing then never formats or parses a figure, while every reader
// of a caption or a field sees exactly the text it would have seen. The number of a control
// is always the leading number of its text, whichever way it was written.
class Form {
 public:
  Form();

  const Label& label(ControlId id) const {
    if (boardIndex(id) < kBoardNumbers && boardNumbers_[boardIndex(id)].unwritten) {
      writeBoardCaption(id);
    }
    return labels_[id];
  }
  const Circle& circle(ControlId id) const { return circles_[id - ids::kRunp]; }
  const ShortText& Ind(int i) const { return indField(i).text; }
  const TextField& indField(int i) const {
    const auto k = static_cast<std::size_t>(i);
    if (indNumbers_[k].unwritten) writeInd(k);
    return ind_[k];
  }
  const Button& button(ButtonId id) const { return buttons_[static_cast<std::size_t>(id)]; }

  // The setters of what spin steps change are here, for the compiler to see through: they
  // run on every tick.
  void setCaption(ControlId id, const ShortText& caption) {
    if (boardIndex(id) < kBoardNumbers) {
      setBoardCaption(id, caption);
      return;
    }
    Label& l = labels_[id];
    if (l.caption == caption) return;
    l.caption = caption;
    changed_.set(id);
  }
  // A label takes another's caption and colour, neither of them a board figure: a reel
  // showing a symbol of the strip, on every spin step.
  void showLike(ControlId id, ControlId like) {
    Label& l = labels_[id];
    const Label& from = labels_[like];
    const Colour fore = from.fore;
    if (!(l.caption == from.caption)) {
      l.caption = from.caption;
      changed_.set(id);
    }
    if (l.fore != fore) {
      l.fore = fore;
      changed_.set(id);
    }
  }
  void setFore(ControlId id, Colour colour) {
    Label& l = labels_[id];
    if (l.fore == colour) return;
    l.fore = colour;
    changed_.set(id);
  }
  void setVisible(ControlId id, bool visible) {
    Label& l = labels_[id];
    if (l.visible == visible) return;
    l.visible = visible;
    changed_.set(id);
  }
  void setLeft(ControlId id, int left) {
    Label& l = labels_[id];
    if (l.rect.left == left) return;
    l.rect.left = left;
    changed_.set(id);
  }
  void setFill(ControlId id, Colour colour);
  void setInd(int i, const ShortText& text);

  // A board label's number (`Date1`), and writing one as its caption.
  std::int64_t number(ControlId id) const { return boardNumbers_[boardIndex(id)].value; }
  void setNumber(ControlId id, std::int64_t value) {
    Number& n = boardNumbers_[boardIndex(id)];
    if (n.exact && n.value == value) return;
    n = {value, true, true};
    changed_.set(id);
  }
  // A hidden field's number, writing one, and comparing and copying fields as texts.
  std::int64_t indNumber(int i) const { return indNumbers_[static_cast<std::size_t>(i)].value; }
  void setIndNumber(int i, std::int64_t value) {
    indNumbers_[static_cast<std::size_t>(i)] = {value, true, true};
  }
  bool indEquals(int a, int b) const {
    const Number& x = indNumbers_[static_cast<std::size_t>(a)];
    const Number& y = indNumbers_[static_cast<std::size_t>(b)];
    if (x.exact && y.exact) return x.value == y.value;
    return Ind(a) == Ind(b);
  }
  void copyInd(int to, int from) {
    const auto t = static_cast<std::size_t>(to);
    const auto f = static_cast<std::size_t>(from);
    indNumbers_[t] = indNumbers_[f];
    if (!indNumbers_[f].unwritten) ind_[t].text = ind_[f].text;
  }
  void setButtonEnabled(ButtonId id, bool enabled);

  // The controls changed since the last call, and forget them.
  std::bitset<ids::kControlCount> takeChanges();
  bool hasChanges() const { return changed_.any(); }
  bool buttonsChanged() const { return buttonsChanged_; }
  void clearButtonsChanged() { buttonsChanged_ = false; }

 private:
  // A number held by a control whose text it is the leading number of. `exact`: the text is
  // the number's shortest decimal text, so texts compare as their numbers do. `unwritten`:
  // the text is that and has not been written out yet.
  struct Number {
    std::int64_t value = 0;
    bool exact = false;
    bool unwritten = false;
  };
  static constexpr std::size_t kBoardNumbers = ids::kDate1Count;
  static constexpr std::size_t boardIndex(ControlId id) {
    return static_cast<std::size_t>(static_cast<ControlId>(id - ids::kDate1));
  }
  void setBoardCaption(ControlId id, const ShortText& caption);
  void writeBoardCaption(ControlId id) const;
  void writeInd(std::size_t k) const;

  // Captions and fields are written out when read: that is what `mutable` is for.
  mutable std::array<Label, ids::kLabelCount> labels_;
  std::array<Circle, ids::kRunpCount> circles_;
  mutable std::array<TextField, kIndCount> ind_;
  mutable std::array<Number, kBoardNumbers> boardNumbers_{};
  mutable std::array<Number, kIndCount> indNumbers_{};
  std::array<Button, kButtonCount> buttons_;
  std::bitset<ids::kControlCount> changed_;
  bool buttonsChanged_ = false;
};

}  // namespace quindaro
