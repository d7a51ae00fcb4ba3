#pragma once

#include <bitset>
#include <cstdint>
#include <ostream>
#include <string_view>

#include "common/draw.h"
#include "machine/machine.h"
#include "timers/roster.h"

namespace quindaro::testing {

// FNV-1a over 64 bits: order-sensitive, so a digest tells apart the same events in another
// order.
class Digest {
 public:
  void add(std::uint64_t value) {
    for (int byte = 0; byte < 8; ++byte) addByte(static_cast<std::uint8_t>(value >> (8 * byte)));
  }
  void add(std::string_view text) {
    add(text.size());
    for (const char c : text) addByte(static_cast<std::uint8_t>(c));
  }
  std::uint64_t value() const { return hash_; }

 private:
  void addByte(std::uint8_t b) {
    hash_ ^= b;
    hash_ *= 0x100'0000'01B3ull;
  }
  std::uint64_t hash_ = 0xCBF2'9CE4'8422'2325ull;
};

// Seeded draws, each one folded into the digest (and written as text, if asked) as it is made.
class RecordedDraws final : public Drawer {
 public:
  RecordedDraws(std::uint64_t seed, Digest& digest, std::ostream* text)
      : seeded_(seed), digest_(digest), text_(text) {}
  int Draw(int n) override {
    const int outcome = seeded_.Draw(n);
    digest_.add(0xD0);
    digest_.add(static_cast<std::uint64_t>(n));
    digest_.add(static_cast<std::uint64_t>(outcome));
    ++count_;
    if (text_ != nullptr) *text_ << "draw " << n << ' ' << outcome << '\n';
    return outcome;
  }
  std::uint64_t count() const { return count_; }

 private:
  SeededDrawer seeded_;
  Digest& digest_;
  std::ostream* text_;
  std::uint64_t count_ = 0;
};

// Folds what a trace records into a digest, and writes it as text when asked.
struct TraceFold {
  Digest& digest;
  std::ostream* text = nullptr;

  // A tick: its logical time and its timer.
  void tick(Millis at, TimerId id) {
    digest.add(0x71);
    digest.add(static_cast<std::uint64_t>(at));
    digest.add(index(id));
    if (text != nullptr) *text << at << ' ' << timerName(id) << '\n';
  }

  // A control as it stands: a circle's fill, a label's caption, colour, visibility and place.
  void control(const Form& form, ControlId id) {
    digest.add(id);
    if (isCircle(id)) {
      digest.add(form.circle(id).fill.value);
      if (text != nullptr) *text << "  fill " << int{id} << ' ' << form.circle(id).fill.value;
    } else {
      const Label& l = form.label(id);
      digest.add(l.caption);
      digest.add(l.fore.value);
      digest.add(l.visible ? 1 : 0);
      digest.add(static_cast<std::uint64_t>(l.rect.left));
      if (text != nullptr) {
        *text << "  label " << int{id} << ' ' << l.caption << ' ' << l.fore.value << ' '
              << l.visible << ' ' << l.rect.left;
      }
    }
    if (text != nullptr) *text << '\n';
  }

  // The controls in `changed`, in id order, then the form-level state.
  void changes(const Machine& m, const std::bitset<ids::kControlCount>& changed) {
    for (ControlId id = 0; id < ids::kControlCount; ++id) {
      if (changed.test(id)) control(m.form, id);
    }
    formLevel(m);
  }

  // The hidden fields, the form-level integers and the buttons.
  void formLevel(const Machine& m) {
    for (int i = 0; i < kIndCount; ++i) digest.add(m.form.Ind(i));
    for (const std::int64_t v :
         {std::int64_t{m.Pos0}, std::int64_t{m.Pos1}, std::int64_t{m.Pos2}, std::int64_t{m.TaiStep},
          std::int64_t{m.HitSlot}, std::int64_t{m.OutSlot}}) {
      digest.add(static_cast<std::uint64_t>(v));
    }
    for (int b = 0; b < kButtonCount; ++b) {
      digest.add(m.form.button(static_cast<ButtonId>(b)).enabled ? 1 : 0);
    }
  }
};

}  // namespace quindaro::testing
