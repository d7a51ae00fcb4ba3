// Output files are written whole or not at all, with the mode a newly created file would have:
// checked through the ways a write fails (a full disk, a crash before the rename), with the
// failure made real by a file size limit rather than by a stand-in for the writer.

#include "sim/engine/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "little_memory.h"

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

// A link is written through to the file it names, also when that file does not exist yet (a
// dangling link, or a chain of links ending in a new name); the links stay links.
TEST_F(AtomicFile, ALinkIsWrittenThroughEvenToANewName) {
  fs::create_symlink("report.json", dir_ / "dangling.json");
  fs::create_symlink(dir_ / "dangling.json", dir_ / "chain.json");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink("../new.json", dir_ / "sub" / "up.json");
  const std::vector<std::pair<std::string, std::string>> cases{
      {"dangling.json", "report.json"}, {"chain.json", "report.json"}, {"sub/up.json", "new.json"}};
  for (const auto& [link, file] : cases) {
    fs::remove(dir_ / file);
    writeFileAtomically((dir_ / link).string(), kOld);
    EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
    EXPECT_EQ(readFile((dir_ / file).string()), kOld) << link;
  }
  fs::create_symlink("loop-b.json", dir_ / "loop-a.json");
  fs::create_symlink("loop-a.json", dir_ / "loop-b.json");
  try {
    writeFileAtomically((dir_ / "loop-a.json").string(), kOld);
    ADD_FAILURE() << "a loop of links was written";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find(std::strerror(ELOOP)), std::string::npos) << e.what();
  }
}

// Reading never waits on what cannot come: a pipe that nobody writes to is refused at once,
// and a device that gives nothing (a terminal nobody types at) once its deadline passes. A
// pipe with a writer is read to its end, however slowly the writer writes.
TEST_F(AtomicFile, ReadingAPipeOrADeviceEnds) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should reading wait, a writer that comes after 30 s ends the wait and fails the test.
  const auto refusal = [](const std::string& path, const std::function<void()>& unblock) {
    auto reading = std::async(std::launch::async, [&] {
      try {
        readFile(path, 1 << 20, std::chrono::seconds(1));
      } catch (const FileError& e) {
        return std::string(e.what());
      }
      return std::string("read");
    });
    if (reading.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
      return reading.get();
    }
    unblock();
    return "still waiting after 30 s, then: " + reading.get();
  };
  const auto openWriter = [&] { ::close(::open(fifo.c_str(), O_WRONLY)); };
  EXPECT_EQ(refusal(fifo, openWriter), "cannot read " + fifo + ": nothing was written to the pipe");

  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string device = ::ptsname(terminal);
  int master = terminal;  // closed, the terminal's reader gets an error at once
  EXPECT_EQ(refusal(device, [&] { ::close(std::exchange(master, -1)); }),
            "cannot read " + device + ": nothing came from it for 1 s");
  if (master >= 0) ::close(master);

  // Opened for reading and writing, the pipe has its writer before the reader comes; a pause
  // longer than a device's deadline does not end the reading.
  const int fd = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  std::thread writer([fd] {
    EXPECT_EQ(::write(fd, "first ", 6), 6);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(::write(fd, "last", 4), 4);
    ::close(fd);
  });
  EXPECT_EQ(readFile(fifo, 1 << 20, std::chrono::seconds(1)), "first last");
  writer.join();
  EXPECT_THROW(readFile("/dev/zero", 1 << 20), FileError);
}

#ifndef __SANITIZE_ADDRESS__
// Out of memory, reading a file is refused with its name, never a bare std::bad_alloc.
TEST_F(AtomicFile, OutOfMemoryIsARefusal) {
  std::ofstream(target_) << std::string(64 << 20, 'x');
  EXPECT_TRUE(testing::withLittleMemory(16 << 20, [&] {
    try {
      readFile(target_);
    } catch (const FileError& e) {
      return std::string(e.what()) == "cannot read " + target_ + ": out of memory";
    }
    return false;
  }));
}
#endif

}  // namespace
}  // namespace quindaro::sim
