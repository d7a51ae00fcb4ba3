// What the native program plays for a seed (`quindaro --seed N`, whose draws it takes from the
// program itself), for the browser tests to hold the page to, on the virtual clock: the reels
// at the end of each of the first games, and every phrase the narrator says meanwhile, with
// the host taking each phrase as soon as it is due, as the page does.
//
//   quindaro_web_reference SEED GAMES [ja|en]
//   game 1 5500 大大大      (the game, the machine's time its reels last changed, the reels)
//   say 2100 リーチ だい    (the time the phrase was taken, the phrase, in the language asked
//                           for, Japanese without one)
//
// A game ends where the next one begins: the games count rises as a game starts, so the
// reels a game ends on are the last shown while the count still reads that game.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/machine_host.h"
#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"
#include "narration/language.h"
#include "narration/narrator.h"

namespace quindaro {
namespace {

class Watch final : public TickSink {
 public:
  Watch(Game& game, std::int64_t games, Language language)
      : game_(game), narrator_(language), games_(games) {}

  void onTick(TimerId id) override {
    Machine& m = game_.machine();
    Dispatch(m, id);
    narrator_.afterTick(m, id);
    const std::int64_t count = BoardValue(m, slot::kGames);
    if (count != shownCount_ && shownCount_ > 0 && shownCount_ <= games_) {
      std::cout << "game " << shownCount_ << ' ' << stoppedAt_ << ' ' << reels_ << '\n';
    }
    const std::string now = reels();
    if (count != shownCount_ || now != reels_) stoppedAt_ = m.timers.now();
    shownCount_ = count;
    reels_ = now;
  }

  bool done() const { return shownCount_ > games_; }

  // Plays up to the next tick or phrase, whichever comes first, and says a phrase due by then.
  void step() {
    Machine& m = game_.machine();
    m.timers.runUntil(std::min(m.timers.nextDeadline(), narrator_.nextDue()), *this);
    if (const auto phrase = narrator_.take(m.timers.now())) {
      std::cout << "say " << m.timers.now() << ' ' << phrase->text << '\n';
    }
  }

 private:
  std::string reels() const {
    std::string text;
    for (int r = 0; r < 3; ++r) text += game_.machine().form.label(Waku(r)).caption;
    return text;
  }

  Game& game_;
  Narrator narrator_;
  std::int64_t games_;
  std::int64_t shownCount_ = 0;
  Millis stoppedAt_ = 0;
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
  quindaro::SeededDrawer draws = quindaro::seededProgramDraws(seed);
  quindaro::Game game(draws);
  quindaro::Watch watch(game, games, *language);
  game.clickStart();
  while (!watch.done()) watch.step();
  return 0;
}
