#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "machine/form.h"
#include "machine/ids.h"
#include "machine/layout.h"

// What a screen reader reads of the window, one item at a time, in reading order: the same
// for the window and the page. An item is a label, or labels read as one: the title's letters
// as one word, the three reels as one line ("reels: 環 ５ ６"), a board row as its caption and
// its value ("総回転数 16").
namespace quindaro::reading {

struct Item {
  std::array<ControlId, 8> members{};
  std::size_t count = 0;
  std::string_view prefix = "";
  std::string_view separator = " ";

  constexpr std::span<const ControlId> labels() const { return {members.data(), count}; }
};

// What the reels' line begins with, before the three symbols.
inline constexpr std::string_view kReelsPrefix = "reels: ";

inline constexpr std::size_t kItemCount =
    ids::kLabelCount - (ids::kTaiCount - 1) - (ids::kWakuCount - 1) - layout::kBoardRows.size();

// Reading order: the feature captions at the top with the title inside them ("QUINDARO"
// begins with the lamp's Q), then the captions left and right, the reels and what flashes
// over them, the board row by row, and the legend class by class. Every label is in one item;
// those never shown come last.
inline constexpr std::array<Item, kItemCount> kItems = [] {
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
  reels.prefix = kReelsPrefix;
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
    for (const ControlId id : item.labels()) {
      if (id >= ids::kLabelCount || seen[id]) return false;
      seen[id] = true;
    }
  }
  return true;
}
static_assert(namesEveryLabelOnce(), "every label is read in exactly one item");

// The item each label is read in.
inline constexpr auto kItemOf = [] {
  std::array<std::size_t, ids::kLabelCount> of{};
  for (std::size_t k = 0; k < kItems.size(); ++k) {
    for (const ControlId id : kItems[k].labels()) of[id] = k;
  }
  return of;
}();

// Whether a member shows in its item's text: visible, with a caption.
bool shown(const Label& label);
// An item as read: its prefix, then the captions of its shown members joined by its
// separator. A member past the window's edge still reads, so an object a screen reader
// holds reads right while the window is too small to show it.
std::string text(const Form& form, const Item& item);

}  // namespace quindaro::reading
