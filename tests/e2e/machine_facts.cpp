// The machine's facts that the end-to-end tests wait for and read by, written as JSON at build
// time from the core's own tables (the layout, the reading order, the roster, the rules) and
// the exact model's bounds, so that a change to the machine moves the tests with it.
//
//   quindaro_machine_facts OUT.json
//
// Times are in milliseconds; the tests turn them into seconds.
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "machine/layout.h"
#include "machine/reading.h"
#include "machine/rules.h"
#include "narration/phrases.h"
#include "narration/spoken.h"
#include "sim/model/exact_model.h"
#include "timers/roster.h"
#include "timers/scheduler.h"

namespace {

using nlohmann::ordered_json;
using namespace quindaro;

ordered_json pace(const rules::Pace& p) {
  return {{"left", p.left}, {"right", p.right}, {"centre", p.centre}};
}

ordered_json facts() {
  ordered_json out;
  out["twips_per_pixel"] = layout::kTwipsPerPixel;
  out["reels_prefix"] = std::string(reading::kReelsPrefix);
  ordered_json captions = ordered_json::array();
  for (const layout::BoardRow& row : layout::kBoardRows) captions.push_back(row.caption);
  out["board_captions"] = captions;
  // The strip in spin order: a spinning reel steps through it one symbol per tick.
  std::string strip;
  for (int k = 0; k < ids::kYousoCount; ++k) strip += layout::startLabel(Youso(k)).caption.view();
  out["spin_order"] = strip;
  out["spin_step_ms"] = startInterval(TimerId::Timer1);
  out["jitter_tolerance_ms"] = Scheduler::kJitterTolerance;
  // Start to the first game, and each game's start to the next when it has no reach.
  out["first_game_ms"] = startInterval(TimerId::Timer8);
  out["pace_ms"] = {{"normal", pace(rules::kNormalPace)}, {"kakuhen", pace(rules::kKakuhenPace)}};
  const sim::ExactFigures exact = sim::exactFigures(1);
  out["plain_game_ms"] = {{"normal", exact.noReachGameMs[sim::kNormalMode]},
                          {"kakuhen", exact.noReachGameMs[sim::kKakuhenMode]}};
  out["longest_game_ms"] = exact.longestGameMs;
  out["game_cost"] = rules::kGameCost;
  // The accessible names are the screen's text in words a voice can say: every caption the
  // machine starts with (its symbols, its board's captions, its notices and legend), the
  // buttons' and the title, with their readings in each language, so that the tests can read
  // what the screen shows from the names.
  ordered_json readings = ordered_json::array();
  auto reading = [&](std::string_view shown) {
    if (shown.empty()) return;
    readings.push_back({{"shown", shown},
                        {"ja", spokenCaption(Language::Japanese, shown)},
                        {"en", spokenCaption(Language::English, shown)}});
  };
  for (ControlId id = 0; id < ids::kLabelCount; ++id)
    reading(layout::startLabel(id).caption.view());
  for (const layout::BoardRow& row : layout::kBoardRows) reading(row.caption);
  for (int b = 0; b < kButtonCount; ++b)
    reading(layout::startButton(static_cast<ButtonId>(b)).caption);
  reading(layout::kCaption);
  out["readings"] = readings;
  out["spoken_minus_one"] = {{"ja", spokenNumber(Language::Japanese, "-1")},
                             {"en", spokenNumber(Language::English, "-1")}};
  out["spoken_reels_prefix"] = {{"ja", spokenReelsPrefix(Language::Japanese)},
                                {"en", spokenReelsPrefix(Language::English)}};
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quindaro_machine_facts OUT.json\n";
    return 2;
  }
  std::ofstream file(argv[1]);
  file << facts().dump(2) << '\n';
  file.close();
  if (!file) {
    std::cerr << "cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
