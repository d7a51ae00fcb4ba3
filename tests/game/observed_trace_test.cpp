// A host that shows nothing between ticks lets the display-only repeating timers (the reels'
// spin steps, the title's chase and blink, the kakuhen caption's blink, the premium lamp's)
// be computed when observed. What it can observe must be the window's host's to the last
// detail: every other tick at its time, every draw, and after each of those ticks the
// controls those timers change (reels, title, caption, lamp), the hidden fields, the
// form-level integers, the buttons and every other control that changed (the board among
// them). This test plays one seed both ways and folds that into one digest each: the two
// must be equal, and equal to the recorded value.
//
// To find where the two part, set QUINDARO_TRACE_FILE to a path: the test then writes each
// path's trace as text beside it (PATH.every and PATH.observed), one event per line.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "game/trace_digest.h"
#include "reels/reels.h"

namespace quindaro {
namespace {

constexpr std::uint64_t kSeed = 20261222;

using testing::Digest;
using testing::RecordedDraws;

// The timers the skipping host computes when observed, as the game marks them.
bool isComputedWhenObserved(TimerId id) {
  static const auto* const marked = [] {
    static SeededDrawer draws(1);
    static Machine probe(draws);
    ComputeUnseenTicksWhenObserved(probe);
    return &probe.timers;
  }();
  return marked->computedWhenObserved(id);
}

// What those timers change, recorded whole after every other tick: which of their changes
// were taken between two observations depends on how many of their ticks were played one by
// one, and nothing reads that.
std::vector<ControlId> watchedControls() {
  std::vector<ControlId> out;
  for (int r = 0; r < kReelCount; ++r) out.push_back(Waku(r));
  for (int i = 0; i < ids::kTaiCount; ++i) out.push_back(Tai(i));
  out.push_back(Kaku());
  for (int i = 0; i < ids::kRunpCount; ++i) out.push_back(Runp(i));
  return out;
}

// Delivers ticks to their handlers; records every tick of the other timers, and the state
// after it.
class ObservedRecorder final : public TickSink {
 public:
  ObservedRecorder(Game& game, Digest& digest, std::ostream* text)
      : game_(game), fold_{digest, text} {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    if (isComputedWhenObserved(id)) {
      Dispatch(m, id);
      return;
    }
    fold_.tick(m.timers.now(), id);
    Dispatch(m, id);
    recordState();
  }
  void onTicks(TimerId id, std::uint32_t count) override {
    ASSERT_TRUE(isComputedWhenObserved(id)) << timerName(id);
    DispatchTicks(game_.machine(), id, count);
  }

  void recordState() {
    Machine& m = game_.machine();
    for (const ControlId id : watched_) fold_.control(m.form, id);
    auto changed = m.form.takeChanges();
    for (const ControlId id : watched_) changed.reset(id);
    fold_.changes(m, changed);
  }

 private:
  Game& game_;
  testing::TraceFold fold_;
  const std::vector<ControlId> watched_ = watchedControls();
};

struct Observed {
  std::uint64_t digest = 0;
  std::uint64_t ticks = 0;
  std::uint64_t sinkCalls = 0;
  Millis end = 0;
  std::int64_t ecoPoints = 0;
};

Observed play(std::uint64_t seed, std::int64_t games, bool computedWhenObserved) {
  std::unique_ptr<std::ofstream> file;
  if (const char* path = std::getenv("QUINDARO_TRACE_FILE")) {
    file = std::make_unique<std::ofstream>(std::string(path) +
                                           (computedWhenObserved ? ".observed" : ".every"));
  }
  Digest digest;
  RecordedDraws draws(seed, digest, file.get());
  Game game(draws);
  Machine& m = game.machine();
  if (computedWhenObserved) ComputeUnseenTicksWhenObserved(m);
  ObservedRecorder recorder(game, digest, file.get());
  game.clickStart();
  recorder.recordState();
  // A virtual second at a time, as the window's golden trace steps: a run of spin steps is
  // also cut where the clock's advance ends.
  while (BoardValue(m, slot::kGames) < games) m.timers.runUntil(m.timers.now() + 1000, recorder);
  return {digest.value(), m.timers.ticksDelivered(), m.timers.sinkCalls(), m.timers.now(),
          BoardValue(m, slot::kEcoPoints)};
}

TEST(ObservedTrace, DisplayOnlyTicksComputedWhenObservedShowTheSameAsEveryTick) {
  const Observed every = play(kSeed, 3'000, false);
  const Observed observed = play(kSeed, 3'000, true);
  EXPECT_EQ(observed.ticks, every.ticks);
  EXPECT_EQ(observed.end, every.end);
  EXPECT_EQ(observed.ecoPoints, every.ecoPoints);
  EXPECT_EQ(observed.digest, every.digest)
      << std::hex << "0x" << observed.digest << " against 0x" << every.digest;
  // Every tick is delivered on its own when none is computed when observed; the other way far
  // fewer calls reach the handlers.
  EXPECT_EQ(every.sinkCalls, every.ticks);
  EXPECT_LT(observed.sinkCalls * 3, every.ticks);
  // And what they show is as recorded.
  EXPECT_EQ(every.ticks, 1'037'370u);
  EXPECT_EQ(every.end, 20'329'000);
  EXPECT_EQ(every.ecoPoints, -4949);
  EXPECT_EQ(every.digest, 0x3C56'0177'F24F'1DC4ull) << std::hex << "digest 0x" << every.digest;
}

}  // namespace
}  // namespace quindaro
