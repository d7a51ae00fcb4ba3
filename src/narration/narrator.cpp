#include "narration/narrator.h"

#include <algorithm>
#include <utility>

#include "board/board.h"
#include "machine/ids.h"
#include "narration/phrases.h"

namespace quindaro {

namespace {

bool on(const Machine& m, TimerId id) { return m.timers.enabled(id); }

// What goes first of what waits: the jackpot and what follows from it, then the reach, then
// a plain result.
template <typename Kind>
int weight(Kind kind) {
  switch (kind) {
    case Kind::Result:
      return 0;
    case Kind::Reach:
    case Kind::Stage:
    case Kind::Missed:
      return 1;
    case Kind::Jackpot:
    case Kind::Event:
      return 2;
  }
  return 0;
}

}  // namespace

// The three reels, left to right, as they are read aloud: "2 だい きょう".
std::string Narrator::reels(const Machine& m) const {
  std::string out;
  for (int r = 0; r < ids::kWakuCount; ++r) {
    if (r > 0) out += ' ';
    out += spokenSymbol(language_, m.form.label(Waku(r)).caption.view());
  }
  return out;
}

std::string Narrator::leftSymbol(const Machine& m) const {
  return spokenSymbol(language_, m.form.label(Waku(0)).caption.view());
}

std::string Narrator::state(const Machine& m) const {
  // Nothing before the first game has ended: focused by Start, the machine is then read by its
  // name alone, and the first reach is not kept waiting behind a state that says nothing yet.
  if (lastResult_.empty()) return {};
  const std::string join(joiner(language_));
  std::string out = m.kakuhen()
                        ? phrase(language_, Words::KakuhenMode, std::to_string(kakuhenGames_ + 1))
                        : phrase(language_, Words::NormalMode);
  out += join + phrase(language_, Words::EcoPoints,
                       spokenNumber(language_, std::to_string(BoardValue(m, slot::kEcoPoints))));
  out += join + phrase(language_, Words::GamesPlayed, std::to_string(BoardValue(m, slot::kGames)));
  return out + join + phrase(language_, Words::LastResult, lastResult_);
}

void Narrator::say(const Machine& m, Kind kind, std::string text) {
  // A game's end tells all there is still to know of it: what waits of its reach and its
  // presentation, and an earlier game's plain result, are stale. A presentation stage makes
  // the one before it stale.
  const bool gameEnds = kind == Kind::Result || kind == Kind::Missed || kind == Kind::Jackpot;
  if (kind == Kind::Missed || kind == Kind::Jackpot) lastResult_ = text;
  const auto stale = [&](const Phrase& p) {
    if (gameEnds) return p.kind == Kind::Result || p.kind == Kind::Reach || p.kind == Kind::Stage;
    return kind == Kind::Stage && p.kind == Kind::Stage;
  };
  leftOut_ += std::erase_if(queue_, stale);
  queue_.push_back({{m.timers.now(), std::move(text)}, kind});
}

void Narrator::resolved(const Machine& m) {
  const std::string three = reels(m) + std::string(joiner(language_));
  if (kakuhen_) ++kakuhenGames_;
  if (on(m, TimerId::Resel1)) {
    // A normal symbol that the re-lottery will spin again: its class is not shown yet.
    say(m, Kind::Jackpot, three + phrase(language_, Words::Jackpot));
  } else if (on(m, TimerId::Tkaku2)) {
    say(m, Kind::Jackpot, three + phrase(language_, Words::KakuhenJackpot));
  } else if (kakuhen_) {
    // The kakuhen caption goes out with the jackpot: the class shows at once.
    say(m, Kind::Jackpot,
        three + phrase(language_, Words::Jackpot) + std::string(joiner(language_)) +
            phrase(language_, Words::KakuhenEnds));
  } else {
    say(m, Kind::Jackpot, three + phrase(language_, Words::Jackpot));
    classPending_ = true;
  }
}

void Narrator::afterTick(const Machine& m, TimerId id) {
  const std::string_view join = joiner(language_);
  switch (id) {
    case TimerId::Timer6:  // the centre reel stops a game without a reach
      lastResult_ = reels(m);
      if (kakuhen_) {
        ++kakuhenGames_;
        if (kakuhenGames_ % kTally == 0) {
          say(m, Kind::Result,
              phrase(language_, Words::KakuhenGames, std::to_string(kakuhenGames_)));
        }
      } else {
        say(m, Kind::Result, reels(m));
      }
      break;
    case TimerId::Hit:
    case TimerId::Out: {
      std::string text = phrase(language_, Words::Reach, leftSymbol(m));
      if (on(m, TimerId::EcoT1)) {
        text += std::string(join) + phrase(language_, Words::EcoNotice);
      } else if (on(m, TimerId::Gungo)) {
        text += std::string(join) + phrase(language_, Words::GroupNotice);
      }
      say(m, Kind::Reach, std::move(text));
      break;
    }
    case TimerId::Hit1:
    case TimerId::Hit2:
    case TimerId::Out1:
      say(m, Kind::Stage, phrase(language_, Words::NormalReach));
      break;
    case TimerId::Hit3:
    case TimerId::Hit4:
      say(m, Kind::Stage,
          phrase(language_,
                 m.HitSlot == slot::kGroupHit ? Words::GroupSuperReach : Words::SuperReach));
      break;
    case TimerId::Out2:
      say(m, Kind::Stage,
          phrase(language_,
                 m.OutSlot == slot::kGroupMiss ? Words::GroupSuperReach : Words::SuperReach));
      break;
    case TimerId::Hit22:  // the restart: unless the reel already stands on the winner
      if (on(m, TimerId::Timer2)) say(m, Kind::Stage, phrase(language_, Words::Restart));
      break;
    case TimerId::Hit44:
      say(m, Kind::Stage, phrase(language_, Words::Restart));
      break;
    case TimerId::Out12:  // pollers: the miss is shown when the centre reel stops
    case TimerId::Out23:
      if (on(m, TimerId::Timer8)) {
        if (kakuhen_) ++kakuhenGames_;
        say(m, Kind::Missed, reels(m) + std::string(join) + phrase(language_, Words::Missed));
      }
      break;
    case TimerId::Hit12:  // the stages that end in Resolve (the pollers once they stop)
    case TimerId::Hit23:
    case TimerId::Hit33:
    case TimerId::Hit45:
      if (on(m, TimerId::Hitiv1) || on(m, TimerId::Resel1)) resolved(m);
      break;
    case TimerId::Resel1:
      say(m, Kind::Event, phrase(language_, Words::Relottery));
      break;
    case TimerId::Resel2: {
      // Kakuhen mode began in the moment the reels show the promoted symbol: one phrase
      // tells both.
      std::string text = phrase(language_, Words::Promoted, leftSymbol(m));
      if (entryAfterPromotion_) text += std::string(join) + phrase(language_, Words::KakuhenBegins);
      entryAfterPromotion_ = false;
      say(m, Kind::Event, std::move(text));
      break;
    }
    case TimerId::Hitiv1:
      if (classPending_) say(m, Kind::Event, phrase(language_, Words::NormalJackpot));
      classPending_ = false;
      break;
    case TimerId::Tkaku2:
      // After a promotion the mode's beginning is told with the new symbol (Resel2); a mode
      // already on does not begin again.
      if (kakuhen_) break;
      if (on(m, TimerId::Resel2)) {
        entryAfterPromotion_ = true;
      } else {
        say(m, Kind::Event, phrase(language_, Words::KakuhenBegins));
      }
      break;
    case TimerId::Pre1:
      say(m, Kind::Event, phrase(language_, Words::PremiumLamp));
      break;
    default:
      break;
  }
  const bool now = m.kakuhen();
  if (now && !kakuhen_) kakuhenGames_ = 0;
  kakuhen_ = now;
}

void Narrator::caughtUp(const Machine& m) {
  static_cast<void>(m);
  queue_.clear();
}

Millis Narrator::nextDue() const {
  if (queue_.empty()) return Scheduler::kNever;
  Millis first = queue_.front().utterance.at;
  for (const Phrase& p : queue_) first = std::min(first, p.utterance.at);
  return std::max(first, busyUntil_);
}

std::optional<Utterance> Narrator::take(Millis now) {
  if (nextDue() > now) return std::nullopt;
  // The weightiest waiting, the oldest of those.
  auto best = queue_.begin();
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (weight(it->kind) > weight(best->kind)) best = it;
  }
  Utterance u = std::move(best->utterance);
  queue_.erase(best);
  busyUntil_ = now + std::max(kMinGap, speakingTime(language_, u.text));
  last_ = u.text;
  return u;
}

}  // namespace quindaro
