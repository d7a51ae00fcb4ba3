// What the machine shows at the end of each game of a seeded session, played headless as the
// window plays it (`quindaro --seed N`), for the end-to-end tests to hold the real program to:
// one JSON line a game, the board's rows and the reels as a screen reader reads them.
//
//   quindaro_e2e_boards SEED GAMES
//   {"game": 1, "at": 5500, "reels": "環 ５ ６", "rows": ["エコポイント -11", ...]}
// (at: when the game ended, in ms from Start).
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "common/decimal.h"
#include "host/host.h"
#include "machine/reading.h"

namespace quindaro {
namespace {

class Boards final : public PlayWatcher {
 public:
  explicit Boards(const Host& host) : host_(host) {}
  void afterTick(const Machine& m, TimerId id) override {
    if (bounds_.afterTick(m, id) != GameBounds::Step::Ended) return;
    nlohmann::json line{{"game", bounds_.ended()}, {"at", m.timers.now()}};
    nlohmann::json rows = nlohmann::json::array();
    for (const reading::Item& item : reading::kItems) {
      const std::string text = reading::text(host_.form(), item);
      if (item.prefix == reading::kReelsPrefix) {
        line["reels"] = text.substr(reading::kReelsPrefix.size());
      } else if (item.count == 2 && text.find(' ') != std::string::npos) {
        rows.push_back(text);  // a board row: its caption and its value
      }
    }
    line["rows"] = rows;
    std::cout << line.dump() << '\n';
  }
  std::uint64_t ended() const { return bounds_.ended(); }

 private:
  const Host& host_;
  GameBounds bounds_;
};

}  // namespace
}  // namespace quindaro

int main(int argc, char** argv) {
  using namespace quindaro;
  const auto seed = argc == 3 ? parseSeed(argv[1]) : std::nullopt;
  const auto games = argc == 3 ? wholeNumber(argv[2]) : std::nullopt;
  if (!seed || !games) {
    std::fputs("usage: quindaro_e2e_boards SEED GAMES\n", stderr);
    return 2;
  }
  Host host(*seed);
  Boards boards(host);
  host.watch(boards);
  host.clickStart(0);
  while (boards.ended() < *games) host.runUntil(host.machine().timers.nextDeadline());
  return 0;
}
