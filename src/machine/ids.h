#pragma once

#include <cstdint>

namespace quindaro {

// Every graphical control of the window has one id: the labels first, then the circles.
// Control arrays occupy consecutive ids, addressed from index 0 as on the window.
using ControlId = std::uint8_t;

namespace ids {
inline constexpr int kWakuCount = 3;    // `Waku` — the three reels
inline constexpr int kYousoCount = 14;  // `Youso` — the hidden symbol strip
inline constexpr int kGunCount = 6;     // `Gun` — group notice words
inline constexpr int kDate1Count = 24;  // `Date1` — statistics board captions and values
inline constexpr int kSiyouCount = 6;   // `Siyou` — feature captions
inline constexpr int kTaiCount = 8;     // `Tai` — title letters; Tai(7) is the lamp glyph
inline constexpr int kHanCount = 5;     // `Han` — legend of the two symbol classes
inline constexpr int kEcoCount = 5;     // `Eco` — Eco notice words
inline constexpr int kRunpCount = 2;    // `Runp` — premium lamp circles, 0 inner, 1 outer

inline constexpr ControlId kWaku = 0;
inline constexpr ControlId kYouso = kWaku + kWakuCount;
inline constexpr ControlId kGun = kYouso + kYousoCount;
inline constexpr ControlId kDate1 = kGun + kGunCount;
inline constexpr ControlId kSiyou = kDate1 + kDate1Count;
inline constexpr ControlId kKaku = kSiyou + kSiyouCount;  // `Kaku` — kakuhen-mode caption
inline constexpr ControlId kTai = kKaku + 1;
inline constexpr ControlId kHan = kTai + kTaiCount;
inline constexpr ControlId kLabel1 = kHan + kHanCount;  // `Label1` — the curtain
inline constexpr ControlId kEco = kLabel1 + 1;
inline constexpr ControlId kLabelCount = kEco + kEcoCount;
inline constexpr ControlId kRunp = kLabelCount;
inline constexpr ControlId kControlCount = kRunp + kRunpCount;
}  // namespace ids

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
