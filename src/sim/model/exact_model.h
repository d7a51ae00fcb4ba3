#pragma once

// The exact values of the machine's figures, from an analytic model of its tables and
// timelines: a second route to the numbers the simulator measures by playing the core.
//
// Standard library only. The model reads the core's plain data (the rules' tables the handlers
// draw by, the symbol strip's colours, the roster's intervals, the feature captions) but never
// runs a handler or the scheduler.
//
// Every figure follows the simulator's definitions: a session is G games from one click on
// Start (game 1 in normal mode, the centre reel's spin position 0); game g starts at the g-th
// `Timer8` tick; a game's length runs from its start to the next game's start; play time is
// the time of the (G+1)-th start. Sums are expected values over one session; ratios are
// ratios of those expected sums, which is what a measured ratio of sums converges to.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quindaro::sim {

// Index of per-mode arrays: the mode of a game is kakuhen mode as it stands at its start.
inline constexpr int kNormalMode = 0;
inline constexpr int kKakuhenMode = 1;
inline constexpr int kModeCount = 2;

// Index of per-kind arrays: a reach's presentation kind, as the board counts it (each kind's
// reaches and hits in a pair of slots of its own).
inline constexpr int kNormalKind = 0;
inline constexpr int kSuperKind = 1;
inline constexpr int kGroupKind = 2;
inline constexpr int kKindCount = 3;

// Index of per-presentation arrays: the chain the reach lottery starts.
inline constexpr int kHit1 = 0;
inline constexpr int kHit2 = 1;
inline constexpr int kHit3 = 2;
inline constexpr int kHit4 = 3;
inline constexpr int kOut1 = 4;
inline constexpr int kOut2 = 5;
inline constexpr int kPresentationCount = 6;

// The drought lengths whose "chance of reaching d games" the report gives.
inline constexpr std::array<std::int64_t, 3> kDroughtMarks{300, 500, 1000};

// A figure one of the window's feature captions claims, read from the caption's text, beside
// the model's exact value of the same figure.
struct CaptionClaim {
  std::string label;    // short English name of the figure, e.g. "jackpot odds in normal mode"
  std::string unit;     // how both values are expressed, e.g. "1 in N games", "% of jackpots"
  double claimed = 0;   // the number the caption shows
  double exact = 0;     // the model's exact value, in the same unit
  std::string caption;  // the caption's whole text, for the report to quote
};

// The chance that a drought reaches d games, and what its unbiased estimate counts.
struct DroughtMark {
  std::int64_t games = 0;  // d
  // Per mode: P(a drought in that mode reaches d games) = P(no jackpot in d - 1 games).
  std::array<double, kModeCount> probability{};
  // Per mode: expected droughts started in that mode at a game <= G - d + 1 (the estimate's
  // denominator), and the expected number of those that reach d (its numerator).
  std::array<double, kModeCount> eligible{};
  std::array<double, kModeCount> reaching{};
  // Over both modes: sum of reaching / sum of eligible (0 when G < d, nothing eligible).
  double overall = 0;
};

// Expected sums over one session of G games from Start.
struct SessionSums {
  std::array<double, kModeCount> games{};        // games started in each mode
  std::array<double, kModeCount> reaches{};      // reaches (Timer5 enabling Timer7), by game mode
  std::array<double, kModeCount> hits{};         // hits (Timer7 enabling Hit) = jackpots, by mode
  std::array<double, kKindCount> kindReaches{};  // reaches of each kind
  std::array<double, kKindCount> kindHits{};     // hits of each kind
  std::array<double, kPresentationCount> presentations{};  // reaches by the chain started
  double lamps = 0;                                        // hits whose Hit tick enables Pre1
  double jackpots = 0;                                     // all jackpots (one Resolve each)
  double kakuhenJackpots = 0;  // won on a kakuhen symbol (no re-lottery is drawn)
  double normalJackpots = 0;   // won on a normal symbol and not promoted
  double promotions = 0;       // won on a normal symbol and promoted by the re-lottery
  double spent = 0;            // eco points: a game's cost for each started outside kakuhen mode
  double paid = 0;             // eco points: the payout at each celebration's end
  double balance = 0;          // final balance paid - spent: the mean final balance
  double playTimeMs = 0;       // time of the (G+1)-th Timer8 tick: the first, then the games
  std::array<double, kModeCount> droughtsStarted{};  // droughts whose first game is <= G
  double chainsCompleted = 0;   // chains whose closing normal jackpot is in a game <= G
  double chainsUnfinished = 0;  // chains still running at the session's end
};

