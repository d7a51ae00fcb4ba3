// A host that shows nothing between ticks lets the display-only repeating timers (the reels'
// spin steps and flashes, the title's chase and blink, the kakuhen caption's and the lamp's
// blinks, the notices) be computed when observed, each seen only by the timers whose handlers
// read or write what it changes, and leaves pollers parked through the ticks they do not see.
// What it can observe must be the window's host's to the last detail: every other tick at its
// time but the idle ticks of pollers, every draw, and after each of those ticks every control
// and field that changed, except what a timer computed when observed changes: that is
// recorded after the ticks of the timers that see it, and after every virtual second, when
// the skipping host has handed every run over. This test plays one seed both ways and folds
// that into one digest each: the two must be equal, and equal to the recorded value.
//
// To find where the two part, set QUINDARO_TRACE_FILE to a path: the test then writes each
// path's trace as text beside it (PATH.every and PATH.observed), one event per line.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "game/trace_digest.h"
#include "reels/reels.h"

namespace quindaro {
namespace {

using enum TimerId;

constexpr std::uint64_t kSeed = 20261222;

using testing::Digest;
using testing::RecordedDraws;

// The timers the skipping host computes when observed, and who sees each, as the game marks
// them.
const Scheduler& marked() {
  static SeededDrawer draws(1);
  static Machine probe(draws);
  static const bool once = (ComputeUnseenTicksWhenObserved(probe), true);
  static_cast<void>(once);
  return probe.timers;
}

// What each of them changes: controls, hidden fields and the form's integers.
struct Owned {
  TimerId id;
  std::vector<ControlId> controls;
  std::vector<int> fields;
  std::vector<int> integers;  // 0 to 2: Pos0 to Pos2; 3: TaiStep
};

std::vector<Owned> ownedState() {
  std::vector<Owned> out;
  for (int r = 0; r < kReelCount; ++r) out.push_back({ReelTimer(r), {Waku(r)}, {r}, {r}});
  const std::vector<ControlId> reels{Waku(0), Waku(1), Waku(2)};
  out.push_back({Sp, reels, {}, {}});
  out.push_back({Hitiv2, reels, {}, {}});
  std::vector<ControlId> title;
  for (int i = 0; i < 7; ++i) title.push_back(Tai(i));
  out.push_back({Ttai, title, {}, {3}});
  out.push_back({Ttai2, title, {}, {}});
  out.push_back({Tkaku, {Kaku()}, {}, {}});
  out.push_back({Pre2, {Tai(7), Runp(1)}, {}, {}});
  std::vector<ControlId> eco;
  for (int i = 0; i < ids::kEcoCount; ++i) eco.push_back(Eco(i));
  out.push_back({EcoT1, eco, {}, {}});
  std::vector<ControlId> gun;
  for (int i = 0; i < ids::kGunCount; ++i) gun.push_back(Gun(i));
  out.push_back({Gungo, gun, {}, {}});
  return out;
}

// One control, field or integer that some of those timers change, with all of them.
struct Item {
  enum Kind { Control, Field, Integer } kind;
  int which;
  TimerSet owners;
};

std::vector<Item> ownedItems() {
  std::vector<Item> items;
  const auto add = [&](Item::Kind kind, int which, TimerId owner) {
    for (Item& i : items) {
      if (i.kind == kind && i.which == which) {
        i.owners = i.owners | TimerSet{owner};
        return;
      }
    }
    items.push_back({kind, which, TimerSet{owner}});
  };
  for (const Owned& o : ownedState()) {
    for (const ControlId c : o.controls) add(Item::Control, c, o.id);
    for (const int f : o.fields) add(Item::Field, f, o.id);
    for (const int k : o.integers) add(Item::Integer, k, o.id);
  }
  return items;
}

bool isPoller(TimerId id) { return kRoster[index(id)].pattern == Pattern::Poller; }

// Delivers ticks to their handlers and records what the other timers' ticks can see.
class ObservedRecorder final : public TickSink {
 public:
  ObservedRecorder(Game& game, Digest& digest, std::ostream* text)
      : game_(game), fold_{digest, text} {
    for (const Item& i : items_) {
      if (i.kind == Item::Control) ownedControls_.set(static_cast<std::size_t>(i.which));
      if (i.kind == Item::Field) ownedFields_[static_cast<std::size_t>(i.which)] = true;
    }
  }

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    if (marked().computedWhenObserved(id)) {
      Dispatch(m, id);
      return;
    }
    const Millis at = m.timers.now();
    const std::uint64_t stamp = m.timers.armStamp(id);
    Dispatch(m, id);
    // A poller that found nothing changes nothing; on the skipping path most such ticks
    // never come.
    if (isPoller(id) && m.timers.enabled(id) && m.timers.armStamp(id) == stamp) {
      ++idlePollerTicks;
      return;
    }
    fold_.tick(at, id);
    // What the runs change, where each of them that still runs is seen by this tick.
    for (const Item& i : items_) {
      bool fresh = true;
      for (std::size_t k = 0; k < kTimerCount; ++k) {
        const auto owner = static_cast<TimerId>(k);
        if (!i.owners.contains(owner) || !marked().computedWhenObserved(owner)) continue;
        if (m.timers.enabled(owner) && !marked().seenBy(owner).contains(id)) fresh = false;
      }
      if (fresh) record(i);
    }
    recordOthers();
  }
  std::uint32_t onTicks(TimerId id, std::uint32_t count) override {
    EXPECT_TRUE(marked().computedWhenObserved(id)) << timerName(id);
    return DispatchTicks(game_.machine(), id, count);
  }

