#include "sim/model/exact_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "machine/ids.h"
#include "machine/layout.h"
#include "machine/rules.h"
#include "timers/roster.h"

namespace quindaro::sim {

namespace {

// ---------------------------------------------------------------------------------------
// The machine's rules are the core's own tables (machine/rules.h), the ones its handlers draw
// by; here they are read as chances and timelines, and every figure is derived from them and
// the roster, never from a result typed in.

constexpr int kStrip = rules::kSymbolDraw;  // symbols on the strip, and every symbol draw

int interval(TimerId id) { return kRoster[index(id)].interval; }

constexpr std::array<rules::Pace, kModeCount> kPace{rules::kNormalPace, rules::kKakuhenPace};
constexpr std::array<int, kModeCount> kBiasDraw{rules::kNormalBiasDraw, rules::kKakuhenBiasDraw};
constexpr std::array<int, kModeCount> kHitDraw{rules::kNormalHitDraw, rules::kKakuhenHitDraw};

// The reach kinds index the per-kind arrays in the board's order.
static_assert(static_cast<int>(rules::ReachKind::Normal) == kNormalKind &&
              static_cast<int>(rules::ReachKind::Super) == kSuperKind &&
              static_cast<int>(rules::ReachKind::Group) == kGroupKind &&
              rules::kReachKindCount == kKindCount);

// The two stages a restart chain adds after its poller: the reel stands on the target, spins
// fast again, and then shows the winner and calls Resolve.
struct Restart {
  TimerId stand;
  TimerId show;
};

// A presentation chain: its stages. Where its poller waits is the stop target the lottery row
// that starts it writes.
struct Presentation {
  TimerId first;   // slows the centre reel
  TimerId pause;   // starts the poller
  TimerId poller;  // stops the centre reel on the target
  std::optional<Restart> restart;
};
constexpr std::array<Presentation, kPresentationCount> kPresentations{{
    {TimerId::Hit1, TimerId::Hit11, TimerId::Hit12, std::nullopt},
    {TimerId::Hit2, TimerId::Hit20, TimerId::Hit21, Restart{TimerId::Hit22, TimerId::Hit23}},
    {TimerId::Hit3, TimerId::Hit32, TimerId::Hit33, std::nullopt},
    {TimerId::Hit4, TimerId::Hit42, TimerId::Hit43, Restart{TimerId::Hit44, TimerId::Hit45}},
    {TimerId::Out1, TimerId::Out11, TimerId::Out12, std::nullopt},
    {TimerId::Out2, TimerId::Out22, TimerId::Out23, std::nullopt},
}};

// The index of the presentation a lottery row starts.
int presentationOf(const rules::LotteryRow& row) {
  for (int c = 0; c < kPresentationCount; ++c) {
    if (kPresentations[static_cast<std::size_t>(c)].first == row.chain) return c;
  }
  throw std::logic_error("exact model: a lottery row starts no known presentation");
}

// The symbol's class is its colour on the strip: kakuhen symbols differ from symbol 0's.
bool isKakuhenSymbol(int k) {
  return layout::startLabel(Youso(k)).fore != layout::startLabel(Youso(0)).fore;
}

int mod14(int x) { return ((x % kStrip) + kStrip) % kStrip; }

// ---------------------------------------------------------------------------------------
// Timeline of one game, in ms from its start (its Timer8 tick).
//
// Scheduler facts used throughout: a timer enabled at t first ticks at t + interval; among
// equal deadlines pollers go first, then timers in the order they were armed; a repeating
// timer re-arms after each tick, so a stage armed earlier wins a tie with it; and a poller
// acts on a change 1 ms after the tick that made it (it sees nothing of its own millisecond).
//
// Why (mode, Pos1 mod 14) at a game's start is the whole state the future depends on: at a
// game start every chain has ended; the left and right reels are stopped on drawn symbols
// before anything reads them (StopAt writes their fields and positions); the reach lottery
// writes the stop target before its chain reads it; board figures decide nothing; the title,
// the lamp and the kakuhen caption only change colours and visibility, and their ticks only
// wake pollers, which act on the same state at the same time either way. What the centre
// reel shows while a poller waits is Pos1 at the start plus the ticks since, which the pace
// of the mode fixes. So the mode and Pos1 mod 14 (the reel shows position mod 14) suffice.

struct Timeline {
  std::int64_t lottery;    // Hit or Out runs
  std::int64_t slowed;     // the presentation's first stage slows the centre reel
  int fastTicks;           // centre reel ticks before it is slowed
  std::int64_t firstLook;  // the poller's first tick
  int slowTicksSeen;       // slow ticks the poller sees on its first tick
};

// Start to start without a reach: the three stops, then Timer8.
std::int64_t noReachGame(int mode) {
  const rules::Pace& pace = kPace[static_cast<std::size_t>(mode)];
  return pace.left + pace.right + pace.centre + interval(TimerId::Timer8);
}

Timeline timeline(int mode, const Presentation& chain) {
  const rules::Pace& pace = kPace[static_cast<std::size_t>(mode)];
  Timeline t{};
  // Timer4, Timer5, then Timer7 (1 ms) decides and Hit or Out (1 ms) draws the presentation.
  t.lottery = pace.left + pace.right + interval(TimerId::Timer7) + interval(TimerId::Hit);
  t.slowed = t.lottery + interval(chain.first);
  const int fast = interval(TimerId::Timer2);
  // Fast ticks at fast, 2 fast, ... strictly before the slowing stage, which wins a tie and
  // re-arms the reel 500 ms on.
  t.fastTicks = static_cast<int>((t.slowed - 1) / fast);
  const std::int64_t pause = interval(chain.pause);
  t.firstLook = t.slowed + pause + interval(chain.poller);
  // Slow ticks at slowed + 500 k strictly before the first look.
  t.slowTicksSeen = static_cast<int>((pause + interval(chain.poller) - 1) / rules::kSlowSpin);
  return t;
}

// When the poller stops the centre reel on `target`, from the game's start, with Pos1 = p at
// the start. Each tick shows its position mod 14 and then advances it.
std::int64_t stopTime(const Timeline& t, int p, int target) {
  const int shown = mod14(p + t.fastTicks + t.slowTicksSeen - 1);
  const int steps = mod14(target - shown);
  if (steps == 0) return t.firstLook;
  // Otherwise it acts 1 ms after the slow tick that shows the target.
  return t.slowed + static_cast<std::int64_t>(rules::kSlowSpin) * (t.slowTicksSeen + steps) + 1;
}

// Resolve to the next game's start: the celebration (Hitiv1, Hitiv3) and Timer8, after the
// re-lottery spin (Resel1, Resel2) for a promotion.
std::int64_t celebration() {
  return interval(TimerId::Hitiv1) + interval(TimerId::Hitiv3) + interval(TimerId::Timer8);
}
std::int64_t relotterySpin() { return interval(TimerId::Resel1) + interval(TimerId::Resel2); }

// The re-lottery spins all three reels from the winning symbol (the hit set Pos1 = Pos0)
// until Resel2, which was armed before the reels' re-armed ticks and so wins a tie: the
// centre reel advances by the ticks strictly before it.
int relotteryTicks() { return (interval(TimerId::Resel2) - 1) / rules::kRelotterySpin; }

// ---------------------------------------------------------------------------------------
// One game from a given start state: every outcome the draws allow, with its probability.

constexpr int kStates = kModeCount * kStrip;  // (mode, Pos1 mod 14)
int stateOf(int mode, int p) { return mode * kStrip + p; }
int modeOf(int state) { return state / kStrip; }

using Row = std::array<double, kStates>;
using Matrix = std::array<Row, kStates>;

// What one game does from one start state, in expectation.
struct GameFromState {
  Row next{};                              // the next game's start state
  std::map<std::int64_t, double> lengths;  // game length in ms
  double meanLength = 0;
  double reach = 0;
  double hit = 0;
  std::array<double, kKindCount> kindReaches{};
  std::array<double, kKindCount> kindHits{};
  std::array<double, kPresentationCount> presentations{};
  double lamps = 0;
  double kakuhenJackpots = 0;
  double normalJackpots = 0;
  double promotions = 0;
  // Jackpots by the mode the next game starts in.
  std::array<double, kModeCount> jackpotInto{};

