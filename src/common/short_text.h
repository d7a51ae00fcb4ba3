#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace quindaro {

// A short text held in place: the captions of the labels and the texts of the hidden
// fields. Every text the machine shows fits (the longest caption is 34 bytes of UTF-8, a
// board figure at most 20); a longer one keeps its first kCapacity bytes, cut at a character.
//
// The bytes past the text are always zero, so two texts are equal exactly when their blocks
// are, and copying or comparing one moves a fixed block of memory with no allocation and no
// loop: the spin step that shows a symbol does both on every tick.
class ShortText {
 public:
  static constexpr std::size_t kCapacity = 47;

  constexpr ShortText() = default;
  ShortText(std::string_view text) { assign(text); }  // NOLINT: texts convert implicitly
  ShortText(const char* text) : ShortText(std::string_view(text)) {}         // NOLINT
  ShortText(const std::string& text) : ShortText(std::string_view(text)) {}  // NOLINT

  std::string_view view() const { return {bytes_.data(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  const char* data() const { return bytes_.data(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  friend bool operator==(const ShortText& a, const ShortText& b) {
    return std::memcmp(&a, &b, sizeof(ShortText)) == 0;
  }
  friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortText& a, const char* b) { return a.view() == b; }
  friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ShortText& t) { return out << t.view(); }

 private:
  void assign(std::string_view text) {
    std::size_t n = std::min(text.size(), kCapacity);
    // Never half a UTF-8 character: back off over continuation bytes.
    if (n < text.size()) {
      while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::copy_n(text.data(), n, bytes_.data());
    size_ = static_cast<std::uint8_t>(n);
  }

  std::array<char, kCapacity> bytes_{};
  std::uint8_t size_ = 0;
};
static_assert(sizeof(ShortText) == ShortText::kCapacity + 1, "no padding: equal means equal bytes");

}  // namespace quindaro
