// The window's records: the context menu's entry that continues the last session before Start.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <filesystem>

#include "app/machine_host.h"
#include "app/machine_window.h"
#include "app/records_keeper.h"
#include "rig.h"
#include "store/records_file.h"

namespace quindaro::apptest {
namespace {

namespace fs = std::filesystem;

struct Folder {
  Folder() {
    std::string pattern = (fs::path(::testing::TempDir()) / "quindaro-window-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
  // A seeded session of `games` games, closed, in the folder's records file.
  void keepSession(std::uint64_t seed, std::uint64_t games) const {
    records::SessionEntry e;
    e.id = "00000000000000e1";
    e.seed = seed;
    e.games = games;
    e.updated = 1;
    e.closed = true;
    records::Lifetime l;
    l.sessions = 1;
    l.games = games;
    store::RecordsFile(path, [](const std::string&) {}).save(l, e);
  }
  std::string path;
};

QAction* continueEntry(MachineWindow& window) {
  return window.contextMenu()->findChild<QAction*>(QStringLiteral("continue"));
}

TEST(RecordsWindow, TheMenuContinuesTheLastSessionBeforeStart) {
  Folder folder;
  folder.keepSession(368, 3);
  MachineHost host{std::nullopt};
  RecordsKeeper records(host.core(), folder.path);
  MachineWindow window(host);
  window.setRecords(&records);

  QAction* entry = continueEntry(window);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isVisible());
  ASSERT_TRUE(entry->isEnabled());
  entry->trigger();
  // The session's three games played again: the board as the third left it, Start offered.
  EXPECT_TRUE(host.core().waitingToContinue());
  EXPECT_EQ(host.core().seed(), std::optional<std::uint64_t>(368));
  EXPECT_EQ(boardValue(window, QStringLiteral("総回転数")), QStringLiteral("3"));
  EXPECT_EQ(boardValue(window, QStringLiteral("確変当たり")), QStringLiteral("1"));
  EXPECT_TRUE(window.button(ButtonId::Start)->isEnabled());
  EXPECT_EQ(records.session().figures().games, 3u);
  // Once continued (or started), there is nothing more to continue.
  EXPECT_FALSE(continueEntry(window)->isEnabled());
  window.button(ButtonId::Start)->click();
  EXPECT_FALSE(host.core().waitingToContinue());
  EXPECT_FALSE(continueEntry(window)->isEnabled());
  window.close();
}

TEST(RecordsWindow, WithNothingToContinueItSaysSoAndAFreshSessionWaits) {
  Folder folder;
  MachineHost host{std::nullopt};
  RecordsKeeper records(host.core(), folder.path);
  MachineWindow window(host);
  window.setRecords(&records);
  continueEntry(window)->trigger();
  auto* box = window.findChild<QMessageBox*>(QStringLiteral("nothing-to-continue"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains(QStringLiteral("ありません")));
  EXPECT_FALSE(host.core().waitingToContinue());
  EXPECT_TRUE(window.button(ButtonId::Start)->isEnabled());
  EXPECT_EQ(boardValue(window, QStringLiteral("総回転数")), QStringLiteral("0"));

  // Without a records file (--no-records) the menu does not offer it at all.
  MachineHost plain{std::nullopt};
  RecordsKeeper none(plain.core(), std::nullopt);
  MachineWindow other(plain);
  other.setRecords(&none);
  EXPECT_FALSE(continueEntry(other)->isVisible());
  window.close();
  other.close();
}

}  // namespace
}  // namespace quindaro::apptest
