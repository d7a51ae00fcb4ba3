// The program's command line, read before any display is opened, and the seeded play that
// --seed selects.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>
#include <vector>

#include "board/board.h"
#include "host/host.h"
#include "machine/ids.h"

namespace quindaro {
namespace {

using Outcome = CommandLine::Outcome;

CommandLine parse(std::vector<const char*> arguments) {
  QStringList list{QStringLiteral("quindaro")};
  for (const char* a : arguments) list << QString::fromUtf8(a);
  return parseCommandLine(list);
}

TEST(CommandLine, ReadsEachOptionAndRefusesMistakes) {
  struct Case {
    std::vector<const char*> arguments;
    Outcome outcome;
    std::optional<std::uint64_t> seed;
    std::optional<Language> narration = std::nullopt;
  };
  const Case cases[] = {
      {{}, Outcome::Play, std::nullopt},
      {{"--seed", "24"}, Outcome::Play, 24},
      {{"--seed=0"}, Outcome::Play, 0},
      {{"--seed", "18446744073709551615"}, Outcome::Play, UINT64_MAX},
      {{"--seed", "3", "--seed", "4"}, Outcome::Play, 4},
      // Qt's own options pass to the application, which acts on them.
      {{"-platform", "offscreen", "--seed", "5"}, Outcome::Play, 5},
      {{"-style=Fusion", "-reverse", "--display", ":3"}, Outcome::Play, std::nullopt},
      {{"--help"}, Outcome::Help, std::nullopt},
      {{"-h", "--seed", "7"}, Outcome::Help, std::nullopt},
      {{"--version"}, Outcome::Version, std::nullopt},
      {{"-v"}, Outcome::Version, std::nullopt},
      {{"--bogus"}, Outcome::Misuse, std::nullopt},
      {{"-x"}, Outcome::Misuse, std::nullopt},
      {{"--help", "--bogus"}, Outcome::Misuse, std::nullopt},
      {{"file.txt"}, Outcome::Misuse, std::nullopt},
      {{"--seed"}, Outcome::Misuse, std::nullopt},
      {{"--seed", ""}, Outcome::Misuse, std::nullopt},
      {{"--seed", "-1"}, Outcome::Misuse, std::nullopt},
      {{"--seed", "+1"}, Outcome::Misuse, std::nullopt},
      {{"--seed", " 1"}, Outcome::Misuse, std::nullopt},
      {{"--seed", "0x10"}, Outcome::Misuse, std::nullopt},
      {{"--seed", "1.5"}, Outcome::Misuse, std::nullopt},
      {{"--seed", "18446744073709551616"}, Outcome::Misuse, std::nullopt},
      {{"--seed", "１２"}, Outcome::Misuse, std::nullopt},  // full-width digits
      {{"--narration", "en"}, Outcome::Play, std::nullopt, Language::English},
      {{"--narration=ja", "--seed", "2"}, Outcome::Play, 2, Language::Japanese},
      {{"--narration", "fr"}, Outcome::Misuse, std::nullopt},
      {{"--narration", "EN"}, Outcome::Misuse, std::nullopt},
      {{"--narration"}, Outcome::Misuse, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const char* a : c.arguments) shown += std::string(" ") + a;
    SCOPED_TRACE("quindaro" + shown);
    const CommandLine command = parse(c.arguments);
    EXPECT_EQ(command.outcome, c.outcome);
    EXPECT_EQ(command.seed, c.seed);
    EXPECT_EQ(command.narration, c.narration);
    if (c.outcome == Outcome::Misuse) {
      // One line, naming the program, that says where help is.
      EXPECT_TRUE(command.text.startsWith(QStringLiteral("quindaro: ")))
          << command.text.toStdString();
      EXPECT_TRUE(command.text.endsWith(QStringLiteral(" (see quindaro --help)\n")))
          << command.text.toStdString();
      EXPECT_EQ(command.text.count(QLatin1Char('\n')), 1) << command.text.toStdString();
    }
  }
}

TEST(CommandLine, HelpListsTheOptionsAndVersionIsOneLine) {
  const QString help = parse({"--help"}).text;
  EXPECT_TRUE(help.startsWith(QStringLiteral("Usage: quindaro [options]\n"))) << help.toStdString();
  for (const char* option : {"-h, --help", "-v, --version", "--seed <N>", "--narration <LANG>"}) {
    EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
  }
  // Qt's options are taken, not offered one by one.
  EXPECT_FALSE(help.contains(QStringLiteral("--platform"))) << help.toStdString();
  // The version the application itself carries (set when it is prepared).
  EXPECT_EQ(parse({"--version"}).text,
            QStringLiteral("quindaro %1\n").arg(QCoreApplication::applicationVersion()));
  EXPECT_FALSE(QCoreApplication::applicationVersion().isEmpty());
}

// The window seeded with 24 plays the simulator's session 0 of seed 24: game 1 a super reach
// that wins on "大", a kakuhen symbol, game 2 a kakuhen game without a reach. The end-to-end
// test of --seed reads the same games from the real program and checks its board against
// quindaro-sim's counts for that session.
TEST(SeededPlay, TheWindowSeededWith24PlaysItsFirstGamesAsPinned) {
  struct GameEnd {
    std::string reels;  // left, centre, right
    std::int64_t games, ecoPoints, kakuhenJackpots, superHits, relottery;
    bool operator==(const GameEnd&) const = default;
  };
  Host host(std::uint64_t{24});
  const Machine& m = host.machine();
  std::vector<GameEnd> ends;
  // Just before a game starts, the board and the reels show how the one before ended.
  host.setTickObserver([&](TimerId id) {
    if (id != TimerId::Timer8 || BoardValue(m, slot::kGames) == 0) return;
    std::string reels;
    for (int r = 0; r < 3; ++r) reels += m.form.label(Waku(r)).caption.str();
    ends.push_back({reels, BoardValue(m, slot::kGames), BoardValue(m, slot::kEcoPoints),
                    BoardValue(m, slot::kKakuhenJackpots), BoardValue(m, slot::kSuperHit),
                    BoardValue(m, slot::kRelottery)});
  });
  host.clickStart(0);
  host.runFor(40'000);
  ASSERT_GE(ends.size(), 2u);
  EXPECT_EQ(ends[0], (GameEnd{"大大大", 1, 339, 1, 1, 1}));
  EXPECT_EQ(ends[1], (GameEnd{"２大境", 2, 339, 1, 1, 1}));
}

}  // namespace
}  // namespace quindaro