  void add(double p, std::int64_t length, int nextState) {
    lengths[length] += p;
    meanLength += p * static_cast<double>(length);
    next[static_cast<std::size_t>(nextState)] += p;
  }
};

// Where the poller stops the centre reel for a stop target, left symbol L, with the chances.
std::vector<std::pair<int, double>> targets(rules::StopTarget target, int left) {
  std::vector<std::pair<int, double>> out;
  switch (target) {
    case rules::StopTarget::Winner:
      out.emplace_back(left, 1.0);
      break;
    case rules::StopTarget::Drawn:
      for (int t = 0; t < kStrip; ++t) out.emplace_back(t, 1.0 / kStrip);
      break;
    case rules::StopTarget::DrawnNotLeft:
      for (int t = 0; t < kStrip; ++t) {
        const int moved = t != left ? t : (left != 0 ? left - 1 : 1);
        out.emplace_back(moved, 1.0 / kStrip);
      }
      break;
    case rules::StopTarget::Neighbour:
      for (const int offset : rules::kNeighbourOffsets) {
        out.emplace_back(std::abs(left + offset) % kStrip, 1.0 / rules::kNeighbourDraw);
      }
      break;
  }
  return out;
}

// The chance of a lottery row's outcomes first .. last.
double rowShare(int first, int last) {
  return static_cast<double>(last - first + 1) / rules::kKindDraw;
}

// The reaches drawn from one lottery table, `p` the chance of drawing from it: a row's
// outcomes run from the one after the previous row's last to its own. Each row's reaches are
// counted under its presentation and its kind; `lead(row, pRow, chain, t)` adds where the row
// leads, `t` the timeline of its presentation.
template <typename Lead>
void reachesOf(std::span<const rules::LotteryRow> rows, double p, int mode, GameFromState& g,
               Lead lead) {
  for (int first = 0; const rules::LotteryRow& row : rows) {
    const double pRow = p * rowShare(first, row.last);
    first = row.last + 1;
    const auto c = static_cast<std::size_t>(presentationOf(row));
    const Presentation& chain = kPresentations[c];
    const Timeline t = timeline(mode, chain);
    g.presentations[c] += pRow;
    g.kindReaches[static_cast<std::size_t>(row.kind)] += pRow;
    lead(row, pRow, chain, t);
  }
}

GameFromState gameFrom(int mode, int p) {
  GameFromState g;
  const auto m = static_cast<std::size_t>(mode);
  const double copies = 1.0 / kBiasDraw[m];
  const double reach = copies + (1 - copies) / kStrip;  // the right reel shows the left symbol
  const double hit = 1.0 / kHitDraw[m];
  const double lamp = static_cast<double>(rules::kLampOutcomes.size()) / rules::kLampDraw;
  const double promote = 1.0 / rules::kRelotteryDraw;

  const std::int64_t noReach = noReachGame(mode);
  for (int c = 0; c < kStrip; ++c) g.add((1 - reach) / kStrip, noReach, stateOf(mode, c));
  g.reach = reach;
  g.hit = reach * hit;
  g.lamps = g.hit * lamp;

  // Given a reach the left symbol is uniform: neither the reach nor the hit depends on it.
  for (int left = 0; left < kStrip; ++left) {
    const double pLeft = reach / kStrip;
    reachesOf(rules::kHitRows, pLeft * hit, mode, g,
              [&](const rules::LotteryRow& row, double pRow, const Presentation& chain,
                  const Timeline& t) {
                g.kindHits[static_cast<std::size_t>(row.kind)] += pRow;
                const bool kakuhen = isKakuhenSymbol(left);
                if (kakuhen) {
                  g.kakuhenJackpots += pRow;
                } else {
                  g.normalJackpots += pRow * (1 - promote);
                  g.promotions += pRow * promote;
                }
                for (const auto& [target, pTarget] : targets(row.target, left)) {
                  const double pt = pRow * pTarget;
                  std::int64_t resolve = stopTime(t, p, target);
                  if (chain.restart)
                    resolve += interval(chain.restart->stand) + interval(chain.restart->show);
                  // The winning stage sets Pos1 = Pos0 = the left symbol.
                  const int won = stateOf(kKakuhenMode, left);
                  if (kakuhen) {
                    g.add(pt, resolve + celebration(), won);
                    g.jackpotInto[kKakuhenMode] += pt;
                    continue;
                  }
                  g.add(pt * (1 - promote), resolve + celebration(), stateOf(kNormalMode, left));
                  g.jackpotInto[kNormalMode] += pt * (1 - promote);
                  g.add(pt * promote, resolve + relotterySpin() + celebration(),
                        stateOf(kKakuhenMode, mod14(left + relotteryTicks())));
                  g.jackpotInto[kKakuhenMode] += pt * promote;
                }
              });
    reachesOf(
        rules::kMissRows, pLeft * (1 - hit), mode, g,
        [&](const rules::LotteryRow& row, double pRow, const Presentation&, const Timeline& t) {
          for (const auto& [target, pTarget] : targets(row.target, left)) {
            // The reel stops where its last tick left it: showing the target, Pos1 one on.
            g.add(pRow * pTarget, stopTime(t, p, target) + interval(TimerId::Timer8),
                  stateOf(mode, mod14(target + 1)));
          }
        });
  }
  return g;
}

// ---------------------------------------------------------------------------------------
// Linear algebra on the 28 start states (row vectors times matrices).

Row times(const Row& v, const Matrix& a) {
  Row out{};
  for (int i = 0; i < kStates; ++i) {
    if (v[i] == 0) continue;
    for (int j = 0; j < kStates; ++j) out[j] += v[i] * a[i][j];
  }
  return out;
}

Matrix times(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int i = 0; i < kStates; ++i) out[i] = times(a[i], b);
  return out;
}

// A distribution with its rounding drift taken out: entries summing to 1.
Row normalised(Row v) {
  double sum = 0;
  for (const double x : v) sum += x;
  for (double& x : v) x /= sum;
  return v;
}

double dot(const Row& a, const Row& b) {
  double s = 0;
  for (int i = 0; i < kStates; ++i) s += a[i] * b[i];
  return s;
}

// The inverse of a, by Gauss-Jordan elimination with partial pivoting.
Matrix inverse(Matrix a) {
  Matrix inv{};
  for (int i = 0; i < kStates; ++i) inv[i][i] = 1;
  for (int col = 0; col < kStates; ++col) {
    int pivot = col;
    for (int r = col + 1; r < kStates; ++r) {
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    }
    std::swap(a[col], a[pivot]);
    std::swap(inv[col], inv[pivot]);
    const double d = a[col][col];
    if (d == 0) throw std::logic_error("exact model: singular matrix");
    for (int j = 0; j < kStates; ++j) {
      a[col][j] /= d;
      inv[col][j] /= d;
    }
    for (int r = 0; r < kStates; ++r) {
      if (r == col || a[r][col] == 0) continue;
      const double f = a[r][col];
      for (int j = 0; j < kStates; ++j) {
        a[r][j] -= f * a[col][j];
        inv[r][j] -= f * inv[col][j];
      }
    }
  }
  return inv;
}

// The chain of start states: game g starts in each state with the chances first P^(g-1).
//
// The first kStepped games are stepped one by one, which sums the transient from Start as it
// is. The games beyond are summed with the fundamental matrix Z = (I - P + 1 pi)^-1: since
// (I - P) Z = I - 1 pi, for any a < n
//   sum_{g=a+1..n} first P^(g-1) = (n - a) pi + (first P^a - first P^n) Z,
// and after kStepped games both distributions are within rounding of pi, so the correction
// only carries rounding while a session of 10^12 games costs one matrix power.
class StartChain {
 public:
  explicit StartChain(const std::array<GameFromState, kStates>& games) {
    for (int s = 0; s < kStates; ++s) p_[s] = games[s].next;
    Row v{};
    v[stateOf(kNormalMode, 0)] = 1;  // Start: normal mode, every position 0
    stationary_ = solveStationary();
    Matrix m{};
    for (int i = 0; i < kStates; ++i) {
      for (int j = 0; j < kStates; ++j) m[i][j] = (i == j ? 1 : 0) - p_[i][j] + stationary_[j];
    }
    z_ = inverse(m);
    Row sum{};
    stepped_.reserve(kStepped + 1);
    steppedSums_.reserve(kStepped + 1);
    for (std::uint64_t n = 0; n <= kStepped; ++n) {
      stepped_.push_back(v);
      steppedSums_.push_back(sum);
      for (int i = 0; i < kStates; ++i) sum[i] += v[i];
      v = times(v, p_);
    }
  }

