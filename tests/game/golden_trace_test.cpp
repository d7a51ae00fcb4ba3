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
#include "game/trace_digest.h"
#include "support/scripted_draws.h"

namespace quindaro {
namespace {

constexpr std::uint64_t kSeed = 20261222;
constexpr std::int64_t kGames = 10'000;

using testing::Digest;
using testing::RecordedDraws;

// Delivers each tick to its handler and folds the tick and what it changed into the digest.
class Recorder final : public TickSink {
 public:
  Recorder(Game& game, Digest& digest, std::ostream* text) : game_(game), fold_{digest, text} {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    fold_.tick(m.timers.now(), id);
    Dispatch(m, id);
    recordChanges();
  }

  void recordChanges() {
    Machine& m = game_.machine();
    fold_.changes(m, m.form.takeChanges());
  }

 private:
  Game& game_;
  testing::TraceFold fold_;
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
  RecordedDraws draws(kSeed, digest, file.get());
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
