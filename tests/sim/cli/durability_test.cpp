// An output file is synced to disk before it is renamed into place, so that after a power cut
// the name holds either the old file or the whole new one. Only the system calls show that:
// the program runs under strace, which records them in order.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

TEST(SimDurability, AnOutputIsSyncedBeforeItIsRenamedIntoPlace) {
  std::string pattern = (fs::path(::testing::TempDir()) / "quindaro-sync-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string log = (dir / "calls").string(), out = (dir / "run.json").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execlp("strace", "strace", "-f", "-qq", "-e",
             "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", log.c_str(),
             QUINDARO_SIM_PROGRAM, "--games", "10", "--sessions", "1", "--quiet", "--json",
             out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "strace is missing (bash scripts/setup.sh --test) or the run failed: " << status;

  // The calls in order; the rename that puts run.json in place must follow a sync.
  std::ifstream in(log);
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  std::size_t rename = calls.size();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].find("rename") != std::string::npos &&
        calls[i].find("run.json\")") != std::string::npos) {
      rename = i;
    }
  }
  ASSERT_LT(rename, calls.size()) << "run.json was not renamed into place";
  bool synced = false;
  for (std::size_t i = 0; i < rename; ++i) {
    synced |= calls[i].find("fsync(") != std::string::npos ||
              calls[i].find("fdatasync(") != std::string::npos;
  }
  EXPECT_TRUE(synced) << "no sync before the rename";
  EXPECT_TRUE(fs::exists(out));
  fs::remove_all(dir);
}

}  // namespace
