// The judgement: a figure whose exact value is wrong is flagged wherever the report shows it,
// a correct run is told so, and a run too short to judge a figure says that instead of a
// verdict.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "sim/report/report.h"

namespace quindaro::sim {
namespace {

Results play(std::uint64_t seed, std::uint64_t games, std::uint64_t sessions) {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  const RunIdentity run{QUINDARO_VERSION, seed, games, sessions};
  return playSessions(run, {{0, sessions - 1}}, 2, stop, finished);
}

// The line of the text that starts with the label, after its indent, under the topic's title.
std::string lineOf(const std::string& text, const std::string& label,
                   const std::string& topic = "") {
  std::istringstream in(text);
  bool inTopic = topic.empty();
  for (std::string line; std::getline(in, line);) {
    if (!topic.empty() && line.rfind(topic + " ", 0) == 0) inTopic = true;
    if (inTopic && line.rfind("  " + label + " ", 0) == 0) return line;
  }
  return "";
}

class Judged : public ::testing::Test {
 protected:
  // 10,000 games in 12 batches: enough to judge most figures.
  static void SetUpTestSuite() { ordinary_ = new Results(play(7, 2'500, 4)); }
  static void TearDownTestSuite() { delete ordinary_; }
  static Results* ordinary_;
};
Results* Judged::ordinary_ = nullptr;

TEST_F(Judged, ACorrectRunAgreesAndSaysSo) {
  const Report r = makeReport(*ordinary_, exactFigures(2'500));
  EXPECT_EQ(r.count(Judgement::Differs), 0u);
  EXPECT_GT(r.count(Judgement::Agrees), 30u);
  EXPECT_EQ(r.figure("sessions.mean_balance")->judgement, Judgement::TooFewGames)
      << "four sessions are too few for a mean over sessions";
  const std::string text = reportText(r);
  EXPECT_NE(text.find("\nMeasured and exact agree: "), std::string::npos) << text;
  EXPECT_EQ(text.find("<< differs"), std::string::npos);
  EXPECT_EQ(text.find("differ,"), std::string::npos);
  EXPECT_TRUE(reportJson(r)["differences"].empty());
}

TEST_F(Judged, AWrongExactValueIsFlaggedInTheRowTheClosingLinesAndTheJson) {
  struct Case {
    const char* figure;  // topic.key
    const char* line;    // its row in the text, and in the closing list
    std::function<void(ExactFigures&)> wrong;
  };
  // Twelve batches judge loosely: each value is well outside what such a run can show.
  const std::vector<Case> cases{
      {"normal_mode.reach_rate", "Normal mode: reach rate",
       [](ExactFigures& e) { e.reachRate[kNormalMode] = 0.25; }},
      {"kakuhen_mode.jackpot_rate", "Kakuhen mode: jackpot rate",
       [](ExactFigures& e) { e.jackpotOneIn[kKakuhenMode] = 2; }},
      {"eco_points.payout_ratio", "Eco points: payout ratio (paid / spent)",
       [](ExactFigures& e) { e.payoutRatio = 2.5; }},
      {"game_lengths.shortest", "Game lengths: shortest (exact: shortest possible)",
       [](ExactFigures& e) { e.shortestGameMs = 6'000; }},
  };
  for (const Case& c : cases) {
    ExactFigures exact = exactFigures(2'500);
    c.wrong(exact);
    const Report r = makeReport(*ordinary_, exact);
    ASSERT_NE(r.figure(c.figure), nullptr) << c.figure;
    EXPECT_EQ(r.figure(c.figure)->judgement, Judgement::Differs) << c.figure;
    EXPECT_EQ(r.count(Judgement::Differs), 1u) << c.figure;
    const std::string text = reportText(r);
    const std::string line = c.line, topic = line.substr(0, line.find(": "));
    EXPECT_TRUE(lineOf(text, line.substr(topic.size() + 2), topic).ends_with("  << differs"))
        << c.figure << "\n"
        << text;
    EXPECT_NE(text.find("\nMeasured and exact differ, each outside its bound, which all the "
                        "figures of a correct run together cross less than once in 10,000 "
                        "runs:\n  " +
                        line + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(reportJson(r)["differences"], nlohmann::ordered_json::array({c.figure}));
  }
}

TEST(Judgement, ARunTooShortSaysSoInsteadOfAVerdict) {
  // Ten sessions of 50 games, and not one kakuhen game among them.
  const Results results = play(119, 50, 10);
  const Report r = makeReport(results, exactFigures(50));
  EXPECT_EQ(r.count(Judgement::Differs), 0u);
  const Figure& share = *r.figure("kakuhen_mode.share_of_games");
  EXPECT_EQ(share.judgement, Judgement::TooFewGames);
  EXPECT_FALSE(share.measured->interval) << "an interval that cannot be trusted is not shown";
  const std::string text = reportText(r);
  EXPECT_TRUE(lineOf(text, "share of games", "Kakuhen mode").ends_with("too few games to judge"))
      << text;
  // Nothing of kakuhen mode is measured; the caption's claim is judged on the exact value alone.
  EXPECT_EQ(r.figure("kakuhen_mode.jackpot_rate")->judgement, Judgement::None);
  EXPECT_NE(text.find("jackpot odds in kakuhen mode: claimed 1 in 7.41, exact 1 in 7.875: it is "
                      "wrong (not measured: too few games to judge)."),
            std::string::npos)
      << text;
  // No drought of a 50-game session can reach 300 games: the chance is undefined, not 0.
  EXPECT_FALSE(r.figure("droughts.reaching_300")->exact);
  EXPECT_FALSE(r.figure("droughts.reaching_300")->measured);
  EXPECT_TRUE(r.figure("droughts.reaching_300_normal")->exact) << "a mode's own chance is defined";
  EXPECT_TRUE(reportJson(r)["figures"]["droughts"]["reaching_300"]["exact"].is_null());
}

TEST_F(Judged, CaptionClaimsAreJudgedByTheFigureTheyName) {
  const Report r = makeReport(*ordinary_, exactFigures(2'500));
  ASSERT_EQ(r.claims.size(), 4u);
  struct Case {
    const char* figure;
    bool exactAgrees;
  };
  // 1/55.4 and 1/7.41 overstate 1/57.75 and 1/7.875; 48.571... rounds to the claimed 48.6.
  const std::vector<Case> cases{{"normal_mode.jackpot_rate", false},
                                {"kakuhen_mode.jackpot_rate", false},
                                {"jackpots.kakuhen_share", true},
                                {"eco_points.per_jackpot", true}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Claim& c = r.claims[i];
    EXPECT_EQ(c.figure, cases[i].figure);
    EXPECT_EQ(c.exactAgrees, cases[i].exactAgrees) << c.figure;
    // Ten thousand games cannot tell any claim from its exact value.
    ASSERT_TRUE(c.measured && c.measuredAgrees) << c.figure;
    EXPECT_TRUE(*c.measuredAgrees) << c.figure;
    const Figure& f = *r.figure(c.figure);
    const double scale = f.unit == Unit::Share ? 100 : 1;
    EXPECT_DOUBLE_EQ(c.measured->value, f.measured->value * scale) << c.figure;
  }
  const std::string text = reportText(r);
  EXPECT_NE(text.find("kakuhen share of jackpots: claimed 48.6 %, exact 48.57 %, measured "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("): it is wrong, though this run is too short to show it.\n"),
            std::string::npos)
      << text;
}

TEST_F(Judged, EveryRangeHoldsItsValueAndNoLineEndsInASpace) {
  const std::vector<Report> reports{makeReport(*ordinary_, exactFigures(2'500)),
                                    makeReport(play(119, 50, 10), exactFigures(50))};
  for (const Report& r : reports) {
    for (const Topic& topic : r.topics) {
      for (const Figure& f : topic.figures) {
        if (!f.measured) continue;
        for (const auto& range : {f.measured->interval, f.measured->bound}) {
          if (!range) continue;
          if (f.unit == Unit::Share) {
            EXPECT_GE(range->first, 0) << topic.key << "." << f.key;
            EXPECT_LE(range->second, 1) << topic.key << "." << f.key;
          }
          EXPECT_LE(range->first, f.measured->value) << topic.key << "." << f.key;
          EXPECT_LE(f.measured->value, range->second) << topic.key << "." << f.key;
        }
        if (f.measured->interval && f.measured->bound) {
          EXPECT_LE(f.measured->bound->first, f.measured->interval->first) << f.key;
          EXPECT_GE(f.measured->bound->second, f.measured->interval->second) << f.key;
        }
      }
    }
    std::istringstream in(reportText(r));
    for (std::string line; std::getline(in, line);) {
      EXPECT_FALSE(!line.empty() && line.back() == ' ') << "[" << line << "]";
    }
  }
}

}  // namespace
}  // namespace quindaro::sim