  const Row& stationary() const { return stationary_; }
  const Matrix& transition() const { return p_; }

  // The start-state distribution of game n + 1: first P^n. Past the stepped games, by
  // repeated squaring, every product put back on the simplex: left alone, a row sum's
  // rounding error doubles with each squaring.
  Row after(std::uint64_t n) const {
    if (n <= kStepped) return stepped_[n];
    Row v = stepped_[kStepped];
    Matrix power = p_;
    for (n -= kStepped; n > 0; n >>= 1) {
      if (n & 1) v = normalised(times(v, power));
      if (n > 1) {
        power = times(power, power);
        for (Row& row : power) row = normalised(row);
      }
    }
    return v;
  }

  // Expected number of games 1..n starting in each state, given after(n).
  Row prefixGiven(std::uint64_t n, const Row& afterN) const {
    if (n <= kStepped) return steppedSums_[n];
    Row diff{};
    for (int i = 0; i < kStates; ++i) diff[i] = stepped_[kStepped][i] - afterN[i];
    Row out = times(diff, z_);
    const auto beyond = static_cast<double>(n - kStepped);
    for (int i = 0; i < kStates; ++i) {
      out[i] += steppedSums_[kStepped][i] + beyond * stationary_[i];
    }
    return out;
  }

 private:
  // pi (I - P) = 0 with the entries summing to 1: the transposed system, its last equation
  // replaced by the normalisation.
  Row solveStationary() const {
    Matrix a{};
    for (int i = 0; i < kStates; ++i) {
      for (int j = 0; j < kStates; ++j) a[i][j] = (i == j ? 1 : 0) - p_[j][i];
    }
    for (int j = 0; j < kStates; ++j) a[kStates - 1][j] = 1;
    const Matrix inv = inverse(a);
    Row pi{};
    for (int i = 0; i < kStates; ++i) pi[i] = inv[i][kStates - 1];
    return pi;
  }

