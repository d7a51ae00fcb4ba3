// Output files are written whole or not at all, with the mode a newly created file would have:
// checked through the ways a write fails (a full disk, a crash before the rename), with the
// failure made real by a file size limit rather than by a stand-in for the writer.

#include "sim/engine/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quindaro::sim {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "quindaro-atomic-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    target_ = (dir_ / "report.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> list;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      list.push_back(entry.path().filename().string());
    }
    return list;
  }

  fs::path dir_;
  std::string target_;
};

// The old content, and more than the size limit lets through.
const std::string kOld = "the file as it was\n";
const std::string kNew(256 * 1024, 'x');
constexpr rlim_t kLimit = 64 * 1024;

// Lowers the file size limit for as long as it lives. Past it, write() fails with EFBIG once
// SIGXFSZ is ignored, which is what a full disk looks like to the writer (ENOSPC).
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~SizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

TEST_F(AtomicFile, ModeFollowsTheUmask) {
  struct Case {
    mode_t umask, mode;
  };
  const std::vector<Case> cases{{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
  for (const Case& c : cases) {
    fs::remove(target_);
    const mode_t saved = ::umask(c.umask);
    writeFileAtomically(target_, kOld);
    ::umask(saved);
    struct stat info {};
    ASSERT_EQ(::stat(target_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.mode) << "umask " << std::oct << c.umask;
  }
}

TEST_F(AtomicFile, AWriteThatFailsLeavesTheOldFileAndNoTemporary) {
  writeFileAtomically(target_, kOld);
  {
    const SizeLimit limit(kLimit);
    EXPECT_THROW(writeFileAtomically(target_, kNew), FileError);
  }
  EXPECT_EQ(readFile(target_), kOld);
  EXPECT_EQ(names(), std::vector<std::string>{"report.json"}) << "the temporary is removed";
  // And a new name that fails is not created at all.
  const std::string fresh = (dir_ / "new.json").string();
  {
    const SizeLimit limit(kLimit);
    EXPECT_THROW(writeFileAtomically(fresh, kNew), FileError);
  }
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(names(), std::vector<std::string>{"report.json"});
}

// A writer killed half way through its bytes (here by SIGXFSZ's default action, at the size
// limit) has not renamed anything yet: the file keeps every byte it held.
TEST_F(AtomicFile, ACrashBeforeTheRenameLeavesTheOldFileWhole) {
  writeFileAtomically(target_, kOld);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    rlimit lower{};
    ::getrlimit(RLIMIT_FSIZE, &lower);
    lower.rlim_cur = kLimit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    try {
      writeFileAtomically(target_, kNew);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  EXPECT_EQ(readFile(target_), kOld);
  // What the crash left is a temporary beside the file, never a part of the file itself; the
  // next write replaces the file whole.
  writeFileAtomically(target_, kNew);
  EXPECT_EQ(readFile(target_), kNew);
}

}  // namespace
}  // namespace quindaro::sim