  // Everything the runs change, once each of them has been handed over.
  void recordOwned() {
    for (const Item& i : items_) record(i);
  }
  void recordOthers() {
    Machine& m = game_.machine();
    auto changed = m.form.takeChanges();
    changed &= ~ownedControls_;
    for (ControlId c = 0; c < ids::kControlCount; ++c) {
      if (changed.test(c)) fold_.control(m.form, c);
    }
    for (int i = 0; i < kIndCount; ++i) {
      if (!ownedFields_[static_cast<std::size_t>(i)]) fold_.digest.add(m.form.Ind(i));
    }
    fold_.digest.add(static_cast<std::uint64_t>(m.HitSlot));
    fold_.digest.add(static_cast<std::uint64_t>(m.OutSlot));
    for (int b = 0; b < kButtonCount; ++b) {
      fold_.digest.add(m.form.button(static_cast<ButtonId>(b)).enabled ? 1 : 0);
    }
  }

  std::uint64_t idlePollerTicks = 0;

 private:
  void record(const Item& i) {
    const Machine& m = game_.machine();
    switch (i.kind) {
      case Item::Control:
        fold_.control(m.form, static_cast<ControlId>(i.which));
        return;
      case Item::Field:
        fold_.digest.add(m.form.Ind(i.which));
        return;
      case Item::Integer: {
        const std::int64_t integers[] = {m.Pos0, m.Pos1, m.Pos2, m.TaiStep};
        fold_.digest.add(static_cast<std::uint64_t>(integers[static_cast<std::size_t>(i.which)]));
        return;
      }
    }
  }

  Game& game_;
  testing::TraceFold fold_;
  const std::vector<Item> items_ = ownedItems();
  std::bitset<ids::kControlCount> ownedControls_;
  std::array<bool, kIndCount> ownedFields_{};
};

struct Observed {
  std::uint64_t digest = 0;
  std::uint64_t ticks = 0;  // less the idle ticks of pollers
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
  recorder.recordOwned();
  recorder.recordOthers();
  // A virtual second at a time, as the window's golden trace steps: a run of spin steps is
  // also cut where the clock's advance ends, and then all of them have been handed over. A
  // machine that stops starting games fails rather than plays on for ever.
  Millis lastStart = 0;
  std::int64_t started = 0;
  while (BoardValue(m, slot::kGames) < games) {
    m.timers.runUntil(m.timers.now() + 1000, recorder);
    recorder.recordOwned();
    if (BoardValue(m, slot::kGames) != started) {
      started = BoardValue(m, slot::kGames);
      lastStart = m.timers.now();
    }
    if (m.timers.now() - lastStart > 60'000) {
      ADD_FAILURE() << "no game started for a minute after game " << started;
      break;
    }
  }
  return {digest.value(), m.timers.ticksDelivered() - recorder.idlePollerTicks,
          m.timers.sinkCalls(), m.timers.now(), BoardValue(m, slot::kEcoPoints)};
}

TEST(ObservedTrace, DisplayOnlyTicksComputedWhenObservedShowTheSameAsEveryTick) {
  const Observed every = play(kSeed, 3'000, false);
  const Observed observed = play(kSeed, 3'000, true);
  EXPECT_EQ(observed.ticks, every.ticks);
  EXPECT_EQ(observed.end, every.end);
  EXPECT_EQ(observed.ecoPoints, every.ecoPoints);
  EXPECT_EQ(observed.digest, every.digest)
      << std::hex << "0x" << observed.digest << " against 0x" << every.digest;
  // Far fewer calls reach the handlers the skipping way, even handing every run over each
  // virtual second.
  EXPECT_LT(observed.sinkCalls * 10, every.sinkCalls);
  // And what they show is as recorded.
  EXPECT_EQ(every.ticks, 1'037'370u - 30'461u);  // all ticks, less the idle pollers'
  EXPECT_EQ(every.end, 20'329'000);
  EXPECT_EQ(every.ecoPoints, -4949);
  EXPECT_EQ(every.digest, 0x46A5'4F39'57E1'8370ull) << std::hex << "digest 0x" << every.digest;
}

}  // namespace
}  // namespace quindaro
