#include "narration/narrator.h"

#include <algorithm>
#include <utility>

#include "board/board.h"
#include "machine/ids.h"

namespace quindaro {

namespace {

// The three reels, left to right: "環 ５ ６".
std::string reels(const Machine& m) {
  std::string out;
  for (int r = 0; r < ids::kWakuCount; ++r) {
    if (r > 0) out += ' ';
    out += m.form.label(Waku(r)).caption.view();
  }
  return out;
}

std::string leftSymbol(const Machine& m) { return m.form.label(Waku(0)).caption.str(); }

bool on(const Machine& m, TimerId id) { return m.timers.enabled(id); }

}  // namespace

void Narrator::say(const Machine& m, std::string text) {
  if (queue_.size() == kMaxBacklog) {
    queue_.pop_front();
    ++dropped_;
  }
  queue_.push_back({m.timers.now(), std::move(text)});
}

void Narrator::resolved(const Machine& m) {
  const std::string three = reels(m);
  if (on(m, TimerId::Resel1)) {
    // A normal symbol that the re-lottery will spin again: its class is not shown yet.
    say(m, three + "、大当たり");
  } else if (on(m, TimerId::Tkaku2)) {
    say(m, three + "、確変大当たり");
  } else if (kakuhen_) {
    // The kakuhen caption goes out with the jackpot: the class shows at once.
    say(m, three + "、大当たり、確変終了");
  } else {
    say(m, three + "、大当たり");
    classPending_ = true;
  }
}

void Narrator::afterTick(const Machine& m, TimerId id) {
  switch (id) {
    case TimerId::Timer6:  // the centre reel stops a game without a reach
      say(m, reels(m));
      break;
    case TimerId::Hit:
    case TimerId::Out: {
      std::string text = "リーチ " + leftSymbol(m);
      if (on(m, TimerId::EcoT1)) {
        text += "、Eco予告";
      } else if (on(m, TimerId::Gungo)) {
        text += "、環境群予告";
      }
      say(m, std::move(text));
      break;
    }
    case TimerId::Hit1:
    case TimerId::Hit2:
    case TimerId::Out1:
      say(m, "ノーマルリーチ");
      break;
    case TimerId::Hit3:
    case TimerId::Hit4:
      say(m, m.HitSlot == slot::kGroupHit ? "群スーパーリーチ" : "スーパーリーチ");
      break;
    case TimerId::Out2:
      say(m, m.OutSlot == slot::kGroupMiss ? "群スーパーリーチ" : "スーパーリーチ");
      break;
    case TimerId::Hit22:  // the restart: unless the reel already stands on the winner
      if (on(m, TimerId::Timer2)) say(m, "再始動");
      break;
    case TimerId::Hit44:
      say(m, "再始動");
      break;
    case TimerId::Out12:  // pollers: the miss is shown when the centre reel stops
    case TimerId::Out23:
      if (on(m, TimerId::Timer8)) say(m, reels(m) + "、リーチはずれ");
      break;
    case TimerId::Hit12:  // the stages that end in Resolve (the pollers once they stop)
    case TimerId::Hit23:
    case TimerId::Hit33:
    case TimerId::Hit45:
      if (on(m, TimerId::Hitiv1) || on(m, TimerId::Resel1)) resolved(m);
      break;
    case TimerId::Resel1:
      say(m, "再抽選");
      break;
    case TimerId::Resel2:
      say(m, "確変昇格 " + leftSymbol(m));
      if (entryAfterPromotion_) say(m, "確変突入");
      entryAfterPromotion_ = false;
      break;
    case TimerId::Hitiv1:
      if (classPending_) say(m, "通常大当たり");
      classPending_ = false;
      break;
    case TimerId::Tkaku2:
      // After a promotion the mode begins as the reels show the new symbol; that comes first.
      if (kakuhen_) break;
      if (on(m, TimerId::Resel2)) {
        entryAfterPromotion_ = true;
      } else {
        say(m, "確変突入");
      }
      break;
    case TimerId::Pre1:
      say(m, "プレミアランプ点灯");
      break;
    default:
      break;
  }
  kakuhen_ = m.kakuhen();
}

void Narrator::caughtUp(const Machine& m) {
  static_cast<void>(m);
  queue_.clear();
}

Millis Narrator::nextDue() const {
  if (queue_.empty()) return Scheduler::kNever;
  const Millis at = queue_.front().at;
  return takenAny_ ? std::max(at, lastTaken_ + kMinGap) : at;
}

std::optional<Utterance> Narrator::take(Millis now) {
  if (nextDue() > now) return std::nullopt;
  Utterance u = std::move(queue_.front());
  queue_.pop_front();
  lastTaken_ = now;
  takenAny_ = true;
  last_ = u.text;
  return u;
}

}  // namespace quindaro
