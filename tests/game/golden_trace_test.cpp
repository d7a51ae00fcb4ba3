// The machine's golden trace: one fixed seed played for 10,000 games on the virtual clock,
// with every tick (its time and its timer), every draw (its n and its outcome) and every change
// of what the window shows (each changed control's caption, colour, visibility, position and
// fill, the hidden fields and the form-level integers) folded into one 64-bit digest.
//
// The digest is the machine's behaviour for that seed. A refactoring, a faster hot path or a
// new host must leave it as it is; a change of behaviour changes it, and must say so here.
// To find where two builds part, set QUINDARO_TRACE_FILE to a path: the test then writes the
// trace as text, one event per line, for a diff.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "board/board.h"
#include "game/game.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

constexpr std::uint64_t kSeed = 20261222;
constexpr std::int64_t kGames = 10'000;

// FNV-1a over 64 bits: order-sensitive, so the digest tells apart the same events in another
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

// The seeded draws, each one folded into the digest as it is made.
class RecordedDraws final : public Drawer {
 public:
  RecordedDraws(Digest& digest, std::ostream* text) : digest_(digest), text_(text) {}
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
  SeededDrawer seeded_{kSeed};
  Digest& digest_;
  std::ostream* text_;
  std::uint64_t count_ = 0;
};

// Delivers each tick to its handler and folds the tick and what it changed into the digest.
class Recorder final : public TickSink {
 public:
  Recorder(Game& game, Digest& digest, std::ostream* text)
      : game_(game), digest_(digest), text_(text) {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    const Millis at = m.timers.now();
    digest_.add(0x71);
    digest_.add(static_cast<std::uint64_t>(at));
    digest_.add(index(id));
    if (text_ != nullptr) *text_ << at << ' ' << timerName(id) << '\n';
    Dispatch(m, id);
    recordChanges();
  }

  void recordChanges() {
    Machine& m = game_.machine();
    const auto changed = m.form.takeChanges();
    for (ControlId id = 0; id < ids::kControlCount; ++id) {
      if (!changed.test(id)) continue;
      digest_.add(id);
      if (isCircle(id)) {
        digest_.add(m.form.circle(id).fill.value);
        if (text_ != nullptr) *text_ << "  fill " << int{id} << ' ' << m.form.circle(id).fill.value;
      } else {
        const Label& l = m.form.label(id);
        digest_.add(l.caption);
        digest_.add(l.fore.value);
        digest_.add(l.visible ? 1 : 0);
        digest_.add(static_cast<std::uint64_t>(l.rect.left));
        if (text_ != nullptr) {
          *text_ << "  label " << int{id} << ' ' << l.caption << ' ' << l.fore.value << ' '
                 << l.visible << ' ' << l.rect.left;
        }
      }
      if (text_ != nullptr) *text_ << '\n';
    }
    for (int i = 0; i < kIndCount; ++i) digest_.add(m.form.Ind(i));
    for (const std::int64_t v :
         {std::int64_t{m.Pos0}, std::int64_t{m.Pos1}, std::int64_t{m.Pos2}, std::int64_t{m.TaiStep},
          std::int64_t{m.HitSlot}, std::int64_t{m.OutSlot}}) {
      digest_.add(static_cast<std::uint64_t>(v));
    }
    for (int b = 0; b < kButtonCount; ++b) {
      digest_.add(m.form.button(static_cast<ButtonId>(b)).enabled ? 1 : 0);
    }
  }

 private:
  Game& game_;
  Digest& digest_;
  std::ostream* text_;
};

struct Trace {
  std::uint64_t digest = 0;
  std::uint64_t ticks = 0;
  std::uint64_t draws = 0;
  Millis end = 0;
  std::int64_t jackpots = 0;
  std::int64_t ecoPoints = 0;
};

Trace play() {
  std::unique_ptr<std::ofstream> file;
  if (const char* path = std::getenv("QUINDARO_TRACE_FILE")) {
    file = std::make_unique<std::ofstream>(path);
  }
  Digest digest;
  RecordedDraws draws(digest, file.get());
  Game game(draws);
  Recorder recorder(game, digest, file.get());
  Machine& m = game.machine();
  game.clickStart();
  recorder.recordChanges();
  // A virtual second at a time, so play stops within a second of the game count's arrival and
  // the trace ends at a time that does not depend on how the clock is stepped.
  while (BoardValue(m, slot::kGames) < kGames) {
    m.timers.runUntil(m.timers.now() + 1000, recorder);
  }
  return {digest.value(),
          m.timers.ticksDelivered(),
          draws.count(),
          m.timers.now(),
          BoardValue(m, slot::kKakuhenJackpots) + BoardValue(m, slot::kNormalJackpots),
          BoardValue(m, slot::kEcoPoints)};
}

TEST(GoldenTrace, TenThousandSeededGamesPlayExactlyAsRecorded) {
  const Trace trace = play();
  // The counts first: when the digest differs they say roughly where.
  EXPECT_EQ(trace.ticks, 3'470'628u);
  EXPECT_EQ(trace.draws, 55'792u);
  EXPECT_EQ(trace.end, 68'656'000);
  EXPECT_EQ(trace.jackpots, 277);
  EXPECT_EQ(trace.ecoPoints, 1041);
  EXPECT_EQ(trace.digest, 0xD5BC'DEC0'DEC4'FE07ull) << std::hex << "digest 0x" << trace.digest;
}

}  // namespace
}  // namespace quindaro