  static constexpr std::uint64_t kStepped = 4096;

  Matrix p_{};
  Row stationary_{};
  Matrix z_{};
  std::vector<Row> stepped_;      // [n]: the distribution of game n + 1
  std::vector<Row> steppedSums_;  // [n]: visits over games 1..n
};

// ---------------------------------------------------------------------------------------
// Chains and droughts.

constexpr double kNegligible = 1e-18;

// A chain that went on into kakuhen mode, game by game: each game ends it (a normal jackpot),
// adds a jackpot (kakuhen or promoted) or neither. ended[d][k] = P(it ends in its d-th
// kakuhen game with k jackpots in all, counting the one that started it), d >= 1.
std::vector<std::map<std::int64_t, double>> chainEndings(double endChance, double goOnChance) {
  std::vector<std::map<std::int64_t, double>> ended(1);
  std::vector<double> running{0, 1};  // [k]: running with k jackpots so far
  for (double mass = 1; mass > kNegligible;) {
    std::vector<double> next(running.size() + 1, 0.0);
    std::map<std::int64_t, double> now;
    mass = 0;
    for (std::size_t k = 1; k < running.size(); ++k) {
      if (running[k] == 0) continue;
      now[static_cast<std::int64_t>(k) + 1] += running[k] * endChance;
      next[k + 1] += running[k] * goOnChance;
      next[k] += running[k] * (1 - endChance - goOnChance);
    }
    for (const double r : next) mass += r;
    ended.push_back(std::move(now));
    running = std::move(next);
    while (running.size() > 2 && running.back() < kNegligible * kNegligible) running.pop_back();
  }
  return ended;
}

// The longest drought worth listing in a mode: beyond it every length is below kNegligible.
std::int64_t longestListedDrought(double h) {
  return static_cast<std::int64_t>(std::ceil(std::log(kNegligible / h) / std::log1p(-h))) + 1;
}

// ---------------------------------------------------------------------------------------
// The feature captions: numbers read from their text, "a/b" kept as a pair.

struct Ratio {
  double numerator;
  double denominator;  // 1 for a plain number
};

std::vector<Ratio> numbersIn(std::string_view text) {
  std::vector<Ratio> out;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Digits with at most one decimal point, as the whole number of their digits over a power
  // of ten: both exact in a double, so the quotient is the double nearest the decimal, as a
  // correctly rounded reading gives it (and the browser's C++ library reads no doubles).
  const auto readNumber = [&](std::size_t& i) {
    std::uint64_t digits = 0, scale = 1;
    bool point = false;
    for (; i < text.size(); ++i) {
      if (!point && text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1])) {
        point = true;
        continue;
      }
      if (!isDigit(text[i])) break;
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
      if (point) scale *= 10;
      if (digits >= (std::uint64_t{1} << 53) || scale > 1'000'000'000'000'000ull) {
        throw std::logic_error("exact model: caption number unreadable");
      }
    }
    return static_cast<double>(digits) / static_cast<double>(scale);
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    Ratio r{readNumber(i), 1};
    if (i + 1 < text.size() && text[i] == '/' && isDigit(text[i + 1])) {
      ++i;
      r.denominator = readNumber(i);
    }
    out.push_back(r);
  }
  return out;
}

