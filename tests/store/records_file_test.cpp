// The records file in a folder of the user's: merged by every writer, set aside when it cannot
// be used, and a folder that cannot be written said once.

#include "store/records_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scratch_folder.h"
#include "store/records_writer.h"

namespace quindaro::store {
namespace {

namespace fs = std::filesystem;

class RecordsFolder : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    folder = (root / "quindaro").string();
  }

  Say collect() {
    return [this](const std::string& line) { said.push_back(line); };
  }
  void write(const fs::path& path, const std::string& text) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<fs::path> entries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string folder;
  std::vector<std::string> said;
};

records::Lifetime played(std::uint64_t games, std::int64_t best) {
  records::Lifetime l;
  l.sessions = 1;
  l.games = games;
  l.jackpots = {games / 10, games / 20, 0};
  l.longestDrought = games;
  l.best = best;
  l.worst = -best;
  return l;
}

records::SessionEntry entry(const char* id, std::uint64_t games, std::int64_t updated) {
  records::SessionEntry e;
  e.id = id;
  e.seed = 7;
  e.games = games;
  e.updated = updated;
  return e;
}

// Two windows writing in turn: neither loses the other's games, each keeps its own session,
// and a write never adds again what an earlier one of the same window already added.
TEST_F(RecordsFolder, TwoWritersMergeTheirGamesUnderTheLock) {
  RecordsFile a(folder, collect()), b(folder, collect());
  EXPECT_EQ(a.load(), records::Document{});
  ASSERT_TRUE(a.save(played(10, 50), entry("000000000000000a", 10, 1)));
  ASSERT_TRUE(b.save(played(4, 900), entry("000000000000000b", 4, 2)));
  const auto merged = a.save(played(30, 60), entry("000000000000000a", 30, 3));
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->sessions, 2u);
  EXPECT_EQ(merged->games, 34u);
  EXPECT_EQ(merged->jackpots[0], 3u);
  EXPECT_EQ(merged->longestDrought, 30u);
  EXPECT_EQ(merged->best, 900);
  EXPECT_EQ(merged->worst, -900);

  const records::Document d = RecordsFile(folder, collect()).load();
  EXPECT_EQ(d.lifetime, *merged);
  ASSERT_EQ(d.sessions.size(), 2u);
  EXPECT_EQ(d.sessions[0].id, "000000000000000a");
  EXPECT_EQ(d.sessions[0].games, 30u);
  EXPECT_EQ(d.sessions[1].id, "000000000000000b");
  EXPECT_TRUE(said.empty());
  // The folder is the user's alone, and holds the file and its lock only.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(entries(), (std::vector<fs::path>{"records.json", "records.lock"}));
}

// A file that cannot be used is never written over: it is kept aside under a name that says
// what is wrong, one line says so, and the records start afresh beside it.
TEST_F(RecordsFolder, AFileThatCannotBeUsedIsKeptAsideAndPlayGoesOnAfresh) {
  struct Case {
    const char* word;
    std::string text;
  };
  const Case cases[] = {
      {"truncated", R"({"format": "quindaro records", "version": 1, "lifetime": {"ses)"},
      {"damaged", std::string("\0\0\x13garbage", 10)},
      {"foreign", R"({"name": "another program's settings"})"},
      {"newer", R"({"format": "quindaro records", "version": 9, "lifetime": "elsewhere"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    fs::remove_all(folder);
    said.clear();
    const fs::path path = fs::path(folder) / "records.json";
    write(path, c.text);
    RecordsFile file(folder, collect());
    EXPECT_EQ(file.load(), records::Document{});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("records.json"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find(std::string(" is ") + c.word + " ("), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("fresh records"), std::string::npos) << said[0];
    EXPECT_EQ(said[0].find('\n'), std::string::npos);

    std::vector<fs::path> names = entries();
    ASSERT_EQ(names.size(), 2u);  // the file set aside, and the lock
    const std::string aside = names[0].string();
    EXPECT_EQ(aside.rfind(std::string("records.json.") + c.word + "-", 0), 0u) << aside;
    EXPECT_EQ(contents(fs::path(folder) / aside), c.text);
    EXPECT_NE(said[0].find(aside), std::string::npos);

    ASSERT_TRUE(file.save(played(3, 1), entry("0000000000000001", 3, 1)));
    EXPECT_EQ(RecordsFile(folder, collect()).load().lifetime.games, 3u);
    EXPECT_EQ(contents(fs::path(folder) / aside), c.text);
    EXPECT_EQ(said.size(), 1u);
  }
}

// Where the folder cannot be made or written, play goes on: one line says so, however many
// writes follow, and nothing is lost for trying.
TEST_F(RecordsFolder, AFolderThatCannotBeWrittenIsSaidOnce) {
  write(root / "a-file", "not a folder");
  RecordsFile file((root / "a-file" / "quindaro").string(), collect());
  EXPECT_EQ(file.load(), records::Document{});
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(file.save(played(static_cast<std::uint64_t>(i), 1), std::nullopt));
  }
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("cannot keep the records in"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("a-file"), std::string::npos) << said[0];
}

// The writer's thread: what is posted is written, a request not yet begun gives way to the
// next, and flush waits for all of them.
TEST_F(RecordsFolder, TheWriterWritesTheLatestOfWhatWasPosted) {
  RecordsFile file(folder, collect());
  {
    RecordsWriter writer(file);
    for (std::uint64_t g = 1; g <= 50; ++g) {
      writer.post(played(g, static_cast<std::int64_t>(g)), entry("00000000000000cc", g, 1));
    }
    writer.flush();
    EXPECT_GE(writer.writes(), 1u);
    EXPECT_LE(writer.writes(), 50u);
    ASSERT_TRUE(writer.merged());
    EXPECT_EQ(writer.merged()->lifetime.games, 50u);
    EXPECT_EQ(writer.merged()->contribution.games, 50u);
    writer.post(played(60, 60), entry("00000000000000cc", 60, 2));
  }  // the last request is written before the writer ends
  const records::Document d = RecordsFile(folder, collect()).load();
  EXPECT_EQ(d.lifetime.games, 60u);
  EXPECT_EQ(d.sessions.at(0).games, 60u);
}

TEST(RecordsFolderName, FollowsTheXdgDataHome) {
  const char* data = std::getenv("XDG_DATA_HOME");
  const std::string saved = data != nullptr ? data : "";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  ::setenv("HOME", "/home/player", 1);
  ::setenv("XDG_DATA_HOME", "/data/here", 1);
  EXPECT_EQ(recordsFolder(), "/data/here/quindaro");
  for (const char* ignored : {"", "relative/path"}) {
    ::setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(recordsFolder(), "/home/player/.local/share/quindaro") << ignored;
  }
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(recordsFolder(), "/home/player/.local/share/quindaro");
  ::setenv("HOME", savedHome.c_str(), 1);
  if (data != nullptr) ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace quindaro::store
