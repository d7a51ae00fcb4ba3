#pragma once

#include <array>
#include <span>

#include "common/colour.h"
#include "machine/controls.h"
#include "machine/ids.h"

// The window as it is created: every control's start values.
namespace quindaro::layout {

// The client area, and the background picture drawn unscaled from its top-left corner.
inline constexpr int kClientWidth = 10575;
inline constexpr int kClientHeight = 10410;
inline constexpr int kPictureWidthPixels = 711;
inline constexpr int kPictureHeightPixels = 728;
inline constexpr int kTwipsPerPixel = 15;

inline constexpr const char* kCaption = "QUINDARO";

// The statistics board, row by row from the top: the caption label `Date1(captionLabel)`
// showing `caption`, and beside it the value label `Date1(valueLabel)` holding the figure.
struct BoardRow {
  int top;
  int captionLabel;
  const char* caption;
  int valueLabel;
  Colour fore;
};
inline constexpr std::array<BoardRow, 12> kBoardRows{{
    {6480, 20, "エコポイント", 21, colours::Green},
    {6796, 0, "総回転数", 10, colours::Green},
    {7112, 7, "現在はまり数", 11, colours::Green},
    {7428, 8, "確変当たり", 12, colours::Green},
    {7744, 22, "(再抽選)", 23, colours::Yellow},
    {8060, 9, "通常当たり", 13, colours::Green},
    {8376, 1, "ノーマルＲ当たり", 14, colours::Green},
    {8692, 2, "ノーマルＲはずれ", 15, colours::Green},
    {9008, 3, "スーパーＲ当たり", 16, colours::Green},
    {9324, 4, "スーパーＲはずれ", 17, colours::Green},
    {9640, 5, "群スーパーＲ当たり", 18, colours::Green},
    {9960, 6, "群スーパーＲはずれ", 19, colours::Green},
}};

Label startLabel(ControlId id);
Circle startCircle(ControlId id);
TextField startInd(int i);
Button startButton(ButtonId id);

// Bottom to top; a later control covers an earlier one.
std::span<const ControlId> stackingOrder();

// The start Left of each group notice word, to which the scroll returns them.
int gunStartLeft(int i);

}  // namespace quindaro::layout
