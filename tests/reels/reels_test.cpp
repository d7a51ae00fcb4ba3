/*
 * Checks the reel functions through what they leave on a fresh Machine: label captions and
 * colours, the Ind fields, the positions and the timers. The expected symbols come from a strip
 * typed out here, so a change to the real strip shows up as a mismatch. Showing, stopping and
 * spinning are tested first, then the comparisons that read a reel's caption or colour, then the
 * flashing that changes colours and the settling that ends it.
 */
#include "reels/reels.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/scripted_draws.h"

namespace quindaro {
namespace {

// What a reel must show at one place of the strip; the place's index in kStrip is the symbol index
// that the reel functions take.
struct StripSymbol {
  const char* caption;
  Colour colour;
};

// The strip in spin order: nine normal symbols in Green, five kakuhen symbols in Magenta.
const std::vector<StripSymbol> kStrip{
    {"１", colours::Green},   {"２", colours::Green},   {"３", colours::Green},
    {"４", colours::Green},   {"５", colours::Green},   {"６", colours::Green},
    {"７", colours::Magenta}, {"８", colours::Green},   {"９", colours::Green},
    {"環", colours::Magenta}, {"境", colours::Magenta}, {"が", colours::Green},
    {"大", colours::Magenta}, {"切", colours::Magenta},
};

class ReelsTest : public ::testing::Test {
 protected:
  const Label& reel(int r) const { return m.form.label(Waku(r)); }

  // Must come before the machine, which is constructed from it: members are initialised in order
  // of declaration. The tests script no draws.
  testing::ScriptedDraws draws;
  Machine m{draws};
};

TEST_F(ReelsTest, ShowSymbolCopiesCaptionAndColourFromTheStrip) {
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < kStripLength; ++k) {
      ShowSymbol(m, r, k);
      EXPECT_EQ(reel(r).caption, kStrip[k].caption) << "reel " << r << ", symbol " << k;
      EXPECT_EQ(reel(r).fore, kStrip[k].colour) << "reel " << r << ", symbol " << k;
    }
  }
}

// The "10", 環 and が expected below are the form's starting values, so any stray write by
// ShowSymbol to another field or reel would show.
TEST_F(ReelsTest, ShowSymbolLeavesFieldsPositionsAndOtherReelsAlone) {
  m.Pos1 = 4;
  ShowSymbol(m, 1, 6);
  EXPECT_EQ(m.form.Ind(1), "10");
  EXPECT_EQ(m.Pos1, 4);
  EXPECT_EQ(reel(0).caption, "環");
  EXPECT_EQ(reel(2).caption, "が");
}

TEST_F(ReelsTest, StopAtStopsTheReelAndRecordsTheSymbol) {
  for (int r = 0; r < 3; ++r) {
    // Both ends of the strip and one Magenta symbol between them.
    for (const int k : {0, 6, 13}) {
      m.enable(ReelTimer(r));
      StopAt(m, r, k);
      EXPECT_FALSE(m.timers.enabled(ReelTimer(r)));
      EXPECT_EQ(m.form.Ind(r), std::to_string(k));
      EXPECT_EQ(m.Pos(r), k);
      EXPECT_EQ(reel(r).caption, kStrip[k].caption);
      EXPECT_EQ(reel(r).fore, kStrip[k].colour);
    }
  }
  // Pins the pairing of reels 0 to 2 with their timers, which the loop above takes for granted by
  // asking ReelTimer itself.
  EXPECT_EQ(ReelTimer(0), TimerId::Timer1);
  EXPECT_EQ(ReelTimer(1), TimerId::Timer2);
  EXPECT_EQ(ReelTimer(2), TimerId::Timer3);
}

TEST_F(ReelsTest, SpinFollowsTheStripAndWraps) {
  // From the window's start all positions are 0: every reel's first spin shows "１".
  for (int r = 0; r < 3; ++r) {
    // 29 steps go round the 14 symbols twice and one further: steps 14 and 28 must both be back at
    // index 0.
    for (int step = 0; step < 2 * kStripLength + 1; ++step) {
      SpinTick(m, r);
      const int k = step % kStripLength;
      EXPECT_EQ(reel(r).caption, kStrip[k].caption) << "reel " << r << ", step " << step;
      EXPECT_EQ(reel(r).fore, kStrip[k].colour);
      EXPECT_EQ(m.form.Ind(r), std::to_string(k));
    }
  }
}

// A spin shows the symbol at the current position and then advances. Ind therefore names the
// symbol on show and the position the next one: after the second spin they are "0" and 1.
TEST_F(ReelsTest, SpinFromPositionThirteenShowsTheLastSymbolThenTheFirst) {
  m.Pos2 = 13;
  SpinTick(m, 2);
  EXPECT_EQ(reel(2).caption, "切");
  EXPECT_EQ(m.form.Ind(2), "13");
  SpinTick(m, 2);
  EXPECT_EQ(reel(2).caption, "１");
  EXPECT_EQ(m.form.Ind(2), "0");
  EXPECT_EQ(m.Pos2, 1);
}

// StopAt leaves the position on the stopped symbol, 9, and a spin shows before it advances, so 環
// comes again and 境, index 10, only on the second spin.
TEST_F(ReelsTest, SpinAfterStopAtShowsTheStopSymbolOnceMore) {
  StopAt(m, 0, 9);
  SpinTick(m, 0);
  EXPECT_EQ(reel(0).caption, "環");
  SpinTick(m, 0);
  EXPECT_EQ(reel(0).caption, "境");
}