// The numbers of feature caption i, which must be `count` of them.
std::vector<Ratio> captionNumbers(int i, std::size_t count, std::string& caption) {
  caption = layout::startLabel(Siyou(i)).caption;
  std::vector<Ratio> numbers = numbersIn(caption);
  if (numbers.size() != count) throw std::logic_error("exact model: caption \"" + caption + "\"");
  return numbers;
}

std::vector<CaptionClaim> captionClaims(const ExactFigures& f) {
  std::vector<CaptionClaim> claims;
  std::string odds;
  const std::vector<Ratio> oneIn = captionNumbers(0, 2, odds);  // "1/a＆1/b"
  const char* const oddsLabels[] = {"jackpot odds in normal mode", "jackpot odds in kakuhen mode"};
  for (int m = 0; m < kModeCount; ++m) {
    const Ratio& r = oneIn[static_cast<std::size_t>(m)];
    claims.push_back({oddsLabels[m], "1 in N games", r.denominator / r.numerator,
                      f.jackpotOneIn[static_cast<std::size_t>(m)], odds});
  }
  std::string share;
  const Ratio r = captionNumbers(1, 1, share)[0];  // "a/100"
  claims.push_back({"kakuhen share of jackpots", "% of jackpots", 100 * r.numerator / r.denominator,
                    100 * f.kakuhenShare, share});
  std::string payout;
  const double points = captionNumbers(2, 1, payout)[0].numerator;
  const double paidPerJackpot = f.expected.jackpots > 0 ? f.expected.paid / f.expected.jackpots : 0;
  claims.push_back({"eco points paid per jackpot", "points", points, paidPerJackpot, payout});
  return claims;
}

