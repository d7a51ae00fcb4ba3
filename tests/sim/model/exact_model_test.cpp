// The exact model: its fractions and timelines, sessions of one and two games worked out by
// hand, its closed forms against a second formula, and every figure against seeded sessions
// played by the machine's own core.

#include "sim/model/exact_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "game/game.h"
#include "support/scripted_draws.h"

namespace quindaro::sim {
namespace {

constexpr int N = kNormalMode;
constexpr int K = kKakuhenMode;

// Equal to within a few units in the last place of the larger.
::testing::AssertionResult Near(double actual, double expected, double relative = 1e-12) {
  const double scale = std::max({std::abs(actual), std::abs(expected), 1e-300});
  if (std::abs(actual - expected) <= relative * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " is not " << expected << " (difference " << actual - expected << ")";
}

// ---- The model alone ----------------------------------------------------------------------

TEST(ExactModel, FractionsOfTheTables) {
  const ExactFigures f = exactFigures(1000);
  const struct {
    const char* name;
    double actual;
    double expected;
  } cases[] = {
      {"reach rate, normal", f.reachRate[N], 12.0 / 77},
      {"reach rate, kakuhen", f.reachRate[K], 8.0 / 21},
      {"hit per reach, normal", f.hitPerReach[N], 1.0 / 9},
      {"hit per reach, kakuhen", f.hitPerReach[K], 1.0 / 3},
      {"jackpot rate, normal", f.jackpotRate[N], 4.0 / 231},
      {"jackpot rate, kakuhen", f.jackpotRate[K], 8.0 / 63},
      {"1 in N, normal", f.jackpotOneIn[N], 57.75},
      {"1 in N, kakuhen", f.jackpotOneIn[K], 7.875},
      {"kakuhen share", f.kakuhenShare, 17.0 / 35},
      {"promotions per jackpot", f.promotionsPerJackpot, 9.0 / 70},
      {"lamp share", f.lampShare, 4.0 / 15},
      {"chain mean", f.chainMean, 35.0 / 18},
      {"chain of one", f.chainLength.at(1), 18.0 / 35},
      {"chain of three", f.chainLength.at(3), 17.0 / 35 * 17.0 / 35 * 18.0 / 35},
      {"drought mean, normal", f.droughtMean[N], 231.0 / 4},
      {"drought mean, kakuhen", f.droughtMean[K], 63.0 / 8},
      {"drought of 2, normal", f.droughtLength[N].at(2), 227.0 / 231 * 4.0 / 231},
      {"reaching 300, kakuhen", f.droughtMarks[0].probability[K], std::pow(55.0 / 63, 299)},
  };
  for (const auto& c : cases) EXPECT_TRUE(Near(c.actual, c.expected)) << c.name;
}

TEST(ExactModel, TimelinesAndTheBoundsOfAGame) {
  const ExactFigures f = exactFigures(1);
  EXPECT_EQ(f.noReachGameMs[N], 5500);
  EXPECT_EQ(f.noReachGameMs[K], 3900);
  EXPECT_EQ(f.jackpotResolveToNextGameMs, 8600);
  EXPECT_EQ(f.promotionResolveToNextGameMs, 11600);
  EXPECT_EQ(f.shortestGameMs, 3900);
  EXPECT_EQ(f.longestGameMs, 28103);
  // Both bounds are reached in the long run, and nothing lies outside them.
  EXPECT_EQ(f.stationaryGameLengths.begin()->first, 3900);
  EXPECT_EQ(f.stationaryGameLengths.rbegin()->first, 28103);
  // The first game is in normal mode: nothing at the kakuhen pace.
  EXPECT_EQ(f.gameLengths.begin()->first, 5500);
  EXPECT_FALSE(f.gameLengths.contains(3900));
  // Every poller stop lies on the slow reel's 500 ms grid, 1 ms after a step: a miss ends
  // 9503 + 500 i ms after its start in normal mode, i = 0 .. 13.
  for (int i = 0; i < 14; ++i) EXPECT_GT(f.gameLengths.at(9503 + 500 * i), 0) << i;
  EXPECT_FALSE(f.gameLengths.contains(9503 + 500 * 14));
}

TEST(ExactModel, DistributionsAreProper) {
  for (const std::uint64_t G : {1ull, 7ull, 5000ull, 1'000'000'000'000ull}) {
    const ExactFigures f = exactFigures(G);
    double total = 0;
    double mean = 0;
    for (const auto& [ms, p] : f.gameLengths) {
      total += p;
      mean += static_cast<double>(ms) * p;
    }
    EXPECT_TRUE(Near(total, 1)) << G;
    EXPECT_TRUE(Near(mean, f.meanGameMs)) << G;
    EXPECT_TRUE(Near(f.expected.games[N] + f.expected.games[K], static_cast<double>(G))) << G;
  }
  const ExactFigures f = exactFigures(100);
  const auto sum = [](const std::map<std::int64_t, double>& d, double* mean = nullptr) {
    double total = 0;
    double m = 0;
    for (const auto& [k, p] : d) {
      total += p;
      m += static_cast<double>(k) * p;
    }
    if (mean) *mean = m;
    return total;
  };
  double mean = 0;
  EXPECT_TRUE(Near(sum(f.chainLength, &mean), 1, 1e-15));
  EXPECT_TRUE(Near(mean, 35.0 / 18, 1e-14));
  EXPECT_TRUE(Near(sum(f.stationaryGameLengths, &mean), 1));
  EXPECT_TRUE(Near(mean, f.stationaryMeanGameMs));
  for (int m = 0; m < kModeCount; ++m) {
    EXPECT_TRUE(Near(sum(f.droughtLength[m], &mean), 1, 1e-13)) << m;
    EXPECT_TRUE(Near(mean, f.droughtMean[m], 1e-12)) << m;
  }
  EXPECT_TRUE(Near(sum(f.droughtLengthOverall), 1, 1e-13));
}

TEST(ExactModel, BadSessionSizesAreRefused) {
  EXPECT_THROW(exactFigures(0), std::invalid_argument);
  EXPECT_THROW(exactFigures(kMostGamesPerSession + 1), std::invalid_argument);
  EXPECT_NO_THROW(exactFigures(kMostGamesPerSession));
}

// One game from Start, worked out by hand. The centre reel starts at position 0 and has
// ticked 166 times at 30 ms when a presentation slows it, then 6 times at 500 ms when the
// poller first looks: it shows symbol (166 + 6 - 1) mod 14 = 3. A poller waiting for target t
// stops i = (t - 3) mod 14 slow steps later. For a uniform target i averages 6.5; a
// neighbour with offset -1 never waits for 13 (i = 10) and waits twice for 1 (i = 12); a
// normal miss's moved target takes 13 once less often and 1 once more often in 196.
TEST(ExactModel, OneGameByHand) {
  const ExactFigures f = exactFigures(1);
  const SessionSums& e = f.expected;
  const double reach = 12.0 / 77;
  const double hit = reach / 9;
  EXPECT_TRUE(Near(e.games[N], 1));
  EXPECT_EQ(e.games[K], 0);
  EXPECT_TRUE(Near(e.reaches[N], reach));
  EXPECT_TRUE(Near(e.hits[N], hit));
  EXPECT_TRUE(Near(e.lamps, hit * 4 / 15));
  EXPECT_TRUE(Near(e.kakuhenJackpots, hit * 5 / 14));
  EXPECT_TRUE(Near(e.promotions, hit * 9 / 14 / 5));
  EXPECT_TRUE(Near(e.normalJackpots, hit * 9 / 14 * 4 / 5));
  EXPECT_TRUE(Near(e.kindReaches[kSuperKind], hit * 6 / 20 + (reach - hit) * 5 / 20));
  EXPECT_TRUE(Near(e.presentations[kHit4], hit * 5 / 20));
  EXPECT_TRUE(Near(e.spent, 11));
  EXPECT_TRUE(Near(e.balance, 350 * hit - 11));

  const double neighbour = (6.5 + 93.0 / 14) / 2;
  const double movedTarget = 6.5 + 2.0 / 196;
  const double hitSteps = 14.0 / 20 * 6.5 + 1.0 / 20 * 6.5 + 5.0 / 20 * neighbour;
  const double hitGame = 16603 + 500 * hitSteps + 2000 * 6.0 / 20 + 3000 * 9.0 / 70;
  const double missGame = 9503 + 500 * (13.0 / 20 * movedTarget + 7.0 / 20 * neighbour);
  const double game = (1 - reach) * 5500 + reach * (hitGame / 9 + missGame * 8 / 9);
  EXPECT_TRUE(Near(e.playTimeMs, 1500 + game));
  EXPECT_TRUE(Near(f.meanGameMs, game));

  // Game 1 is a drought's first game; a jackpot in it completes that drought and a chain
  // (ending at once if normal, else still running).
  EXPECT_TRUE(Near(e.droughtsStarted[N], 1));
  EXPECT_EQ(e.droughtsStarted[K], 0);
  EXPECT_TRUE(Near(f.completedDroughts[N].at(1), hit));
  EXPECT_TRUE(Near(e.chainsCompleted, hit * 18 / 35));
  EXPECT_TRUE(Near(e.chainsUnfinished, hit * 17 / 35));
  EXPECT_TRUE(Near(f.droughtMarks[0].eligible[N], 0, 0));
}

TEST(ExactModel, TwoGamesByHand) {
  const ExactFigures f = exactFigures(2);
  const SessionSums& e = f.expected;
  const double hitN = 4.0 / 231;
  const double hitK = 8.0 / 63;
  const double toKakuhen = hitN * 17 / 35;  // game 2 in kakuhen mode
  EXPECT_TRUE(Near(e.games[K], toKakuhen));
  EXPECT_TRUE(
      Near(e.reaches[N] + e.reaches[K], 12.0 / 77 * (2 - toKakuhen) + 8.0 / 21 * toKakuhen));
  EXPECT_TRUE(Near(e.spent, 11 * (2 - toKakuhen)));
  EXPECT_TRUE(
      Near(e.chainsCompleted, hitN * 18 / 35 * (2 - toKakuhen) + toKakuhen * hitK * 18 / 35));
  EXPECT_TRUE(Near(f.completedChains.at(2), toKakuhen * hitK * 18 / 35));
  EXPECT_FALSE(f.completedChains.contains(3));
  EXPECT_TRUE(
      Near(e.chainsUnfinished, toKakuhen * (1 - hitK * 18 / 35) + (1 - toKakuhen) * toKakuhen));
  EXPECT_TRUE(Near(e.droughtsStarted[N], 1 + hitN * 18 / 35));
  EXPECT_TRUE(Near(e.droughtsStarted[K], toKakuhen));
  EXPECT_TRUE(Near(f.completedDroughts[N].at(2), (1 - hitN) * hitN));
  EXPECT_TRUE(Near(f.completedDroughts[K].at(1), toKakuhen * hitK));
}

// Where the centre reel starts a game matters only through the stop targets that are not
// uniform: a neighbour's (|L - 1| never gives 13 and gives 1 twice) and a normal miss's
// moved target (13 once less, 1 once more in 196). A game's mean length, worked out by hand,
// for the symbol s the reel shows when the poller first looks: the poller then waits
// (t - s) mod 14 slow steps for target t.
//   normal mode:  reach 12/77, hit 1/9, no reach 5500 ms, slowed at 5002 ms;
//   kakuhen mode: reach 8/21,  hit 1/3, no reach 3900 ms, slowed at 3702 ms;
// the poller first looks 3001 ms after the slowing and each slow step is 500 ms; a hit adds
// 8600 ms of celebration, 2000 ms of restart in 6 of its 20 rows and 3000 ms of re-lottery on
// 9/70 of hits; a miss adds 1500 ms to the next start.
enum class Aim { Uniform, Neighbour, Moved };
double targetChance(Aim aim, int t) {
  const double shift = aim == Aim::Neighbour ? 1.0 / 28 : aim == Aim::Moved ? 1.0 / 196 : 0;
  return 1.0 / 14 + (t == 1 ? shift : t == 13 ? -shift : 0);
}

double meanGameByHand(int mode, int shown) {
  const auto steps = [shown](Aim aim) {
    double mean = 0;
    for (int t = 0; t < 14; ++t) mean += targetChance(aim, t) * (((t - shown) % 14 + 14) % 14);
    return mean;
  };
  const bool normal = mode == N;
  const double reach = normal ? 12.0 / 77 : 8.0 / 21;
  const double hit = normal ? 1.0 / 9 : 1.0 / 3;
  const double noReach = normal ? 5500 : 3900;
  const double looks = (normal ? 5002 : 3702) + 3001;
  const double hitGame =
      looks + 500 * (15.0 / 20 * steps(Aim::Uniform) + 5.0 / 20 * steps(Aim::Neighbour)) + 8600 +
      2000 * 6.0 / 20 + 3000 * 9.0 / 70;
  const double missGame =
      looks + 500 * (13.0 / 20 * steps(Aim::Moved) + 7.0 / 20 * steps(Aim::Neighbour)) + 1500;
  return (1 - reach) * noReach + reach * (hit * hitGame + (1 - hit) * missGame);
}

// Two games, following where game 1 leaves the centre reel. Its position p at a game's start
// shows as s = p + 171 (normal: 166 fast and 6 slow ticks, less one) or p + 128 (kakuhen: 123
// and 6, less one) when the poller first looks. Game 1 leaves p at the drawn centre symbol
// (no reach), one past the target (a miss), or on the winning symbol L (a jackpot). A
// promoted jackpot spins the reels 1500 ms at 100 ms: 14 steps before the Resel2 stage wins
// the tie at the 15th, a whole turn of the strip, so it too leaves p on L, now in kakuhen mode.
TEST(ExactModel, TwoGamesAfterAReLotteryByHand) {
  const ExactFigures f = exactFigures(2);
  constexpr std::array<bool, 14> kakuhenSymbol{false, false, false, false, false, false, true,
                                               false, false, true,  true,  false, true,  true};
  const double reach = 12.0 / 77;
  const double hit = 1.0 / 9;
  const auto normalAt = [](int p) { return meanGameByHand(N, (p + 171) % 14); };
  const auto kakuhenAt = [](int p) { return meanGameByHand(K, (p + 128) % 14); };

  double noReach = 0;
  for (int p = 0; p < 14; ++p) noReach += normalAt(p) / 14;
  // A miss's target: 13 of 20 rows move a drawn target off L, 7 take a neighbour.
  double miss = 0;
  for (int t = 0; t < 14; ++t) {
    const double chance =
        13.0 / 20 * targetChance(Aim::Moved, t) + 7.0 / 20 * targetChance(Aim::Neighbour, t);
    miss += chance * normalAt((t + 1) % 14);
  }
  double jackpot = 0;
  for (int left = 0; left < 14; ++left) {
    jackpot += (kakuhenSymbol[left] ? kakuhenAt(left)
                                    : 4.0 / 5 * normalAt(left) + 1.0 / 5 * kakuhenAt(left)) /
               14;
  }
  const double second = (1 - reach) * noReach + reach * ((1 - hit) * miss + hit * jackpot);
  const double first = normalAt(0);
  EXPECT_TRUE(Near(first, meanGameByHand(N, 3)));
  EXPECT_TRUE(Near(exactFigures(1).meanGameMs, first));
  EXPECT_TRUE(Near(f.expected.playTimeMs, 1500 + first + second));
  EXPECT_TRUE(Near(f.meanGameMs, (first + second) / 2));
  // A promotion's own game: 3000 ms longer than the same jackpot without one.
  EXPECT_EQ(f.promotionResolveToNextGameMs - f.jackpotResolveToNextGameMs, 3000);
}

// The mode alone is a two-state chain (its moves do not depend on the centre reel), so games
// per mode have a closed form of their own: with a = P(normal to kakuhen) and b = P(kakuhen to
// normal) per game, lambda = 1 - a - b and pi = a / (a + b), game g is in kakuhen mode with
// chance pi (1 - lambda^(g-1)).
TEST(ExactModel, SessionSumsAgreeWithTheModesOwnChain) {
  const double a = 4.0 / 231 * 17 / 35;
  const double b = 8.0 / 63 * 18 / 35;
  const double lambda = 1 - a - b;
  const double pi = a / (a + b);
  for (const std::uint64_t G :
       {1ull, 2ull, 3ull, 40ull, 1000ull, 1'000'000ull, 1'000'000'000'000ull}) {
    const ExactFigures f = exactFigures(G);
    const auto g = static_cast<double>(G);
    const double lambdaG = std::pow(lambda, g);
    EXPECT_TRUE(Near(f.expected.games[K], pi * (g - (1 - lambdaG) / (1 - lambda)), 1e-10)) << G;
    EXPECT_TRUE(Near(f.expected.chainsUnfinished, pi * (1 - lambdaG), 1e-10)) << G;
    // Each completed chain ends with one normal jackpot and each completed drought with one
    // jackpot in its mode: two routes to the same sums.
    EXPECT_TRUE(Near(f.expected.chainsCompleted, f.expected.normalJackpots, 1e-10)) << G;
    for (int m = 0; m < kModeCount; ++m) {
      double completed = 0;
      for (const auto& [d, count] : f.completedDroughts[m]) completed += count;
      EXPECT_TRUE(Near(completed, f.expected.hits[m], 1e-10)) << G << " mode " << m;
    }
  }
  // Far from Start the session is the stationary chain plus a fixed transient.
  const ExactFigures big = exactFigures(1'000'000'000'000ull);
  EXPECT_TRUE(Near(big.meanGameMs, big.stationaryMeanGameMs, 1e-10));
  EXPECT_TRUE(Near(big.gameShare[K], pi, 1e-10));
}

TEST(ExactModel, CaptionClaimsAreReadFromTheWindow) {
  const ExactFigures f = exactFigures(1000);
  ASSERT_EQ(f.captionClaims.size(), 4u);
  const struct {
    double claimed;
    double exact;
  } expected[] = {{55.4, 57.75}, {7.41, 7.875}, {48.6, 100 * 17.0 / 35}, {350, 350}};
  for (std::size_t i = 0; i < 4; ++i) {
    const CaptionClaim& c = f.captionClaims[i];
    EXPECT_TRUE(Near(c.claimed, expected[i].claimed)) << c.label;
    EXPECT_TRUE(Near(c.exact, expected[i].exact)) << c.label;
    EXPECT_FALSE(c.label.empty());
    EXPECT_FALSE(c.unit.empty());
  }
  EXPECT_NE(f.captionClaims[0].caption.find("1/55.4"), std::string::npos);
}

// ---- The model against the machine's own core --------------------------------------------

// What one session played, counted as the simulator's definitions say: its sums in the
// model's own shape, and its histograms.
struct SessionCounts {
  SessionSums sum;
  std::map<std::int64_t, double> gameLengths;
  std::array<std::map<std::int64_t, double>, kModeCount> completedDroughts;
  std::array<std::array<double, kModeCount>, kDroughtMarks.size()> markEligible{};
  std::array<std::array<double, kModeCount>, kDroughtMarks.size()> markReaching{};
  std::map<std::int64_t, double> completedChains;
};

// Plays one session on the core: Start at 0, then the virtual clock until the (G+1)-th
// Timer8 tick, which is not delivered.
class SessionPlayer final : public TickSink {
 public:
  SessionPlayer(std::uint64_t seed, std::uint64_t games)
      : draws_(seed), game_(draws_), target_(games) {}

  SessionCounts play() {
    Machine& m = game_.machine();
    game_.clickStart();
    while (!done_) m.timers.runUntil(m.timers.now() + 60'000, *this);
    return c_;
  }

  void onTick(TimerId id) override {
    if (done_) return;
    Machine& m = game_.machine();
    if (id == TimerId::Timer8) {
      const Millis now = m.timers.now();
      if (played_ > 0) {
        c_.gameLengths[now - lastStart_] += 1;
        closeGame();
      }
      if (played_ == target_) {
        finish(now);
        return;
      }
      ++played_;
      lastStart_ = now;
      mode_ = m.kakuhen() ? K : N;
      c_.sum.games[mode_] += 1;
      if (mode_ == N) c_.sum.spent += 11;
      if (droughtStart_ == 0) {
        droughtStart_ = played_;
        droughtMode_ = mode_;
        c_.sum.droughtsStarted[mode_] += 1;
      }
    }
    Dispatch(m, id);
    const auto on = [&m](TimerId t) { return m.timers.enabled(t); };
    switch (id) {
      case TimerId::Timer5:
        if (on(TimerId::Timer7)) c_.sum.reaches[mode_] += 1;
        break;
      case TimerId::Timer7:
        if (on(TimerId::Hit)) c_.sum.hits[mode_] += 1;
        break;
      case TimerId::Hit: {
        if (on(TimerId::Pre1)) c_.sum.lamps += 1;
        const int chain = on(TimerId::Hit1)   ? kHit1
                          : on(TimerId::Hit2) ? kHit2
                          : on(TimerId::Hit3) ? kHit3
                                              : kHit4;
        const int kind = chain <= kHit2 ? kNormalKind : m.HitSlot == 16 ? kSuperKind : kGroupKind;
        c_.sum.presentations[chain] += 1;
        c_.sum.kindReaches[kind] += 1;
        c_.sum.kindHits[kind] += 1;
        break;
      }
      case TimerId::Out: {
        const int chain = on(TimerId::Out1) ? kOut1 : kOut2;
        const int kind = chain == kOut1 ? kNormalKind : m.OutSlot == 17 ? kSuperKind : kGroupKind;
        c_.sum.presentations[chain] += 1;
        c_.sum.kindReaches[kind] += 1;
        break;
      }
      case TimerId::Hitiv3:
        c_.sum.paid += 350;
        break;
      default:
        break;
    }
  }

 private:
  // The jackpot of the game that just ended, if any, read from the board's class slots.
  void closeGame() {
    const Machine& m = game_.machine();
    const std::int64_t kakuhen = BoardValue(m, slot::kKakuhenJackpots);
    const std::int64_t normal = BoardValue(m, slot::kNormalJackpots);
    const std::int64_t promoted = BoardValue(m, slot::kRelottery);
    const bool isNormal = normal > normalSeen_;
    const bool isPromotion = promoted > promotedSeen_;
    const bool jackpot = isNormal || kakuhen > kakuhenSeen_;
    kakuhenSeen_ = kakuhen;
    normalSeen_ = normal;
    promotedSeen_ = promoted;
    if (!jackpot) return;
    c_.sum.jackpots += 1;
    if (isNormal) c_.sum.normalJackpots += 1;
    if (isPromotion) c_.sum.promotions += 1;
    if (!isNormal && !isPromotion) c_.sum.kakuhenJackpots += 1;

    const std::int64_t length = static_cast<std::int64_t>(played_ - droughtStart_) + 1;
    c_.completedDroughts[droughtMode_][length] += 1;
    countMarks(length);
    droughtStart_ = 0;  // the next game starts a drought

    chain_ = mode_ == N ? 1 : chain_ + 1;
    if (isNormal) {
      c_.completedChains[chain_] += 1;
      c_.sum.chainsCompleted += 1;
      chain_ = 0;
    }
  }

  void countMarks(std::int64_t reached) {
    for (std::size_t i = 0; i < kDroughtMarks.size(); ++i) {
      const std::int64_t d = kDroughtMarks[i];
      if (static_cast<std::int64_t>(droughtStart_) > static_cast<std::int64_t>(target_) - d + 1) {
        continue;
      }
      c_.markEligible[i][droughtMode_] += 1;
      if (reached >= d) c_.markReaching[i][droughtMode_] += 1;
    }
  }

  void finish(Millis now) {
    c_.sum.playTimeMs = static_cast<double>(now);
    c_.sum.balance = static_cast<double>(BoardValue(game_.machine(), slot::kEcoPoints));
    if (droughtStart_ != 0) countMarks(static_cast<std::int64_t>(target_ - droughtStart_) + 1);
    if (chain_ > 0) c_.sum.chainsUnfinished = 1;
    done_ = true;
  }

  SeededDrawer draws_;
  Game game_;
  std::uint64_t target_;
  std::uint64_t played_ = 0;
  Millis lastStart_ = 0;
  int mode_ = N;
  std::uint64_t droughtStart_ = 0;  // first game of the running drought; 0: the next starts one
  int droughtMode_ = N;
  std::int64_t chain_ = 0;  // jackpots of the running chain
  std::int64_t kakuhenSeen_ = 0;
  std::int64_t normalSeen_ = 0;
  std::int64_t promotedSeen_ = 0;
  bool done_ = false;
  SessionCounts c_;
};

// Session i's seed, well apart from session i + 1's.
std::uint64_t sessionSeed(std::uint64_t base, std::uint64_t i) {
  return mix64(base + 0x9E37'79B9'7F4A'7C15ull * (i + 1));
}

// Figures resting on fewer expected events over all sessions are not checked: their spread
// between sessions says too little.
constexpr double kEnoughEvents = 100;

std::vector<SessionCounts> playSessions(std::uint64_t seed, std::size_t sessions,
                                        std::uint64_t games, unsigned threads = 1) {
  std::vector<SessionCounts> out(sessions);
  const auto work = [&](unsigned t) {
    for (std::size_t i = t; i < sessions; i += threads) {
      out[i] = SessionPlayer(sessionSeed(seed, i), games).play();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& t : pool) t.join();
  return out;
}

using Measure = std::function<double(const SessionCounts&)>;

// How far a figure's spread between sessions may be trusted when few events make it up: a
// count varies at least as a Poisson count, a share of counted events at least as a binomial
// one (each event of the denominator in or out of the numerator).
enum class Floor : std::uint8_t { None, Poisson, Binomial };

// A figure as the report gives it: a ratio of sums over sessions (a plain sum per session
// when y is 1), with its exact value r. If r is right, sum_i (x_i - r y_i) is a sum of
// independent terms of mean 0, whatever the games of one session share, so its spread comes
// from the spread between sessions.
struct Figure {
  std::string name;
  Measure x;
  Measure y;
  double exact;
  Floor floor;
  double events;  // expected events per session the figure rests on
};

Measure one() {
  return [](const SessionCounts&) { return 1.0; };
}

// How many standard deviations the sessions lie from the exact value.
double Deviation(const Figure& f, const std::vector<SessionCounts>& sessions) {
  std::vector<double> terms;
  double sum = 0;
  double ys = 0;
  for (const SessionCounts& s : sessions) {
    terms.push_back(f.x(s) - f.exact * f.y(s));
    sum += terms.back();
    ys += f.y(s);
  }
  const auto n = static_cast<double>(terms.size());
  double var = 0;
  for (const double t : terms) var += (t - sum / n) * (t - sum / n);
  var *= n / (n - 1);
  if (f.floor == Floor::Poisson) var = std::max(var, f.exact * n);
  if (f.floor == Floor::Binomial) var = std::max(var, f.exact * (1 - f.exact) * ys);
  if (var > 0) return sum / std::sqrt(var);
  return sum == 0 ? 0 : INFINITY;
}

::testing::AssertionResult Agrees(const Figure& f, const std::vector<SessionCounts>& sessions,
                                  double z) {
  if (std::abs(z) <= 4.5) return ::testing::AssertionSuccess();
  double xs = 0;
  double ys = 0;
  for (const SessionCounts& s : sessions) {
    xs += f.x(s);
    ys += f.y(s);
  }
  return ::testing::AssertionFailure()
         << f.name << ": measured " << xs / ys << ", exact " << f.exact << " (" << z << " sigma)";
}

constexpr double kMany = 1e300;  // events behind a figure that is not a count

// Every figure of the report for sessions of G games, measured and exact.
std::vector<Figure> figures(const ExactFigures& f) {
  std::vector<Figure> out;
  const SessionSums& e = f.expected;
  // A count per session.
  const auto count = [&out](std::string name, Measure x, double exact) {
    out.push_back({std::move(name), std::move(x), one(), exact, Floor::Poisson, exact});
  };
  // A share of counted events, whose denominator has `of` expected events per session.
  const auto share = [&out](std::string name, Measure x, Measure y, double exact, double of) {
    out.push_back({std::move(name), std::move(x), std::move(y), exact, Floor::Binomial,
                   std::min(exact, 1 - exact) * of});
  };
  // Points, times and their ratios.
  const auto other = [&out](std::string name, Measure x, Measure y, double exact) {
    out.push_back({std::move(name), std::move(x), std::move(y), exact, Floor::None, kMany});
  };
  for (int m = 0; m < kModeCount; ++m) {
    const std::string mode = m == N ? " (normal)" : " (kakuhen)";
    const auto games = [m](const SessionCounts& s) { return s.sum.games[m]; };
    const auto reaches = [m](const SessionCounts& s) { return s.sum.reaches[m]; };
    const auto hits = [m](const SessionCounts& s) { return s.sum.hits[m]; };
    count("games" + mode, games, e.games[m]);
    count("reaches" + mode, reaches, e.reaches[m]);
    count("hits" + mode, hits, e.hits[m]);
    share("reach rate" + mode, reaches, games, f.reachRate[m], e.games[m]);
    share("hit per reach" + mode, hits, reaches, f.hitPerReach[m], e.reaches[m]);
    share("jackpot rate" + mode, hits, games, f.jackpotRate[m], e.games[m]);
    count(
        "droughts started" + mode, [m](const SessionCounts& s) { return s.sum.droughtsStarted[m]; },
        e.droughtsStarted[m]);
  }
  const double allReaches = e.reaches[N] + e.reaches[K];
  const auto reaches = [](const SessionCounts& s) { return s.sum.reaches[N] + s.sum.reaches[K]; };
  const auto hits = [](const SessionCounts& s) { return s.sum.hits[N] + s.sum.hits[K]; };
  for (int k = 0; k < kKindCount; ++k) {
    const std::string kind = std::to_string(k);
    const auto kindReaches = [k](const SessionCounts& s) { return s.sum.kindReaches[k]; };
    const auto kindHits = [k](const SessionCounts& s) { return s.sum.kindHits[k]; };
    share("share of kind " + kind, kindReaches, reaches, f.kindShare[k], allReaches);
    share("hit rate of kind " + kind, kindHits, kindReaches, f.kindHitRate[k], e.kindReaches[k]);
  }
  for (int c = 0; c < kPresentationCount; ++c) {
    share(
        "share of presentation " + std::to_string(c),
        [c](const SessionCounts& s) { return s.sum.presentations[c]; }, reaches,
        f.presentationShare[c], allReaches);
  }
  share(
      "lamp share", [](const SessionCounts& s) { return s.sum.lamps; }, hits, f.lampShare,
      e.jackpots);
  share(
      "kakuhen share",
      [](const SessionCounts& s) { return s.sum.kakuhenJackpots + s.sum.promotions; }, hits,
      f.kakuhenShare, e.jackpots);
  share(
      "promotions per jackpot", [](const SessionCounts& s) { return s.sum.promotions; }, hits,
      f.promotionsPerJackpot, e.jackpots);
  count(
      "normal jackpots", [](const SessionCounts& s) { return s.sum.normalJackpots; },
      e.normalJackpots);
  count(
      "jackpots", [](const SessionCounts& s) { return s.sum.jackpots; }, e.jackpots);
  count(
      "chains completed", [](const SessionCounts& s) { return s.sum.chainsCompleted; },
      e.chainsCompleted);
  count(
      "chains unfinished", [](const SessionCounts& s) { return s.sum.chainsUnfinished; },
      e.chainsUnfinished);
  other(
      "points spent", [](const SessionCounts& s) { return s.sum.spent; }, one(), e.spent);
  other(
      "points paid", [](const SessionCounts& s) { return s.sum.paid; }, one(), e.paid);
  other(
      "final balance", [](const SessionCounts& s) { return s.sum.balance; }, one(), e.balance);
  other(
      "payout ratio", [](const SessionCounts& s) { return s.sum.paid; },
      [](const SessionCounts& s) { return s.sum.spent; }, f.payoutRatio);
  const double G = static_cast<double>(f.games);
  const auto playTime = [](const SessionCounts& s) { return s.sum.playTimeMs; };
  other("play time", playTime, one(), e.playTimeMs);
  other(
      "games per hour", [G](const SessionCounts&) { return 3'600'000.0 * G; }, playTime,
      f.gamesPerHour);
  other(
      "eco points per hour", [](const SessionCounts& s) { return s.sum.balance * 3'600'000.0; },
      playTime, f.ecoPerHour);
  return out;
}

// Expected counts of a histogram over one session (key to count), in buckets that each have
// at least `enough` expected events over all sessions: single keys where a key alone has
// them, ranges of neighbouring keys where it takes several.
struct Bucket {
  std::int64_t first;
  std::int64_t last;
  double expected;
};
std::vector<Bucket> buckets(const std::map<std::int64_t, double>& exact, double sessions,
                            double enough) {
  std::vector<Bucket> out;
  Bucket open{0, 0, 0};
  bool opened = false;
  for (const auto& [key, count] : exact) {
    if (!opened) open = {key, key, 0};
    opened = true;
    open.last = key;
    open.expected += count;
    if (open.expected * sessions >= enough) {
      out.push_back(open);
      opened = false;
    }
  }
  if (opened && !out.empty()) {
    out.back().last = open.last;
    out.back().expected += open.expected;
  }
  return out;
}

using Histogram = std::function<const std::map<std::int64_t, double>&(const SessionCounts&)>;

void addHistogram(std::vector<Figure>& out, const std::string& name,
                  const std::map<std::int64_t, double>& exact, Histogram of, double sessions) {
  for (const Bucket& b : buckets(exact, sessions, kEnoughEvents)) {
    const Measure x = [of, b](const SessionCounts& s) {
      double n = 0;
      const auto& h = of(s);
      for (auto it = h.lower_bound(b.first); it != h.end() && it->first <= b.last; ++it) {
        n += it->second;
      }
      return n;
    };
    out.push_back({name + " " + std::to_string(b.first) + ".." + std::to_string(b.last), x, one(),
                   b.expected, Floor::Poisson, b.expected});
  }
}

struct Checked {
  std::size_t figures = 0;
  double largest = 0;  // the largest deviation, in standard deviations
  std::string largestName;
};

// Checks every figure with enough events behind it for sessions of G games.
Checked CheckSessions(const std::vector<SessionCounts>& sessions, std::uint64_t G) {
  const ExactFigures f = exactFigures(G);
  const auto n = static_cast<double>(sessions.size());
  std::vector<Figure> all = figures(f);
  // The model gives shares of the G games; per session they are expected counts.
  std::map<std::int64_t, double> lengths = f.gameLengths;
  for (auto& [ms, share] : lengths) share *= static_cast<double>(G);
  addHistogram(
      all, "game length", lengths,
      [](const SessionCounts& s) -> const auto& { return s.gameLengths; }, n);
  addHistogram(
      all, "completed chains", f.completedChains,
      [](const SessionCounts& s) -> const auto& { return s.completedChains; }, n);
  for (int m = 0; m < kModeCount; ++m) {
    addHistogram(
        all, "completed droughts mode " + std::to_string(m), f.completedDroughts[m],
        [m](const SessionCounts& s) -> const auto& { return s.completedDroughts[m]; }, n);
  }
  for (std::size_t i = 0; i < kDroughtMarks.size(); ++i) {
    const DroughtMark& mark = f.droughtMarks[i];
    for (int m = 0; m < kModeCount; ++m) {
      const std::string name = "droughts of mode " + std::to_string(m) + " that could reach " +
                               std::to_string(mark.games);
      all.push_back({name, [i, m](const SessionCounts& s) { return s.markEligible[i][m]; }, one(),
                     mark.eligible[m], Floor::Poisson, mark.eligible[m]});
      all.push_back({name + ", reaching it",
                     [i, m](const SessionCounts& s) { return s.markReaching[i][m]; },
                     [i, m](const SessionCounts& s) { return s.markEligible[i][m]; },
                     mark.probability[m], Floor::Binomial, mark.reaching[m]});
    }
  }
  Checked checked;
  for (const Figure& figure : all) {
    if (figure.events * n < kEnoughEvents) continue;
    const double z = Deviation(figure, sessions);
    EXPECT_TRUE(Agrees(figure, sessions, z));
    ++checked.figures;
    if (std::abs(z) > std::abs(checked.largest)) {
      checked.largest = z;
      checked.largestName = figure.name;
    }
  }

  // Game lengths are whole milliseconds: not one measured length may lie outside the model's.
  for (const SessionCounts& s : sessions) {
    for (const auto& [ms, count] : s.gameLengths) {
      EXPECT_TRUE(f.gameLengths.contains(ms)) << count << " games of " << ms << " ms";
    }
  }
  return checked;
}

// Long sessions, where kakuhen mode comes and goes many times, and short ones, where the
// start from Start and the censoring at the session's end weigh most.
TEST(ExactModelAgainstCore, SeededSessions) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the same seeded play as the plain build, minutes under the sanitizers";
#endif
  EXPECT_GT(CheckSessions(playSessions(20250101, 500, 250), 250).figures, 90u);
  EXPECT_GT(CheckSessions(playSessions(20250102, 2500, 12), 12).figures, 40u);
}

// The same checks on a hundred times the play, run by hand: 20 million games, under two
// minutes on four threads.
TEST(ExactModelAgainstCore, DISABLED_LongSeededSessions) {
  for (const auto& [sessions, games] : {std::pair{8000, 2000}, std::pair{100'000, 40}}) {
    const Checked c = CheckSessions(playSessions(7 + games, sessions, games, 4), games);
    std::printf("%d sessions of %d games: %zu figures, the farthest %s at %.2f sigma\n", sessions,
                games, c.figures, c.largestName.c_str(), c.largest);
  }
}

}  // namespace
}  // namespace quindaro::sim
