#pragma once

#include <cstdint>

namespace quindaro {

// A control colour. Plain colours are 0xRRGGBB and are compared and assigned by exact value;
// the game's colour tests (symbol class, reel flash, title blink) depend on that.
// A desktop colour (the curtain's button face) is a marker the window resolves when it paints.
struct Colour {
  std::uint32_t value = 0;

  static constexpr std::uint32_t kDesktopBit = 0x8000'0000u;

  constexpr bool isDesktop() const { return (value & kDesktopBit) != 0; }
  constexpr int red() const { return static_cast<int>((value >> 16) & 0xFF); }
  constexpr int green() const { return static_cast<int>((value >> 8) & 0xFF); }
  constexpr int blue() const { return static_cast<int>(value & 0xFF); }

  friend constexpr bool operator==(Colour, Colour) = default;
};

namespace colours {
inline constexpr Colour Green{0x00FF00};
inline constexpr Colour PaleGreen{0xC0FFC0};
inline constexpr Colour Magenta{0xFF00FF};
inline constexpr Colour PaleMagenta{0xFFC0FF};
inline constexpr Colour Blue{0x0000FF};
inline constexpr Colour PaleCyan{0x80FFFF};
inline constexpr Colour LampGrey{0xE0E0E0};
inline constexpr Colour Yellow{0xFFFF00};
inline constexpr Colour Red{0xFF0000};
inline constexpr Colour Black{0x000000};
inline constexpr Colour White{0xFFFFFF};
// The desktop's face colour for controls, whatever the desktop's theme makes it.
inline constexpr Colour ButtonFace{Colour::kDesktopBit | 0x0F};
}  // namespace colours

}  // namespace quindaro