double ratio(double a, double b) { return b != 0 ? a / b : 0; }

using Games = std::array<GameFromState, kStates>;

// Per game by mode, per jackpot and per hit: none depends on G. A game's chances depend on its
// mode alone, so they are read at position 0.
void perGameFigures(ExactFigures& f, const Games& games) {
  for (int m = 0; m < kModeCount; ++m) {
    const GameFromState& g = games[static_cast<std::size_t>(stateOf(m, 0))];
    f.reachRate[m] = g.reach;
    f.hitPerReach[m] = g.hit / g.reach;
    f.jackpotRate[m] = g.hit;
    f.jackpotOneIn[m] = 1 / g.hit;
    f.noReachGameMs[m] = noReachGame(m);
  }
  const GameFromState& any = games[0];
  f.kakuhenShare = (any.kakuhenJackpots + any.promotions) / any.hit;
  f.promotionsPerJackpot = any.promotions / any.hit;
  f.lampShare = any.lamps / any.hit;
  f.jackpotResolveToNextGameMs = celebration();
  f.promotionResolveToNextGameMs = relotterySpin() + celebration();
}

// Expected sums: each is the per-state expectation weighted by the games starting there
// (`visits`); with the game lengths in the session and in the long run, and their bounds.
void sessionSums(ExactFigures& f, const Games& games, const StartChain& chain, const Row& visits) {
  const std::uint64_t G = f.games;
  SessionSums& e = f.expected;
  for (int s = 0; s < kStates; ++s) {
    const GameFromState& g = games[s];
    const double w = visits[s];
    const auto m = static_cast<std::size_t>(modeOf(s));
    e.games[m] += w;
    e.reaches[m] += w * g.reach;
    e.hits[m] += w * g.hit;
    for (int k = 0; k < kKindCount; ++k) {
      e.kindReaches[k] += w * g.kindReaches[k];
      e.kindHits[k] += w * g.kindHits[k];
    }
    for (int c = 0; c < kPresentationCount; ++c) e.presentations[c] += w * g.presentations[c];
    e.lamps += w * g.lamps;
    e.kakuhenJackpots += w * g.kakuhenJackpots;
    e.normalJackpots += w * g.normalJackpots;
    e.promotions += w * g.promotions;
    e.playTimeMs += w * g.meanLength;
    for (const auto& [ms, p] : g.lengths) f.gameLengths[ms] += w * p / static_cast<double>(G);
    const double share = chain.stationary()[s];
    f.stationaryMeanGameMs += share * g.meanLength;
    for (const auto& [ms, p] : g.lengths) f.stationaryGameLengths[ms] += share * p;
  }
  e.jackpots = e.hits[0] + e.hits[1];
  e.spent = rules::kGameCost * e.games[kNormalMode];
  e.paid = rules::kJackpotPayout * e.jackpots;
  e.balance = e.paid - e.spent;
  e.playTimeMs += interval(TimerId::Timer8);  // Start to the first game
  std::erase_if(f.gameLengths, [](const auto& entry) { return entry.second < kNegligible; });
  std::erase_if(f.stationaryGameLengths,
                [](const auto& entry) { return entry.second < kNegligible; });

  // Every length any start state can produce bounds the game.
  f.shortestGameMs = INT64_MAX;
  for (const GameFromState& g : games) {
    f.shortestGameMs = std::min(f.shortestGameMs, g.lengths.begin()->first);
    f.longestGameMs = std::max(f.longestGameMs, g.lengths.rbegin()->first);
  }
}

// The ratios of the expected sums.
void sessionRatios(ExactFigures& f) {
  const SessionSums& e = f.expected;
  const auto dG = static_cast<double>(f.games);
  const double reaches = e.reaches[0] + e.reaches[1];
  for (int m = 0; m < kModeCount; ++m) f.gameShare[m] = e.games[m] / dG;
  f.reachRateOverall = reaches / dG;
  f.jackpotRateOverall = e.jackpots / dG;
  for (int k = 0; k < kKindCount; ++k) {
    f.kindShare[k] = ratio(e.kindReaches[k], reaches);
    f.kindHitRate[k] = ratio(e.kindHits[k], e.kindReaches[k]);
  }
  for (int c = 0; c < kPresentationCount; ++c) {
    f.presentationShare[c] = ratio(e.presentations[c], reaches);
  }
  f.ecoPerGame = e.balance / dG;
  f.ecoPerHour = e.balance * 3'600'000.0 / e.playTimeMs;
  f.payoutRatio = ratio(e.paid, e.spent);
  f.gamesPerHour = 3'600'000.0 * dG / e.playTimeMs;
  f.meanGameMs = (e.playTimeMs - interval(TimerId::Timer8)) / dG;
}

