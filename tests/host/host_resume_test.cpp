// A session continued: played again headless to where it was left, then on from the click
// exactly as the uninterrupted session played on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "machine/reading.h"

namespace quindaro {
namespace {

// Everything a screen reader reads of the window, item by item: the board, the reels, the
// lamps, the captions.
std::string shown(const Host& host) {
  std::string out;
  for (const reading::Item& item : reading::kItems) out += reading::text(host.form(), item) + '|';
  return out;
}

// What the machine shows at the end of each game, and the record of draws up to each end.
struct GameEnds final : PlayWatcher {
  explicit GameEnds(const Host& h) : host(h) {}
  void afterTick(const Machine&, TimerId) override {
    if (host.gamesEnded() == boards.size()) return;
    boards.push_back(shown(host));
    logs.push_back(host.drawLog());
  }
  const Host& host;
  std::vector<std::string> boards;
  std::vector<std::string> logs;
};

// Plays on the front end's clock until `games` games have ended, taking each phrase as it
// comes, as a front end does.
void playTo(Host& host, std::uint64_t games) {
  while (host.gamesEnded() < games) {
    const Millis wake = host.nextWake();
    ASSERT_NE(wake, Scheduler::kNever);
    host.runUntil(wake);
    while (host.takePhrase(wake)) {
    }
  }
}

// Continued at game 40 of the uninterrupted session, and Start clicked at another moment of
// another clock: every game after shows what it showed there.
TEST(HostResume, PlaysOnAsTheUninterruptedSessionDid) {
  constexpr std::uint64_t kLeft = 40, kMore = 30;
  for (const bool seeded : {true, false}) {
    SCOPED_TRACE(seeded ? "seeded" : "the program's draws");
    const std::optional<std::uint64_t> seed =
        seeded ? std::optional<std::uint64_t>(515) : std::nullopt;
    Host whole(seed);
    GameEnds reference(whole);
    whole.watch(reference);
    whole.clickStart(0);
    playTo(whole, kLeft + kMore);

    Host continued(seed);
    GameEnds seen(continued);
    continued.watch(seen);
    ASSERT_TRUE(continued.resume(seed, seeded ? "" : reference.logs[kLeft - 1], kLeft));
    EXPECT_EQ(continued.gamesEnded(), kLeft);
    EXPECT_EQ(continued.seed(), seed);
    EXPECT_TRUE(continued.waitingToContinue());
    EXPECT_TRUE(continued.form().button(ButtonId::Start).enabled);
    // Nothing moves before Start, and nothing of the games played again is said.
    EXPECT_EQ(continued.nextWake(), Scheduler::kNever);
    EXPECT_EQ(continued.narrator().pending(), 0u);
    EXPECT_EQ(shown(continued), reference.boards[kLeft - 1]);
    EXPECT_EQ(seen.boards.size(), kLeft);  // the watchers were told of the games played again

    continued.clickStart(123'457);
    EXPECT_FALSE(continued.form().button(ButtonId::Start).enabled);
    EXPECT_GT(continued.nextWake(), 123'457);
    if (!seeded) {
      // The program's draws are fresh from here on: the same machine, other games.
      playTo(continued, kLeft + 1);
      EXPECT_EQ(continued.drawLog().rfind(reference.logs[kLeft - 1], 0), 0u);
      continue;
    }
    playTo(continued, kLeft + kMore);
    EXPECT_EQ(seen.boards, reference.boards);
    // The machine's own clock kept the uninterrupted timeline: the same time at the same game.
    EXPECT_EQ(continued.machine().timers.now(), whole.machine().timers.now());
  }
}

// A stream that does not hold the games asked for leaves the host as it was: a new machine
// that Start plays from the first game.
TEST(HostResume, RefusesAStreamThatDoesNotHoldTheGames) {
  Host source{std::nullopt};
  GameEnds ends(source);
  source.watch(ends);
  source.clickStart(0);
  playTo(source, 5);
  const std::string log = ends.logs[4];

  struct Case {
    const char* what;
    std::optional<std::uint64_t> seed;
    std::string draws;
    std::uint64_t games;
  };
  std::string misfit = log;
  misfit[1] = 't';  // the second draw is of the right reel's bias, over 11 outcomes
  const Case cases[] = {
      {"more games than recorded", std::nullopt, log, 6},
      {"fewer games than recorded", std::nullopt, log, 4},
      {"an outcome the draw cannot give", std::nullopt, misfit, 5},
      {"a letter that is no draw", std::nullopt, log + "?", 5},
      {"no games", std::nullopt, log, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host(c.seed);
    EXPECT_FALSE(host.resume(c.seed, c.draws, c.games));
    EXPECT_FALSE(host.waitingToContinue());
    EXPECT_EQ(host.gamesEnded(), 0u);
    host.clickStart(0);
    playTo(host, 1);
    EXPECT_EQ(host.gamesEnded(), 1u);
  }
  // Once started, a machine is not continued.
  EXPECT_FALSE(source.resume(std::nullopt, log, 5));
}

}  // namespace
}  // namespace quindaro
