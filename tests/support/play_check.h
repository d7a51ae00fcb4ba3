#pragma once

// Long play with every game start checked. Free of any test framework, so that the long-run
// program in bench/ checks exactly what the test suite checks.

#include <algorithm>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <utility>

#include "board/board.h"
#include "common/decimal.h"
#include "game/game.h"
#include "machine/rules.h"
#include "reels/reels.h"
#include "timers/roster.h"
#include "timers/scheduler.h"

namespace quindaro::testing {

// Plays a Game and, at every game start, checks what must hold between games; after every
// stage it checks that the reels show strip symbols. The first broken rule is kept as a
// message and play stops.
class PlayCheck final : public TickSink {
 public:
  // The longest a game can take from one `Timer8` tick to the next, from the rules and the
  // roster: the right reel stops at the normal pace; Timer7 decides and Hit draws the
  // presentation, whose first stage slows the centre reel; after its pause the poller looks,
  // and its symbol comes at most a whole turn of the strip later, the poller acting on its
  // next look; a restart stands and shows the winner; and a jackpot promoted by the
  // re-lottery spins, celebrates, and schedules the next game.
  static constexpr Millis kLongestGame = [] {
    struct Presentation {
      TimerId first, pause, poller;
    };
    Millis presentation = 0;  // the lottery to the centre reel's stop, at the most
    for (const Presentation& p : {Presentation{TimerId::Hit1, TimerId::Hit11, TimerId::Hit12},
                                  {TimerId::Hit2, TimerId::Hit20, TimerId::Hit21},
                                  {TimerId::Hit3, TimerId::Hit32, TimerId::Hit33},
                                  {TimerId::Hit4, TimerId::Hit42, TimerId::Hit43},
                                  {TimerId::Out1, TimerId::Out11, TimerId::Out12},
                                  {TimerId::Out2, TimerId::Out22, TimerId::Out23}}) {
      presentation = std::max<Millis>(
          presentation, startInterval(p.first) + startInterval(p.pause) +
                            (kStripLength - 1) * rules::kSlowSpin + startInterval(p.poller));
    }
    Millis restart = 0;  // a restart's two stages
    for (const auto& [stand, show] :
         {std::pair{TimerId::Hit22, TimerId::Hit23}, {TimerId::Hit44, TimerId::Hit45}}) {
      restart = std::max<Millis>(restart, startInterval(stand) + startInterval(show));
    }
    const Millis lottery = rules::kNormalPace.left + rules::kNormalPace.right +
                           startInterval(TimerId::Timer7) + startInterval(TimerId::Hit);
    const Millis promoted = startInterval(TimerId::Resel1) + startInterval(TimerId::Resel2) +
                            startInterval(TimerId::Hitiv1) + startInterval(TimerId::Hitiv3) +
                            startInterval(TimerId::Timer8);
    return lottery + presentation + restart + promoted;
  }();
  // The quickest game: the kakuhen pace without a reach, then Timer8.
  static constexpr Millis kShortestGame = rules::kKakuhenPace.left + rules::kKakuhenPace.right +
                                          rules::kKakuhenPace.centre +
                                          startInterval(TimerId::Timer8);

  explicit PlayCheck(Game& game) : game_(game) {
    for (int k = 0; k < kStripLength; ++k) indexTexts_[k] = decimalText(k);
  }

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    const bool kakuhen = m.kakuhen();
    if (id == TimerId::Timer8) checkGameStart();
    Dispatch(m, id);
    switch (id) {
      case TimerId::Timer8:
        ++games_;
        ++run_;
        if (!kakuhen) ++charged_;
        break;
      case TimerId::Timer7:
        ++reaches_;
        break;
      case TimerId::Hit:
        ++hits_;
        break;
      case TimerId::Hitiv3:
        ++celebrations_;
        run_ = 0;
        break;
      default:
        break;
    }
    // Reels, fields and positions are checked after every stage that did its work. Repeating
    // timers (the spin steps among them, which show position mod 14) and pollers still
    // waiting are skipped: they are most of the ticks, and the next stage sees what they left.
    const Pattern pattern = kRoster[index(id)].pattern;
    const bool waiting = pattern == Pattern::Poller && m.timers.enabled(id);
    if (pattern != Pattern::Repeating && !waiting) checkReels();
  }

  // Plays until at least `games` games have started, or until a rule breaks.
  void play(std::uint64_t games) {
    Machine& m = game_.machine();
    if (m.form.button(ButtonId::Start).enabled) {
      game_.clickStart();
      lastStart_ = m.timers.now();  // the click schedules the first game like a game's end
    }
    while (ok() && games_ < games) {
      m.timers.runUntil(m.timers.now() + kChunk, *this);
      if (ok() && m.timers.now() - lastStart_ > kLongestGame) {
        fail("no game started for " + std::to_string(m.timers.now() - lastStart_) + " ms");
      }
    }
  }

  bool ok() const { return failure_.empty(); }
  const std::string& failure() const { return failure_; }
  std::uint64_t games() const { return games_; }
  std::uint64_t reaches() const { return reaches_; }
  std::uint64_t jackpots() const { return celebrations_; }
  Millis longestGap() const { return longestGap_; }
  Millis shortestGap() const { return shortestGap_; }

 private:
  static constexpr Millis kChunk = 600'000;  // ten virtual minutes per call into the clock