// A kakuhen game's jackpot chances: ending the chain (back to normal mode) or going on.
struct ChainChances {
  double ends = 0;
  double goesOn = 0;
};

// Chains and droughts in the long run, from the jackpot chances per mode. A game's chance of a
// jackpot, and of each class, depends on its mode alone, and the mode stays as it is until a
// jackpot: so droughts are geometric in their mode and chains are geometric in length.
ChainChances chainLengths(ExactFigures& f, const GameFromState& normal,
                          const GameFromState& kakuhen) {
  const double startEnds = normal.jackpotInto[kNormalMode];  // a chain of one jackpot
  const double startGoesOn = normal.jackpotInto[kKakuhenMode];
  const ChainChances later{kakuhen.jackpotInto[kNormalMode], kakuhen.jackpotInto[kKakuhenMode]};
  const double firstEnds = startEnds / (startEnds + startGoesOn);
  const double laterEnds = later.ends / (later.ends + later.goesOn);
  f.chainLength[1] = firstEnds;
  for (std::int64_t k = 2;; ++k) {
    const double p =
        (1 - firstEnds) * std::pow(1 - laterEnds, static_cast<double>(k - 2)) * laterEnds;
    if (p < kNegligible) break;
    f.chainLength[k] = p;
  }
  f.chainMean = 1 + (1 - firstEnds) / laterEnds;
  return later;
}

// Drought lengths per mode, for jackpot chances h; the longest listed in each mode.
std::array<std::int64_t, kModeCount> droughtLengths(ExactFigures& f,
                                                    const std::array<double, kModeCount>& h) {
  std::array<std::int64_t, kModeCount> longest{};
  for (int m = 0; m < kModeCount; ++m) {
    f.droughtMean[m] = 1 / h[m];
    longest[m] = longestListedDrought(h[m]);
    for (std::int64_t d = 1; d <= longest[m]; ++d) {
      f.droughtLength[m][d] = h[m] * std::pow(1 - h[m], static_cast<double>(d - 1));
    }
  }
  return longest;
}

// Near the session's end, chains and droughts are cut short: their expected counts need the
// prefix sums over the last games. Visits to games 1..n for n in [base, G], stepping from the
// closed form at base.
class LastGames {
 public:
  LastGames(const StartChain& chain, std::uint64_t G, std::int64_t window)
      : base_(G > static_cast<std::uint64_t>(window) ? G - window : 0) {
    Row next = chain.after(base_);
    Row sum = chain.prefixGiven(base_, next);
    visitsUpTo_.push_back(sum);
    for (std::uint64_t n = base_; n < G; ++n) {
      for (int s = 0; s < kStates; ++s) sum[s] += next[s];
      visitsUpTo_.push_back(sum);
      next = times(next, chain.transition());
    }
  }
  // Expected visits to each start state over games 1..n, base <= n <= G.
  const Row& visitsTo(std::int64_t n) const {
    return visitsUpTo_[static_cast<std::size_t>(n - static_cast<std::int64_t>(base_))];
  }

 private:
  std::uint64_t base_;
  std::vector<Row> visitsUpTo_;  // [n - base]
};

// Chains: one begins with each jackpot of a normal-mode game. Ending there, it is complete at
// once; going on, it completes when its d-th kakuhen game ends it, if that is game <= G.
void completedChains(ExactFigures& f, const Games& games, const LastGames& last, const Row& afterG,
                     const Row& visits,
                     const std::vector<std::map<std::int64_t, double>>& endings) {
  SessionSums& e = f.expected;
  Row chainsEndingAtOnce{};
  Row chainsGoingOn{};
  for (int s = 0; s < kStates; ++s) {
    if (modeOf(s) != kNormalMode) continue;
    chainsEndingAtOnce[s] = games[s].jackpotInto[kNormalMode];
    chainsGoingOn[s] = games[s].jackpotInto[kKakuhenMode];
  }
  const auto iG = static_cast<std::int64_t>(f.games);
  e.chainsUnfinished = 0;
  for (int s = 0; s < kStates; ++s) {
    if (modeOf(s) == kKakuhenMode) e.chainsUnfinished += afterG[s];
  }
  f.completedChains[1] = dot(visits, chainsEndingAtOnce);
  for (std::int64_t d = 1; d < static_cast<std::int64_t>(endings.size()) && d < iG; ++d) {
    const double started = dot(last.visitsTo(iG - d), chainsGoingOn);
    for (const auto& [k, p] : endings[static_cast<std::size_t>(d)]) {
      f.completedChains[k] += started * p;
    }
  }
  // Lengths too rare to list in the long run are left out here too.
  std::erase_if(f.completedChains,
                [&](const auto& entry) { return !f.chainLength.contains(entry.first); });
  for (const auto& [k, count] : f.completedChains) e.chainsCompleted += count;
}

