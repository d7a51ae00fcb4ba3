#pragma once

#include <span>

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

Label startLabel(ControlId id);
Circle startCircle(ControlId id);
TextField startInd(int i);
Button startButton(ButtonId id);

// Bottom to top; a later control covers an earlier one.
std::span<const ControlId> stackingOrder();

// The start Left of each group notice word, to which the scroll returns them.
int gunStartLeft(int i);

}  // namespace quindaro::layout