TEST_F(ReelsTest, SpinFromTheLargestPositionShowsItsSymbolAndGoesOn) {
  // INT32_MAX = 14 * 153391689 + 1: the symbol at index 1. Growing the position by one
  // there would overflow; the spin goes on with index 2 instead.
  for (int r = 0; r < 3; ++r) {
    m.Pos(r) = INT32_MAX;
    SpinTick(m, r);
    EXPECT_EQ(reel(r).caption, "２");
    EXPECT_EQ(m.form.Ind(r), "1");
    // The first spin must already bring the position back into the strip's range, not merely avoid
    // the overflow.
    EXPECT_GE(m.Pos(r), 0);
    EXPECT_LT(m.Pos(r), kStripLength);
    SpinTick(m, r);
    EXPECT_EQ(reel(r).caption, "３");
    EXPECT_EQ(m.form.Ind(r), "2");
  }
}

// Reels 0 and 2 agree in caption but not in colour and are the same; reels 0 and 1 agree in colour
// but not in caption and are not.
TEST_F(ReelsTest, SameSymbolComparesCaptionsOnly) {
  m.form.setCaption(Waku(0), "７");
  m.form.setFore(Waku(0), colours::Magenta);
  m.form.setCaption(Waku(2), "７");
  m.form.setFore(Waku(2), colours::PaleMagenta);
  EXPECT_TRUE(SameSymbol(m, 0, 2));
  m.form.setCaption(Waku(1), "８");
  m.form.setFore(Waku(1), colours::Magenta);
  EXPECT_FALSE(SameSymbol(m, 0, 1));
}

TEST_F(ReelsTest, ClassTestComparesTheColourWithTheFirstStripSymbol) {
  struct Case {
    const char* caption;
    Colour colour;
    bool kakuhen;
  };
  // The caption does not matter: only a Green reel counts as a normal symbol.
  const std::vector<Case> cases{
      {"３", colours::Green, false},    {"７", colours::Green, false},
      {"７", colours::Magenta, true},   {"３", colours::Magenta, true},
      {"３", colours::PaleGreen, true}, {"７", colours::PaleMagenta, true},
  };
  // A normal symbol in its pale phase reads as kakuhen, so the answer matches the strip only while
  // the reel has its full colour.
  for (const Case& c : cases) {
    m.form.setCaption(Waku(0), c.caption);
    m.form.setFore(Waku(0), c.colour);
    EXPECT_EQ(ShowsKakuhenSymbol(m, 0), c.kakuhen)
        << c.caption << " " << std::hex << c.colour.value;
  }
}

TEST_F(ReelsTest, FlashTogglesEachReelBetweenFullAndPaleAndLeavesOtherColours) {
  struct Case {
    Colour before;
    Colour after;
  };
  const std::vector<Case> cases{
      {colours::Green, colours::PaleGreen},
      {colours::PaleGreen, colours::Green},
      {colours::Magenta, colours::PaleMagenta},
      {colours::PaleMagenta, colours::Magenta},
      {colours::Red, colours::Red},
      {colours::White, colours::White},
  };
  // Every pair of colours on the left and centre reels, a third one on the right.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The right reel's index differs from the others in a changing way: i = 0, j = 0 gives case 1,
    // and i = 5, j = 5 gives 11 % 6 = 5. A flash that took one reel's colour for all three would
    // fail.
    for (std::size_t j = 0; j < cases.size(); ++j) {
      const Case& a = cases[i];
      const Case& b = cases[j];
      const Case& c = cases[(i + j + 1) % cases.size()];
      m.form.setFore(Waku(0), a.before);
      m.form.setFore(Waku(1), b.before);
      m.form.setFore(Waku(2), c.before);
      FlashWaku(m);
      EXPECT_EQ(reel(0).fore, a.after);
      EXPECT_EQ(reel(1).fore, b.after);
      EXPECT_EQ(reel(2).fore, c.after);
      // A second flash must undo the first, for pale starting colours as well as full ones.
      FlashWaku(m);
      EXPECT_EQ(reel(0).fore, a.before);
      EXPECT_EQ(reel(1).fore, b.before);
      EXPECT_EQ(reel(2).fore, c.before);
    }
  }
}

TEST_F(ReelsTest, SettleAfterAnyNumberOfFlashesGivesFullColours) {
  // Even counts leave the reels full and odd counts leave them pale, so settling is tried from
  // both phases. It sets the full colour rather than toggling.
  for (int flashes = 0; flashes <= 5; ++flashes) {
    ShowSymbol(m, 0, 3);  // Green
    ShowSymbol(m, 1, 9);  // Magenta
    // Yellow has no pale partner here, so neither flashing nor settling may change it.
    m.form.setFore(Waku(2), colours::Yellow);
    for (int i = 0; i < flashes; ++i) FlashWaku(m);
    SettleWaku(m);
    EXPECT_EQ(reel(0).fore, colours::Green) << flashes << " flashes";
    EXPECT_EQ(reel(1).fore, colours::Magenta) << flashes << " flashes";
    EXPECT_EQ(reel(2).fore, colours::Yellow) << flashes << " flashes";
    // Settling a settled reel changes nothing.
    SettleWaku(m);
    EXPECT_EQ(reel(0).fore, colours::Green);
    EXPECT_EQ(reel(1).fore, colours::Magenta);
  }
}

}  // namespace
}  // namespace quindaro