// Droughts: one starts at game 1 (Start, normal mode) and after every jackpot's game, in the
// mode the jackpot leaves. Those that can complete, or reach a mark, within the session.
void completedDroughts(ExactFigures& f, const Games& games, const LastGames& last,
                       const std::array<double, kModeCount>& h,
                       const std::array<std::int64_t, kModeCount>& longest) {
  SessionSums& e = f.expected;
  std::array<Row, kModeCount> jackpotsInto{};  // per start state, by the mode they leave
  for (int s = 0; s < kStates; ++s) {
    for (int m = 0; m < kModeCount; ++m) jackpotsInto[m][s] = games[s].jackpotInto[m];
  }
  const auto iG = static_cast<std::int64_t>(f.games);
  const auto droughtsStartedBy = [&](int m, std::int64_t lastGame) {
    if (lastGame < 1) return 0.0;
    return (m == kNormalMode ? 1.0 : 0.0) + dot(last.visitsTo(lastGame - 1), jackpotsInto[m]);
  };
  for (int m = 0; m < kModeCount; ++m) {
    e.droughtsStarted[m] = droughtsStartedBy(m, iG);
    for (std::int64_t d = 1; d <= std::min(longest[m], iG); ++d) {
      const double count = droughtsStartedBy(m, iG - d + 1) * f.droughtLength[m][d];
      if (count >= kNegligible) f.completedDroughts[m][d] = count;
    }
  }
  const double allStarted = e.droughtsStarted[0] + e.droughtsStarted[1];
  for (int m = 0; m < kModeCount; ++m) {
    for (const auto& [d, p] : f.droughtLength[m]) {
      f.droughtLengthOverall[d] += e.droughtsStarted[m] / allStarted * p;
    }
  }
  std::erase_if(f.droughtLengthOverall,
                [](const auto& entry) { return entry.second < kNegligible; });
  for (const std::int64_t d : kDroughtMarks) {
    DroughtMark mark;
    mark.games = d;
    double eligible = 0;
    double reaching = 0;
    for (int m = 0; m < kModeCount; ++m) {
      mark.probability[m] = std::pow(1 - h[m], static_cast<double>(d - 1));
      mark.eligible[m] = droughtsStartedBy(m, iG - d + 1);
      mark.reaching[m] = mark.eligible[m] * mark.probability[m];
      eligible += mark.eligible[m];
      reaching += mark.reaching[m];
    }
    mark.overall = ratio(reaching, eligible);
    f.droughtMarks.push_back(mark);
  }
}

}  // namespace

double droughtReachProbability(int mode, std::int64_t d) {
  const GameFromState g = gameFrom(mode, 0);
  return d <= 1 ? 1.0 : std::pow(1 - g.hit, static_cast<double>(d - 1));
}

ExactFigures exactFigures(std::uint64_t gamesPerSession) {
  // Counts are summed in double precision, exact for whole numbers up to 2^53.
  if (gamesPerSession == 0 || gamesPerSession > kMostGamesPerSession) {
    throw std::invalid_argument("games per session must be from 1 to 2^53");
  }
  const std::uint64_t G = gamesPerSession;
  ExactFigures f;
  f.games = G;

  Games games;
  for (int s = 0; s < kStates; ++s) games[s] = gameFrom(modeOf(s), s % kStrip);
  const StartChain chain(games);
  perGameFigures(f, games);
  const Row afterG = chain.after(G);
  const Row visits = chain.prefixGiven(G, afterG);
  sessionSums(f, games, chain, visits);
  sessionRatios(f);

  const GameFromState& normal = games[stateOf(kNormalMode, 0)];
  const GameFromState& kakuhen = games[stateOf(kKakuhenMode, 0)];
  const ChainChances later = chainLengths(f, normal, kakuhen);
  const std::array<double, kModeCount> h{normal.hit, kakuhen.hit};
  const std::array<std::int64_t, kModeCount> longest = droughtLengths(f, h);

  const std::vector<std::map<std::int64_t, double>> endings =
      chainEndings(later.ends, later.goesOn);
  const LastGames last(
      chain, G,
      std::max<std::int64_t>({longest[0], longest[1], static_cast<std::int64_t>(endings.size()),
                              *std::max_element(kDroughtMarks.begin(), kDroughtMarks.end())}));
  completedChains(f, games, last, afterG, visits, endings);
  completedDroughts(f, games, last, h, longest);

  f.captionClaims = captionClaims(f);
  return f;
}

}  // namespace quindaro::sim