struct ExactFigures {
  std::uint64_t games = 0;  // G, games per session

  // Per game, by mode: these do not depend on G.
  std::array<double, kModeCount> reachRate{};            // reaches / games
  std::array<double, kModeCount> hitPerReach{};          // hits / reaches
  std::array<double, kModeCount> jackpotRate{};          // hits / games
  std::array<double, kModeCount> jackpotOneIn{};         // games / hits
  std::array<std::int64_t, kModeCount> noReachGameMs{};  // a game without a reach

  // Per jackpot and per hit: these do not depend on G either.
  double kakuhenShare = 0;                        // (kakuhen jackpots + promotions) / jackpots
  double promotionsPerJackpot = 0;                // promotions / jackpots
  double lampShare = 0;                           // lamps / hits
  std::int64_t jackpotResolveToNextGameMs = 0;    // Resolve to the next game's start
  std::int64_t promotionResolveToNextGameMs = 0;  // the same after a re-lottery

  // Expected sums over a session of G games.
  SessionSums expected;

  // Ratios of the expected sums, for G.
  std::array<double, kModeCount> gameShare{};    // games in the mode / G
  double reachRateOverall = 0;                   // all reaches / G
  double jackpotRateOverall = 0;                 // all hits / G
  std::array<double, kKindCount> kindShare{};    // reaches of the kind / all reaches
  std::array<double, kKindCount> kindHitRate{};  // hits of the kind / reaches of the kind
  std::array<double, kPresentationCount> presentationShare{};  // by chain / all reaches
  double ecoPerGame = 0;                                       // balance / G
  double ecoPerHour = 0;                                       // balance per hour of play time
  double payoutRatio = 0;                                      // paid / spent
  double gamesPerHour = 0;                                     // G per hour of play time
  double meanGameMs = 0;  // (play time - the first Timer8 tick's) / G

  // Distributions below are maps from a length to its probability or expected count;
  // lengths whose probability is below 1e-18 are left out.

  // Game lengths in ms, start to start.
  std::map<std::int64_t, double> gameLengths;            // expected share of the G games
  std::map<std::int64_t, double> stationaryGameLengths;  // the same in the long run
  double stationaryMeanGameMs = 0;                       // mean game length in the long run
  std::int64_t shortestGameMs = 0;                       // shortest possible game
  std::int64_t longestGameMs = 0;                        // longest possible game

  // Chains: jackpots from a jackpot won in normal mode to the end of kakuhen mode.
  std::map<std::int64_t, double> chainLength;  // P(length = k), k >= 1, in the long run
  double chainMean = 0;                        // mean length
  // Expected number of chains of each length completed within the session (the measured
  // distribution counts only these; the unfinished are in expected.chainsUnfinished).
  std::map<std::int64_t, double> completedChains;

  // Droughts: games from a start point (Start, or the end of a celebration) up to and
  // including the next jackpot's game. Each is played wholly in the mode of its first game.
  std::array<std::map<std::int64_t, double>, kModeCount> droughtLength;  // P(length = d)
  std::array<double, kModeCount> droughtMean{};                          // mean length
  // Over both modes: the mixture weighted by the expected droughts started in each mode.
  std::map<std::int64_t, double> droughtLengthOverall;
  // Expected number of completed droughts of each length within the session, per mode (a
  // drought of length d completes only if its first game is <= G - d + 1).
  std::array<std::map<std::int64_t, double>, kModeCount> completedDroughts;
  std::vector<DroughtMark> droughtMarks;  // one per kDroughtMarks entry, in that order

  // The feature captions' claims: jackpot odds in normal and in kakuhen mode, the kakuhen
  // share of jackpots, the eco points paid per jackpot.
  std::vector<CaptionClaim> captionClaims;
};

// The most games per session the model takes: 2^53, up to which doubles count exactly.
inline constexpr std::uint64_t kMostGamesPerSession = std::uint64_t{1} << 53;

// Every exact figure for sessions of `gamesPerSession` games, from 1 to kMostGamesPerSession
// (throws std::invalid_argument otherwise). Takes milliseconds for any count, 10^12 included:
// the transient from Start is summed in closed form, never game by game.
ExactFigures exactFigures(std::uint64_t gamesPerSession);

// P(a drought in `mode` reaches d games), for any d >= 1.
double droughtReachProbability(int mode, std::int64_t d);

}  // namespace quindaro::sim
