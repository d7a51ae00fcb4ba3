#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/colour.h"
#include "common/short_text.h"

namespace quindaro {

// Positions and sizes in twips (1/1440 inch, 15 to a pixel at 96 dots per inch), from the
// client area's top-left corner.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  constexpr int right() const { return left + width; }
  constexpr int bottom() const { return top + height; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The three Japanese faces the window is designed in; the window maps each onto an
// installed face of the same style.
enum class Face : std::uint8_t {
  ProportionalGothic,  // ＭＳ Ｐゴシック
  PopStyle,            // HG創英角ﾎﾟｯﾌﾟ体
  HeavyGothic,         // HG創英角ｺﾞｼｯｸUB
};

// The faces by name, in their order: for what shows them outside C++ (the page, messages).
inline constexpr std::array<std::string_view, 3> kFaceNames{"ProportionalGothic", "PopStyle",
                                                            "HeavyGothic"};
constexpr std::string_view faceName(Face face) {
  return kFaceNames[static_cast<std::size_t>(face)];
}

struct Font {
  Face face = Face::ProportionalGothic;
  int centiPoints = 900;  // 11.25 pt is 1125
  bool bold = false;
  bool italic = false;
  friend constexpr bool operator==(const Font&, const Font&) = default;
};

// The window's fonts as its design tables name them, by face.
namespace fonts {
constexpr Font gothic(int centiPoints, bool bold = false, bool italic = false) {
  return {Face::ProportionalGothic, centiPoints, bold, italic};
}
constexpr Font pop(int centiPoints) { return {Face::PopStyle, centiPoints, false, false}; }
constexpr Font heavy(int centiPoints, bool bold = false, bool italic = false) {
  return {Face::HeavyGothic, centiPoints, bold, italic};
}
}  // namespace fonts

enum class Align : std::uint8_t { Left, Right, Centre };
inline constexpr std::array<std::string_view, 3> kAlignNames{"Left", "Right", "Centre"};
constexpr std::string_view alignName(Align align) {
  return kAlignNames[static_cast<std::size_t>(align)];
}

// A text label. Transparent labels let what lies below show through; an opaque one fills
// its rectangle with its back colour.
struct Label {
  ShortText caption;
  Colour fore;
  Colour back;
  bool opaque = false;
  Font font;
  Align align = Align::Centre;
  bool autoSize = false;
  bool visible = true;
  Rect rect;
};

// A filled circle: the largest circle that fits the rectangle, centred in it, no outline.
struct Circle {
  Rect rect;
  Colour fill;
};

// A hidden single-line text field: only its text matters to the machine.
struct TextField {
  ShortText text;
  Rect rect;
};

// A native push button.
struct Button {
  std::string caption;
  Rect rect;
  Colour back;
  bool enabled = true;
  Font font;
};

}  // namespace quindaro
