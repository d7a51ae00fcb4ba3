// The records file under faults: a writer killed at any moment leaves the old file or the new
// one, never a torn one, and writers at once lose none of each other's games.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "scratch_folder.h"
#include "store/records_file.h"

namespace quindaro::store {
namespace {

namespace fs = std::filesystem;

// What a window would save after `games` games: its lifetime part and its session, whose
// record of draws grows and shrinks so that the files written differ in size.
void saveGames(RecordsFile& file, const char* id, std::uint64_t games) {
  records::Lifetime l;
  l.sessions = 1;
  l.games = games;
  l.longestDrought = games;
  records::SessionEntry e;
  e.id = id;
  e.draws = std::string(games % 2 == 0 ? 60'000 : 2'000, 'b');
  e.games = games;
  e.updated = static_cast<std::int64_t>(games);
  file.save(l, e);
}

// Plays `writer` in a child process; the child never returns.
template <typename Writer>
pid_t child(Writer writer) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    writer();
    ::_exit(0);
  }
  return pid;
}

class RecordsUnderFaults : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    folder = root;
  }

  static Say quiet() {
    return [](const std::string&) {};
  }
  records::Document read() const {
    const records::Reading r = records::readDocument(contents(folder / "records.json"));
    EXPECT_EQ(r.fault, records::Fault::None) << r.reason;
    return r.document.value_or(records::Document{});
  }

  fs::path folder;
};

// A hundred writers killed at random moments, each going on from what the last one left:
// every time the file is whole, and holds at least every game written before.
TEST_F(RecordsUnderFaults, AWriterKilledAnywhereLeavesTheOldFileOrTheNew) {
  {
    RecordsFile file(folder.string(), quiet());
    saveGames(file, "00000000000000a1", 1);
  }
  std::mt19937 random(28);
  std::uniform_int_distribution<int> delay(0, 15'000);  // microseconds
  std::uint64_t games = read().lifetime.games;
  for (int round = 0; round < 100; ++round) {
    // The writer says when its first write is done, so that however slow the disk, every
    // round kills it somewhere among the writes after that one, not before it wrote at all.
    int wrote[2];
    ASSERT_EQ(::pipe(wrote), 0);
    const pid_t pid = child([&] {
      ::close(wrote[0]);
      RecordsFile file(folder.string(), quiet());
      for (std::uint64_t g = 1;; ++g) {
        saveGames(file, "00000000000000a1", g);
        if (g == 1 && (::write(wrote[1], "w", 1) != 1 || ::close(wrote[1]) != 0)) ::_exit(1);
      }
    });
    ASSERT_GT(pid, 0);
    ::close(wrote[1]);
    char byte = 0;
    ASSERT_EQ(::read(wrote[0], &byte, 1), 1) << "round " << round;
    ::close(wrote[0]);
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
    const records::Document d = read();
    ASSERT_FALSE(HasFailure()) << "round " << round;
    ASSERT_GE(d.lifetime.games, games) << "round " << round;
    games = d.lifetime.games;
    ASSERT_EQ(d.sessions.size(), 1u);
    EXPECT_EQ(d.sessions[0].draws.size(), d.sessions[0].games % 2 == 0 ? 60'000u : 2'000u);
  }
  EXPECT_GT(games, 100u) << "the writers were killed before they wrote";

  // What killed writers left half made is cleared by the next writer, under the lock.
  RecordsFile file(folder.string(), quiet());
  saveGames(file, "00000000000000a2", 1);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"records.json", "records.lock"}));
}

// Two windows writing as fast as they can at once: the file is whole, and holds every game
// of both and both sessions.
TEST_F(RecordsUnderFaults, TwoWritersAtOnceLoseNothing) {
  constexpr std::uint64_t kSaves = 100;
  const char* ids[] = {"00000000000000b1", "00000000000000b2"};
  std::vector<pid_t> pids;
  for (const char* id : ids) {
    pids.push_back(child([&] {
      RecordsFile file(folder.string(), quiet());
      for (std::uint64_t g = 1; g <= kSaves; ++g) saveGames(file, id, g);
    }));
  }
  for (const pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const records::Document d = read();
  EXPECT_EQ(d.lifetime.sessions, 2u);
  EXPECT_EQ(d.lifetime.games, 2 * kSaves);
  ASSERT_EQ(d.sessions.size(), 2u);
  for (const records::SessionEntry& s : d.sessions) EXPECT_EQ(s.games, kSaves) << s.id;
}

}  // namespace
}  // namespace quindaro::store