  void fail(const std::string& what) {
    if (!ok()) return;
    std::ostringstream out;
    out << "at " << game_.machine().timers.now() << " ms, after " << games_ << " games: " << what;
    failure_ = out.str();
  }

  std::int64_t board(int slot) const { return BoardValue(game_.machine(), slot); }

  void expectEqual(std::int64_t actual, std::int64_t expected, const char* what) {
    if (actual != expected) {
      fail(std::string(what) + " is " + std::to_string(actual) + ", expected " +
           std::to_string(expected));
    }
  }

  void checkGameStart() {
    const Machine& m = game_.machine();
    const Millis now = m.timers.now();
    const Millis gap = now - lastStart_;
    if (games_ > 0) {
      if (gap > longestGap_) longestGap_ = gap;
      if (gap < shortestGap_) shortestGap_ = gap;
      if (gap > kLongestGame || gap < kShortestGame) {
        fail("a game lasted " + std::to_string(gap) + " ms");
      }
    }
    lastStart_ = now;

    expectEqual(board(slot::kGames), static_cast<std::int64_t>(games_), "games played");
    expectEqual(board(slot::kCurrentRun), static_cast<std::int64_t>(run_), "current run");
    const auto jackpots = static_cast<std::int64_t>(celebrations_);
    expectEqual(static_cast<std::int64_t>(hits_), jackpots, "hits decided vs celebrations");
    expectEqual(board(slot::kKakuhenJackpots) + board(slot::kNormalJackpots), jackpots,
                "slots 12 + 13");
    expectEqual(board(slot::kNormalHit) + board(slot::kSuperHit) + board(slot::kGroupHit), jackpots,
                "slots 14 + 16 + 18");
    std::int64_t reachSlots = 0;
    for (int s = slot::kNormalHit; s <= slot::kGroupMiss; ++s) reachSlots += board(s);
    expectEqual(reachSlots, static_cast<std::int64_t>(reaches_), "slots 14 to 19");
    expectEqual(board(slot::kEcoPoints), -11 * static_cast<std::int64_t>(charged_) + 350 * jackpots,
                "eco points");
    if (board(slot::kRelottery) > board(slot::kKakuhenJackpots)) fail("slot 23 above slot 12");

    // Between games only Timer8, the title and kakuhen mode run: every chain has ended.
    for (std::size_t i = 0; i < kTimerCount; ++i) {
      const auto id = static_cast<TimerId>(i);
      const bool mayRun = id == TimerId::Timer8 || id == TimerId::Tkaku || id == TimerId::Ttai ||
                          id == TimerId::Ttai2;
      if (!mayRun && m.timers.enabled(id)) {
        fail("timer " + std::string(timerName(id)) + " still runs at a game start");
      }
    }
    for (int r = 0; r < 3; ++r) {
      if (m.timers.interval(ReelTimer(r)) != 30) fail("a reel's interval is not 30 ms");
      const Label& reel = m.form.label(Waku(r));
      const int k = stripIndex(reel.caption);
      if (k >= 0 && reel.fore != m.form.label(Youso(k)).fore) {
        fail("reel " + std::to_string(r) + " is not in full colour");
      }
    }
    // The lamp is dark: it never lights on a miss, and a lit lamp goes out with the
    // celebration that follows its hit.
    if (m.form.circle(Runp(0)).fill != colours::Black ||
        m.form.circle(Runp(1)).fill != colours::Black ||
        m.form.label(Tai(7)).fore != colours::LampGrey) {
      fail("the premium lamp is lit at a game start");
    }
    if (!m.kakuhen() && m.form.label(Kaku()).visible) fail("Kaku shows outside kakuhen mode");
  }

  int stripIndex(const ShortText& caption) const {
    const Machine& m = game_.machine();
    for (int k = 0; k < kStripLength; ++k) {
      if (m.form.label(Youso(k)).caption == caption) return k;
    }
    return -1;
  }

  void checkReels() {
    const Machine& m = game_.machine();
    for (int r = 0; r < 3; ++r) {
      if (stripIndex(m.form.label(Waku(r)).caption) < 0) {
        fail("reel " + std::to_string(r) + " shows \"" + m.form.label(Waku(r)).caption.str() +
             "\"");
      }
      const ShortText& ind = m.form.Ind(r);
      bool isIndex = false;
      for (const ShortText& text : indexTexts_) isIndex = isIndex || text == ind;
      if (!isIndex) fail("Ind(" + std::to_string(r) + ") is \"" + ind.str() + "\"");
    }
    for (const std::int32_t p : {m.Pos0, m.Pos1, m.Pos2}) {
      if (p < 0 || p >= kStripLength) fail("a spin position is " + std::to_string(p));
    }
    if (m.TaiStep < 0 || m.TaiStep >= 7) fail("TaiStep is " + std::to_string(m.TaiStep));
  }

  Game& game_;
  std::array<ShortText, kStripLength> indexTexts_;
  std::string failure_;
  std::uint64_t games_ = 0;
  std::uint64_t charged_ = 0;  // games started outside kakuhen mode
  std::uint64_t run_ = 0;      // games started since the last celebration ended
  std::uint64_t reaches_ = 0;
  std::uint64_t hits_ = 0;
  std::uint64_t celebrations_ = 0;
  Millis lastStart_ = -1;
  Millis longestGap_ = 0;
  Millis shortestGap_ = Scheduler::kNever;
};

}  // namespace quindaro::testing
