// What the native program plays for a seed (`quindaro --seed N`, whose host this runs), for the
// browser tests to hold the page to, on the virtual clock: the reels at the end of each of the
// first games, and every phrase the narrator says meanwhile, each taken as soon as it is due,
// as the page does.
//
//   quindaro_web_reference SEED GAMES [ja|en]
//   game 1 5500 大大大      (the game, the machine's time its reels last changed, the reels)
//   say 2100 リーチ だい    (the time the phrase was taken, the phrase, in the language asked
//                           for, Japanese without one)
//
// A game ends where the next one begins: the games count rises as a game starts, so the
// reels a game ends on are the last shown while the count still reads that game.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "host/host.h"
#include "narration/language.h"

namespace quindaro {
namespace {

// Watches the machine just before each tick, so it sees what the tick before left.
class Watch {
 public:
  Watch(const Machine& m, std::int64_t games) : m_(m), games_(games) {}

  void beforeTick() {
    const std::int64_t count = BoardValue(m_, slot::kGames);
    if (count != shownCount_ && shownCount_ > 0 && shownCount_ <= games_) {
      std::cout << "game " << shownCount_ << ' ' << stoppedAt_ << ' ' << reels_ << '\n';
    }
    const std::string now = reels();
    if (count != shownCount_ || now != reels_) stoppedAt_ = lastTick_;
    shownCount_ = count;
    reels_ = now;
    lastTick_ = m_.timers.now();
  }

  bool done() const { return shownCount_ > games_; }

 private:
  std::string reels() const {
    std::string text;
    for (int r = 0; r < ids::kWakuCount; ++r) text += m_.form.label(Waku(r)).caption;
    return text;
  }

  const Machine& m_;
  std::int64_t games_;
  std::int64_t shownCount_ = 0;
  Millis stoppedAt_ = 0;
  Millis lastTick_ = 0;  // the time of the tick whose effects the next call sees
  std::string reels_;
};

template <typename T>
bool parse(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace
}  // namespace quindaro

int main(int argc, char** argv) {
  std::uint64_t seed = 0;
  std::int64_t games = 0;
  const auto language =
      argc == 4 ? quindaro::languageNamed(argv[3]) : std::optional(quindaro::Language::Japanese);
  if (argc < 3 || argc > 4 || !quindaro::parse(argv[1], seed) || !quindaro::parse(argv[2], games) ||
      games < 1 || !language) {
    std::cerr << "usage: quindaro_web_reference SEED GAMES [ja|en]\n";
    return 2;
  }
  quindaro::Host host(seed, *language);
  quindaro::Watch watch(host.machine(), games);
  host.setTickObserver([&](quindaro::TimerId) { watch.beforeTick(); });
  host.clickStart(0);
  // Up to the next tick or phrase, whichever comes first, and the phrase due by then.
  while (!watch.done()) {
    host.runUntil(host.nextWake());
    if (const auto phrase = host.takePhrase(host.now())) {
      std::cout << "say " << host.now() << ' ' << phrase->text << '\n';
    }
  }
  return 0;
}
