#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quindaro {

// Every graphical control of the window has one id: the labels first, then the circles.
// Control arrays occupy consecutive ids, addressed from index 0 as on the window.
using ControlId = std::uint8_t;

// The controls in groups, by their names on the window, in id order: a control is named by its
// group and, in a control array, its index (`Waku(1)`); a single control is a group of one.
// The ids below are made from this table, so it is the one place a group's place and size
// are written.
struct ControlGroup {
  std::string_view name;
  int count;
  bool array;
};
inline constexpr std::array<ControlGroup, 11> kGroups{{
    {"Waku", 3, true},     // `Waku` — the three reels
    {"Youso", 14, true},   // `Youso` — the hidden symbol strip
    {"Gun", 6, true},      // `Gun` — group notice words
    {"Date1", 24, true},   // `Date1` — statistics board captions and values
    {"Siyou", 6, true},    // `Siyou` — feature captions
    {"Kaku", 1, false},    // `Kaku` — kakuhen-mode caption
    {"Tai", 8, true},      // `Tai` — title letters; Tai(7) is the lamp glyph
    {"Han", 5, true},      // `Han` — legend of the two symbol classes
    {"Label1", 1, false},  // `Label1` — the curtain
    {"Eco", 5, true},      // `Eco` — Eco notice words
    // The circles, after every label.
    {"Runp", 2, true},  // `Runp` — premium lamp circles, 0 inner, 1 outer
}};

namespace ids {
// The group of that name, and the id of its first control.
// (A name that is not in the table reads past its end, which does not compile.)
constexpr const ControlGroup& group(std::string_view name) {
  std::size_t g = 0;
  while (g < kGroups.size() && kGroups[g].name != name) ++g;
  return kGroups[g];
}
constexpr ControlId first(std::string_view name) {
  int id = 0;
  for (const ControlGroup* g = kGroups.data(); g != &group(name); ++g) id += g->count;
  return static_cast<ControlId>(id);
}
constexpr int count(std::string_view name) { return group(name).count; }
constexpr int total() {
  int n = 0;
  for (const ControlGroup& g : kGroups) n += g.count;
  return n;
}

inline constexpr int kWakuCount = count("Waku");
inline constexpr int kYousoCount = count("Youso");
inline constexpr int kGunCount = count("Gun");
inline constexpr int kDate1Count = count("Date1");
inline constexpr int kSiyouCount = count("Siyou");
inline constexpr int kTaiCount = count("Tai");
inline constexpr int kHanCount = count("Han");
inline constexpr int kEcoCount = count("Eco");
inline constexpr int kRunpCount = count("Runp");

inline constexpr ControlId kWaku = first("Waku");
inline constexpr ControlId kYouso = first("Youso");
inline constexpr ControlId kGun = first("Gun");
inline constexpr ControlId kDate1 = first("Date1");
inline constexpr ControlId kSiyou = first("Siyou");
inline constexpr ControlId kKaku = first("Kaku");
inline constexpr ControlId kTai = first("Tai");
inline constexpr ControlId kHan = first("Han");
inline constexpr ControlId kLabel1 = first("Label1");
inline constexpr ControlId kEco = first("Eco");
inline constexpr ControlId kLabelCount = first("Runp");
inline constexpr ControlId kRunp = kLabelCount;
inline constexpr ControlId kControlCount = kRunp + kRunpCount;
static_assert(kGroups.back().name == "Runp" && kControlCount == total() && kControlCount <= 255,
              "the circles come last, after every label, and every id fits a ControlId");
}  // namespace ids

// The group a control belongs to, and its index in it.
struct GroupPlace {
  const ControlGroup* group = nullptr;  // null for an id that is no control
  int index = 0;
};
constexpr GroupPlace groupOf(int id) {
  int first = 0;
  for (const ControlGroup& g : kGroups) {
    if (id >= first && id < first + g.count) return {&g, id - first};
    first += g.count;
  }
  return {};
}
// A control's name on the window: "Waku(1)", "Kaku"; empty for an id that is no control.
std::string controlName(int id);

constexpr ControlId Waku(int r) { return static_cast<ControlId>(ids::kWaku + r); }
constexpr ControlId Youso(int k) { return static_cast<ControlId>(ids::kYouso + k); }
constexpr ControlId Gun(int i) { return static_cast<ControlId>(ids::kGun + i); }
constexpr ControlId Date1(int i) { return static_cast<ControlId>(ids::kDate1 + i); }
constexpr ControlId Siyou(int i) { return static_cast<ControlId>(ids::kSiyou + i); }
constexpr ControlId Kaku() { return ids::kKaku; }
constexpr ControlId Tai(int i) { return static_cast<ControlId>(ids::kTai + i); }
constexpr ControlId Han(int i) { return static_cast<ControlId>(ids::kHan + i); }
constexpr ControlId Label1() { return ids::kLabel1; }
constexpr ControlId Eco(int i) { return static_cast<ControlId>(ids::kEco + i); }
constexpr ControlId Runp(int i) { return static_cast<ControlId>(ids::kRunp + i); }

constexpr bool isLabel(ControlId id) { return id < ids::kLabelCount; }
constexpr bool isCircle(ControlId id) { return id >= ids::kRunp && id < ids::kControlCount; }

// `Ind` — hidden index fields: 0-2 the reels' last symbols, 4 the centre reel's stop target.
inline constexpr int kIndCount = 6;
// `Ind(4)`: the centre reel's stop target of the running reach, a strip index or an offset
// from the left symbol.
inline constexpr int kStopTarget = 4;

enum class ButtonId : std::uint8_t { Start, End, Command1 };
inline constexpr int kButtonCount = 3;

}  // namespace quindaro
