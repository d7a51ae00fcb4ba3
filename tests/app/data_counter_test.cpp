// The data counter window offscreen: where it goes beside the machine, what it shows in either
// language, and the game log it saves, which is the simulator's for the same seed.

#include "app/data_counter.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <filesystem>

#include "app/machine_host.h"
#include "app/records_keeper.h"
#include "host/host.h"
#include "rig.h"

namespace quindaro::apptest {
namespace {

// Each row is worked by hand with an 8-pixel gap between the windows. In the first, the machine
// ends at 287 + 705 = 992, and 992 + 8 + 560 is past 1280, while 287 is too little room on the
// left. So the machine moves to x 0 and the counter starts at 705 + 8 = 713.
TEST(DataCounterPlace, BesideTheMachineAndNeverOverIt) {
  struct Case {
    const char* what;
    QRect machine, available;
    // The counter's width is an input, but its height is not: in every row it takes the full
    // height of the available area.
    int width;
    QRect counter;
    // Horizontal move of the machine in pixels, negative to the left; 0 where one side already has
    // room for the counter.
    int shift;
  };
  const Case cases[] = {
      {"centred on 1280 x 1024: both from the left edge",
       {287, 165, 705, 694},
       {0, 0, 1280, 1024},
       560,
       {713, 0, 560, 1024},
       -287},
      {"room on the right", {0, 100, 705, 694}, {0, 0, 1920, 1080}, 560, {713, 0, 560, 1080}, 0},
      {"room on the left only",
       {1200, 100, 705, 694},
       {0, 0, 1920, 1080},
       560,
       {632, 0, 560, 1080},
       0},
      {"a screen away from the origin",
       {2000, 50, 705, 694},
       {1920, 0, 1280, 1024},
       560,
       {1920 + 713, 0, 560, 1024},
       -80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BesidePlace p = placeBeside(c.machine, c.available, c.width);
    EXPECT_EQ(p.counter, c.counter);
    EXPECT_EQ(p.machineShift, c.shift);
    // The machine is checked where it ends up, since in the shifted rows the counter would overlap
    // its old position.
    const QRect moved = c.machine.translated(p.machineShift, 0);
    EXPECT_FALSE(moved.intersects(p.counter));
    EXPECT_TRUE(c.available.contains(moved));
    EXPECT_TRUE(c.available.contains(p.counter));
  }
}

// A seeded session played on the virtual clock in the window's own host and records.
struct Played {
  // The nullopt leaves the records without a lifetime store, so lifetime figures start from
  // nothing and match the session's.
  explicit Played(std::uint64_t seed)
      : draws(seededDraws(seed)), host(draws), records(host.core(), std::nullopt) {
    QObject::connect(&host, &MachineHost::advanced, &records, &RecordsKeeper::batchDone);
  }
  // Steps of 1000 ms are shorter than a game, whose left reel alone stops 2 s after its start. So
  // at most one game ends per step and the loop stops on exactly the count asked for, which the
  // exact figures in the tests rely on.
  void play(std::uint64_t games) {
    host.clickStart();
    while (records.session().figures().games < games) host.runFor(1000);
  }
  // Declaration order matters: the host is constructed from the draws and the records from the
  // host's core.
  SeededDrawer draws;
  MachineHost host;
  RecordsKeeper records;
};

// Needs an item in every row of the column, because QTableWidget::item returns null for a cell
// never set.
QStringList column(QTableWidget* t, int c) {
  QStringList out;
  for (int r = 0; r < t->rowCount(); ++r) out << t->item(r, c)->text();
  return out;
}

TEST(DataCounter, ShowsTheRecordsLiveInEitherLanguage) {
  // Both windows are built before play starts, so the figures checked later can only have arrived
  // through live updates.
  Played session(24);
  DataCounter ja(session.records, records::Language::Japanese);
  DataCounter en(session.records, records::Language::English);
  EXPECT_EQ(ja.windowTitle(), QStringLiteral("QUINDARO データカウンター"));
  EXPECT_EQ(en.windowTitle(), QStringLiteral("QUINDARO data counter"));
  EXPECT_EQ(ja.historyTable()->rowCount(), 0);
  EXPECT_EQ(ja.graph()->accessibleDescription(), QStringLiteral("まだゲームがありません"));

  session.play(60);
  // Told at each game's end, both follow the session.
  EXPECT_EQ(column(ja.sessionTable(), 0).front(), QStringLiteral("回転数 60"));
  EXPECT_EQ(column(en.sessionTable(), 0).front(), QStringLiteral("Games 60"));
  EXPECT_TRUE(column(en.lifetimeTable(), 0).contains(QStringLiteral("Lifetime games 60")));
  EXPECT_EQ(en.lifetimeTable()->accessibleName(),
            QStringLiteral("Lifetime records (not kept: this session only)"));
  // The table is compared with the session's own list, so no jackpot count is pinned here; the
  // non-empty check must come before back() is used.
  const auto& jackpots = session.records.session().jackpots();
  ASSERT_FALSE(jackpots.empty());
  ASSERT_EQ(ja.historyTable()->rowCount(), static_cast<int>(jackpots.size()));
  // Newest first.
  EXPECT_EQ(ja.historyTable()->item(0, 0)->text(), QString::number(jackpots.back().number));
  EXPECT_EQ(ja.historyTable()->item(0, 1)->text(), QString::number(jackpots.back().game));
  EXPECT_EQ(ja.historyTable()->horizontalHeaderItem(3)->text(), QStringLiteral("種別"));
  EXPECT_EQ(en.historyTable()->horizontalHeaderItem(3)->text(), QStringLiteral("Kind"));
  EXPECT_EQ(ja.oddsTable()->rowCount(), 6);
  EXPECT_EQ(ja.graph()->accessibleName(), QStringLiteral("スランプグラフ"));
  EXPECT_EQ(en.graph()->accessibleName(), QStringLiteral("slump graph"));
  EXPECT_TRUE(en.graph()->accessibleDescription().startsWith(QStringLiteral("highest ")));
  // The graph draws itself as the simulator's does (no throw, a picture of the session).
  QImage picture(560, 270, QImage::Format_RGB32);
  // render() paints the widget into the image without showing it. Pixel (2, 2) lies in the corner,
  // where the background is expected.
  ja.graph()->render(&picture);
  EXPECT_EQ(QColor(picture.pixel(2, 2)), QColor(Qt::black));
}

// The window's game log of a seeded session is the file quindaro-sim --log writes.
TEST(DataCounter, SavesTheGameLogTheSimulatorWritesForTheSameSeed) {
  constexpr std::uint64_t kSeed = 24, kGames = 400;
  Played session(kSeed);
  session.play(kGames);
  // Built only after play has ended, so the saved log has to come from the records and not from
  // what the window saw.
  DataCounter counter(session.records, records::Language::Japanese);
  QTemporaryDir dir;
  const QString window = dir.filePath(QStringLiteral("window.csv"));
  const QString simulator = dir.filePath(QStringLiteral("sim.csv"));
  ASSERT_TRUE(counter.saveGameLog(window));
  QProcess sim;
  sim.start(QStringLiteral(QUINDARO_SIM_PROGRAM),
            {QStringLiteral("--games"), QString::number(kGames), QStringLiteral("--sessions"),
             QStringLiteral("1"), QStringLiteral("--seed"), QString::number(kSeed),
             QStringLiteral("--quiet"), QStringLiteral("--log"), simulator});
  // Also false if the program could not be started; the exit code means something only once the
  // process has finished.
  ASSERT_TRUE(sim.waitForFinished(120'000));
  ASSERT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
  QFile a(window), b(simulator);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  // Kept in a variable because a second readAll() at the end of the file would return nothing.
  const QByteArray ours = a.readAll();
  EXPECT_EQ(ours, b.readAll());
  // One line per game plus one: 400 games give 401 newlines.
  EXPECT_EQ(ours.count('\n'), static_cast<int>(kGames) + 1);

  const QString history = dir.filePath(QStringLiteral("jackpots.csv"));
  ASSERT_TRUE(counter.saveHistory(history));
  QFile h(history);
  ASSERT_TRUE(h.open(QIODevice::ReadOnly));
  // Compares a prefix because readLine() keeps the line ending.
  EXPECT_TRUE(h.readLine().startsWith("jackpot,game,since_previous,kind,streak,place,paid"));
}

}  // namespace
}  // namespace quindaro::apptest
