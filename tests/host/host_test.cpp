// What the host tells a front end of the reading items while the reels spin.

#include "host/host.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "machine/reading.h"
#include "narration/spoken.h"
#include "reels/reels.h"

namespace quindaro {
namespace {

std::size_t reelsItem() {
  for (std::size_t k = 0; k < reading::kItems.size(); ++k) {
    if (reading::kItems[k].prefix == reading::kReelsPrefix) return k;
  }
  return reading::kItems.size();
}

// The reels' line reads as the reels last stood still while any of them spins, so a page
// rewrites it at a stop and never at a spin step, in the screen's text and in spoken words;
// every other item reads as it is.
TEST(Host, ReelsReadAsTheyLastStoodStillWhileTheySpin) {
  Host host(std::uint64_t{24});
  const std::size_t reels = reelsItem();
  ASSERT_LT(reels, reading::kItems.size());
  const std::string before = host.readingText(reels);
  EXPECT_EQ(before, reading::text(host.form(), reading::kItems[reels]));
  host.clickStart(0);
  std::set<std::string> read;
  std::set<std::string> shown;
  std::string stood = before;
  std::string spokenStood = host.spokenText(reels);
  for (Millis t = 10; t <= 60'000; t += 10) {
    host.runUntil(t);
    bool spinning = false;
    for (int r = 0; r < kReelCount; ++r) {
      spinning = spinning || host.machine().timers.enabled(ReelTimer(r));
    }
    const std::string now = reading::text(host.form(), reading::kItems[reels]);
    shown.insert(now);
    if (!spinning) stood = now;
    EXPECT_EQ(host.readingText(reels), stood) << "at " << t;
    if (!spinning)
      spokenStood = spokenItem(Language::Japanese, host.form(), reading::kItems[reels]);
    EXPECT_EQ(host.spokenText(reels), spokenStood) << "at " << t;
    read.insert(host.readingText(reels));
    // Seed 24's first game begins kakuhen mode: its caption blinks, and reads all the while.
    if (host.machine().kakuhen()) {
      EXPECT_EQ(host.spokenText(reading::kItemOf[Kaku()]), "かくへんちゅう") << "at " << t;
    }
    EXPECT_EQ(host.readingText(reels + 1), reading::text(host.form(), reading::kItems[reels + 1]));
  }
  // A minute of play: the reels showed hundreds of lines and were read at a few stops.
  EXPECT_GT(shown.size(), 100u);
  EXPECT_LT(read.size(), 30u);
  EXPECT_GT(read.size(), 3u);
  EXPECT_EQ(host.readingText(reading::kItems.size()), "");
}

}  // namespace
}  // namespace quindaro
