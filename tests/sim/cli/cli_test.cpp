// The quindaro-sim program as a user runs it: its command line, its outputs, its manners.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QSvgRenderer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/engine/atomic_file.h"
#include "sim/engine/results_json.h"

namespace quindaro::sim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the quindaro-sim program as a child process and judges it by its exit status, the bytes on
// its two output streams and the files it leaves. The fixture gives each test a temporary
// directory in which the child also runs, so a relative name in the arguments and path() in the
// test mean the same file. Plain cases go through run(), which starts the child, waits with a
// limit and reads back what it wrote. Tests that need a signal, a pipe or a terminal call start()
// and collect the child themselves.
struct Outcome {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string out, err;
};

// A fresh directory per test, removed with everything in it.
class SimProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the real name over the six X's in place, so it needs a writable string, and
    // the pattern holds the directory's name only after the call.
    std::string pattern = (fs::path(::testing::TempDir()) / "quindaro-sim-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Starts the program in the test's directory with its output and errors going to the
  // given descriptors.
  pid_t start(const std::vector<std::string>& args, int outFd, int errFd) const {
    // execv takes writable pointers ended by a null. The vector holds only the pointers, so the
    // program name and the copied arguments must outlive the fork. All of it is built before the
    // fork, which leaves the child only system calls to make.
    std::vector<char*> argv;
    std::string program = QUINDARO_SIM_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(outFd, STDOUT_FILENO);
      ::dup2(errFd, STDERR_FILENO);
      // The directory is changed before the exec, so a relative program path would be looked up in
      // the test's directory. Status 127 marks a child that never became the program, and _exit
      // leaves without running the exit handlers and buffered output copied from the test.
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Waits until the program catches SIGINT, so that an interrupt reaches its handler rather
  // than ending it before it has begun.
  static void waitForInterruptHandler(pid_t pid) {
    // A minute is the limit for a slow start; the loop normally ends as soon as the handler is
    // seen.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      std::string line;
      while (std::getline(status, line)) {
        // The SigCgt line is a hexadecimal mask in which signal n has bit n - 1. SIGINT is 2, so
        // its bit is 1 and the mask tested is 2. The seven characters skipped are the label, and
        // stoull skips the blank after it.
        if (line.rfind("SigCgt:", 0) == 0 &&
            (std::stoull(line.substr(7), nullptr, 16) & (1u << (SIGINT - 1)))) {
          return;
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    // This failure does not end the test: the caller goes on to send its signal and collect the
    // child, so no process is left running.
    ADD_FAILURE() << "the program never caught SIGINT";
  }

  // Waits without a limit. A death by signal is folded into the exit status as shells do it, so
  // 130 means either an exit with 130 or a death by SIGINT (2). A test that must tell the two
  // apart has to look at the raw status.
  static int wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Waits at most `most` (a refusal that should come before a long run), then kills it.
  static int waitAtMost(pid_t pid, std::chrono::seconds most) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 10 ms
    // and ends once the child has been collected.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "still running after " << most.count() << " s";
        // No exit status is negative, so -1 cannot be taken for an answer of the program.
        return -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The streams are caught in files rather than pipes, so a long output cannot block the child
  // while the test only waits. A test that expects an early refusal passes a shorter limit than
  // the hour given here.
  Outcome run(const std::vector<std::string>& args,
              std::chrono::seconds most = std::chrono::hours(1)) const {
    const std::string out = path(".stdout"), err = path(".stderr");
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t pid = start(args, outFd, errFd);
    ::close(outFd);
    ::close(errFd);
    // Braced initializers are evaluated from left to right, so the child has ended before either
    // file is read. With the order of the members changed, the streams could be read too early.
    Outcome o{waitAtMost(pid, most), readFile(out), readFile(err)};
    // The captures lie in the test's directory and must go before files() is called, which lists
    // dot files too.
    fs::remove(out);
    fs::remove(err);
    return o;
  }

  // The names in the test's directory.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorted names can be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Six sessions split evenly into three shards of two or two shards of three, and later tests count
// on both splits and on seed 42.
const std::vector<std::string> kSmallRun{"--games", "1500", "--sessions", "6", "--seed", "42"};

// The first list is taken by value, so the shared argument lists stay as they are. The right side
// has to be spelled out as a vector, because a bare braced list cannot be an operand.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The table also holds cases with status 1: their arguments are well formed, but a file they name
// cannot be written or read.
TEST_F(SimProgram, RefusesBadUsageWithOneLineAndStatus2) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string error;  // the start of the one line on standard error
  };
  // The limits are tried from just outside: 1000000000001 games are refused on their own, while
  // 1000000000000 are refused only for the product with 1000 sessions. 18446744073709551616 is 2
  // to the 64th, one more than an unsigned 64-bit number holds.
  const std::vector<Case> cases{
      {{"--games", "0"}, 2, "quindaro-sim: --games: 0 is out of range"},
      {{"--games", "-3"}, 2, "quindaro-sim: --games: \"-3\" is not a whole number"},
      {{"--games", "ten"}, 2, "quindaro-sim: --games: \"ten\" is not a whole number"},
      {{"--games", "1e3"}, 2, "quindaro-sim: --games: \"1e3\" is not a whole number"},
      {{"--games", "0x10"}, 2, "quindaro-sim: --games: \"0x10\" is not a whole number"},
      {{"--games", "1000000000001"}, 2, "quindaro-sim: --games: 1000000000001 is out of range"},
      {{"--sessions", "0"}, 2, "quindaro-sim: --sessions: 0 is out of range"},
      {{"--sessions", "18446744073709551616"},
       2,
       "quindaro-sim: --sessions: \"18446744073709551616\""},
      {{"--games", "1000000000000", "--sessions", "1000"},
       2,
       "quindaro-sim: --games x --sessions: more than"},
      {{"--seed", "-1"}, 2, "quindaro-sim: --seed: \"-1\" is not a whole number"},
      {{"--jobs", "0"}, 2, "quindaro-sim: --jobs: 0 is out of range"},
      {{"--jobs", "4096"}, 2, "quindaro-sim: --jobs: 4096 is out of range"},
      {{"--shard", "0/3"}, 2, "quindaro-sim: --shard: \"0/3\" is not K/N"},
      {{"--shard", "4/3"}, 2, "quindaro-sim: --shard: \"4/3\" is not K/N"},
      {{"--shard", "2"}, 2, "quindaro-sim: --shard: \"2\" is not K/N"},
      {{"--shard", "1/0"}, 2, "quindaro-sim: --shard: \"1/0\" is not K/N"},
      {{"--shard", "one/two"}, 2, "quindaro-sim: --shard: \"one/two\" is not K/N"},
      {{"--frobnicate"}, 2, "quindaro-sim: The following argument was not expected: --frobnicate"},
      {{"--games"}, 2, "quindaro-sim: --games"},
      {{"--plot", "slump.gif"}, 2, "quindaro-sim: --plot: slump.gif must end in .png or .svg"},
      {{"--json", ""}, 2, "quindaro-sim: --json: the value is empty"},
      {{"--plot", ""}, 2, "quindaro-sim: --plot: the value is empty"},
      {{"--shard", ""}, 2, "quindaro-sim: --shard: the value is empty"},
      {{"merge", ""}, 2, "quindaro-sim: merge: a file name is empty"},
      {{"merge", "a.json", "--json", ""}, 2, "quindaro-sim: --json: the value is empty"},
      {{"merge"}, 2, "quindaro-sim: "},
      {{"--games", "5", "merge", "a.json"}, 2, "quindaro-sim: merge takes no --games"},
      {{"--every-tick", "merge", "a.json"}, 2, "quindaro-sim: merge takes no --every-tick"},
      {{"--json", "missing/out.json"}, 1, "quindaro-sim: cannot write missing/out.json: No such"},
      {{"--json", "."}, 1, "quindaro-sim: cannot write .: Is a directory"},
      {{"merge", "absent.json"}, 1, "quindaro-sim: cannot read absent.json: No such file"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(c.args);
    std::string args;
    for (const std::string& a : c.args) args += " " + a;
    EXPECT_EQ(o.status, c.status) << args;
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the expected text.
    EXPECT_EQ(o.err.rfind(c.error, 0), 0u) << args << ": " << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << args << ": " << o.err;
    EXPECT_EQ(o.out, "") << args;
  }
  // Checked once for all cases: none of them may have left an output or a temporary file behind.
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(SimProgram, AnswersHelpAndVersion) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Only the option names are looked for, so the wording of the help can change without touching
  // this test.
  for (const char* option : {"--games", "--sessions", "--seed", "--jobs", "--json", "--plot",
                             "--shard", "--quiet", "--every-tick", "merge"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  const Outcome version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("quindaro-sim ") + QUINDARO_VERSION + "\n");
}

TEST_F(SimProgram, TheReportIsTheSameOnOneThreadAndOnEight) {
  const Outcome one =
      run(kSmallRun + std::vector<std::string>{"--jobs", "1", "--json", "one.json"});
  const Outcome eight =
      run(kSmallRun + std::vector<std::string>{"--jobs", "8", "--json", "eight.json"});
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(eight.status, 0) << eight.err;
  // The reports are compared whole, so neither the number of threads nor the name of the JSON file
  // may appear in them.
  EXPECT_EQ(one.out, eight.out);
  EXPECT_EQ(readFile(path("one.json")), readFile(path("eight.json")));
  EXPECT_EQ(one.err, "") << "no progress line when standard error is not a terminal";
  EXPECT_NE(one.out.find("QUINDARO simulation: 6 sessions of 1,500 games, seed 42"),
            std::string::npos);
}

// The display-only timers are computed when observed unless --every-tick asks for each tick to
// be played: the text report and the JSON must be the same bytes either way, whatever the
// seed and the shape of the run.
TEST_F(SimProgram, EveryTickGivesTheBytesOfTheDefaultPath) {
  // Each row keeps the same order of options, because the failure messages below take the games
  // from index 1 and the seed from index 5.
  const std::vector<std::vector<std::string>> runs{
      {"--games", "3000", "--sessions", "8", "--seed", "1"},
      {"--games", "700", "--sessions", "30", "--seed", "7"},
      {"--games", "20000", "--sessions", "2", "--seed", "20261222"},
  };
  for (const auto& shape : runs) {
    const Outcome skipping = run(shape + std::vector<std::string>{"--json", "default.json"});
    const Outcome every =
        run(shape + std::vector<std::string>{"--every-tick", "--json", "every.json"});
    ASSERT_EQ(skipping.status, 0) << skipping.err;
    ASSERT_EQ(every.status, 0) << every.err;
    EXPECT_EQ(skipping.out, every.out) << shape[1] << " games, seed " << shape[5];
    EXPECT_EQ(readFile(path("default.json")), readFile(path("every.json")))
        << shape[1] << " games, seed " << shape[5];
  }
}

TEST_F(SimProgram, ThreeShardsMergeIntoTheBytesOfOneRun) {
  ASSERT_EQ(run(kSmallRun + std::vector<std::string>{"--json", "whole.json"}).status, 0);
  std::vector<std::string> merge{"merge"};
  // The shards are made and later named to merge in the order 3, 1, 2, so the result must not
  // depend on the order of the files. Each holds 2 of the 6 sessions.
  for (const char* k : {"3", "1", "2"}) {
    const std::string file = std::string("part") + k + ".json";
    const Outcome o =
        run(kSmallRun + std::vector<std::string>{"--shard", std::string(k) + "/3", "--json", file});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("These counts cover 2 of the sessions"), std::string::npos) << o.out;
    merge.push_back(file);
  }
  // Without --json a shard prints its JSON on standard output in place of the text report.
  const Outcome toStdout = run(kSmallRun + std::vector<std::string>{"--shard", "1/3"});
  EXPECT_EQ(toStdout.out, readFile(path("part1.json"))) << "a shard's JSON, without --json";
  // The reference report is made by merging the one whole file, so both texts compared come from
  // the merge command.
  const Outcome whole = run({"merge", "whole.json"});
  const Outcome merged = run(merge + std::vector<std::string>{"--json", "merged.json"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, whole.out);
  EXPECT_EQ(readFile(path("merged.json")), readFile(path("whole.json")));
}

TEST_F(SimProgram, MergeRefusesFilesThatAreNotDisjointPartsOfOneRun) {
  // ASSERT_EQ returns only from this lambda: a failed setup is reported, but the test goes on.
  const auto shard = [&](const std::string& k, const std::string& seed, const std::string& file) {
    ASSERT_EQ(
        run({"--games", "200", "--sessions", "4", "--seed", seed, "--shard", k, "--json", file})
            .status,
        0);
  };
  // The first two files are the halves of one run. The third covers the same half as b.json, so
  // beside a.json only its seed is wrong.
  shard("1/2", "1", "a.json");
  shard("2/2", "1", "b.json");
  shard("2/2", "2", "other-seed.json");
  // Each temporary stream is closed at the end of its statement, so the text is on disk before the
  // program reads it.
  std::ofstream(path("not-json.json")) << "{\"format\": ";
  std::ofstream(path("foreign.json")) << "{\"format\": \"something else\"}";
  struct Case {
    std::vector<std::string> files;
    int status;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"a.json", "a.json"}, 1, "quindaro-sim: a.json: the files overlap: both cover session 0"},
      {{"a.json", "other-seed.json"},
       1,
       "quindaro-sim: other-seed.json: not a part of the same run: seed 2, not 1"},
      {{"a.json", "not-json.json"}, 1, "quindaro-sim: not-json.json: not a JSON document"},
      {{"a.json", "foreign.json"},
       1,
       "quindaro-sim: foreign.json: the document: is not a quindaro-sim results file"},
      {{"a.json", "."}, 1, "quindaro-sim: cannot read .: Is a directory"},
  };
  for (const Case& c : cases) {
    const Outcome o = run(std::vector<std::string>{"merge"} + c.files);
    EXPECT_EQ(o.status, c.status) << c.error;
    EXPECT_EQ(o.err.rfind(c.error, 0), 0u) << o.err;
  }
  // The two true halves merge, in reverse order too, so the refusals above come from the files put
  // beside a.json.
  EXPECT_EQ(run({"merge", "b.json", "a.json"}).status, 0);
}

// Interrupted in the middle of a long run, by Ctrl-C or by SIGTERM as a batch scheduler sends
// at a time limit: it stops, reports what it finished as partial, and leaves its files whole,
// with no temporary beside them.
TEST_F(SimProgram, AnInterruptGivesAPartialReportAndStatus130) {
  for (const int signal : {SIGINT, SIGTERM}) {
    const std::string out = path(".stdout"), err = path(".stderr");
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A billion games per session is meant to outlast the wait below by far; the report's 0 of 3
    // depends on no session ending before the signal.
    const pid_t pid = start({"--games", "1000000000", "--sessions", "3", "--jobs", "3", "--json",
                             "run.json", "--plot", "run.svg"},
                            outFd, errFd);
    ::close(outFd);
    ::close(errFd);
    waitForInterruptHandler(pid);
    // The handler may be in place before the first game is played, so the run gets half a second
    // to be under way.
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(::kill(pid, signal), 0);
    // 130 for SIGINT and 143 for SIGTERM. wait() gives the same number for a child killed
    // outright, so it is the report and the files below that show an orderly stop.
    EXPECT_EQ(wait(pid), 128 + signal) << readFile(err);
    const std::string report = readFile(out);
    EXPECT_NE(report.find("PARTIAL: interrupted. 0 of 3 sessions were played to their end"),
              std::string::npos)
        << "signal " << signal << ": " << report;
    fs::remove(out);
    fs::remove(err);
    // The exact list is compared, so a leftover temporary file would fail the test.
    EXPECT_EQ(files(), (std::vector<std::string>{"run.json", "run.svg"})) << signal;
    const Results r = parseResultsDocument(readFile(path("run.json")));
    EXPECT_TRUE(r.coverage.partial());
    EXPECT_TRUE(r.coverage.complete.empty());
    EXPECT_LE(r.coverage.cut.size(), 3u);
    fs::remove(path("run.json"));
    fs::remove(path("run.svg"));
  }
}

TEST_F(SimProgram, ShowsProgressOnlyOnATerminal) {
  // The child gets the slave end as its standard error and so sees a terminal there, while the
  // test reads the same bytes from the master end. Standard output stays a plain file.
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int outFd = ::open(path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Runs the program until a progress line shows or the time is up, interrupts it, and returns
  // everything it wrote to the terminal. Reads do not block, so the deadline is still checked when
  // nothing is printed.
  const auto watch = [&](const std::vector<std::string>& extra, std::chrono::seconds wait) {
    const pid_t pid = start(
        std::vector<std::string>{"--games", "1000000000", "--sessions", "1", "--jobs", "1"} + extra,
        outFd, slave);
    waitForInterruptHandler(pid);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline &&
           seen.find("games/s") == std::string::npos) {
      char buffer[256];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(20ms);
    }
    ::kill(pid, SIGINT);
    // The parameter named wait hides the fixture's function, hence the qualified name.
    EXPECT_EQ(SimProgram::wait(pid), 130);
    char buffer[256];
    // Takes what was written up to the exit, including the clearing of the line. Anything left
    // here would be read by the next call and spoil the check that --quiet prints nothing. The
    // read fails at once when the terminal is empty, which ends the loop.
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) {
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
  };
  const std::string shown = watch({}, 60s);
  EXPECT_NE(shown.find("games/s"), std::string::npos) << "a progress line within a minute";
  EXPECT_NE(shown.find("quindaro-sim: "), std::string::npos) << shown;
  EXPECT_EQ(shown.back(), '\r') << "the line is cleared at the end";
  // With --quiet the search never succeeds, so the full three seconds pass before the interrupt.
  EXPECT_EQ(watch({"--quiet"}, 3s), "");
  ::close(outFd);
  ::close(slave);
  ::close(master);
}

TEST_F(SimProgram, DrawsTheSlumpGraphAsPngAndSvg) {
  const Outcome o = run(kSmallRun + std::vector<std::string>{"--plot", "slump.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const QImage png(QString::fromStdString(path("slump.png")));
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), QSize(2400, 1400));

  // The ending of the name chooses the format; the file must then load as SVG.
  ASSERT_EQ(run(kSmallRun + std::vector<std::string>{"--plot", "slump.svg"}).status, 0);
  QSvgRenderer svg(QString::fromStdString(path("slump.svg")));
  EXPECT_TRUE(svg.isValid());
  EXPECT_EQ(files(), (std::vector<std::string>{"slump.png", "slump.svg"}));
}

// A run long enough that a refusal can only have come before it.
const std::vector<std::string> kLongRun{"--games", "1000000000", "--sessions", "1", "--jobs", "1"};

// Only a regular file or a new name is replaced; anything else is refused before the run, and
// is still what it was afterwards. A link to a file is written through and stays a link.
TEST_F(SimProgram, OutputsReplaceOnlyFilesAndAreTriedBeforeTheRun) {
  // Opening a FIFO for writing normally blocks until a reader comes, so a program that simply
  // opened it would hang until the limit in run() ended it.
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", path("to-null.json"));
  std::ofstream(path("read-only.json")) << "kept";
  // Mode bits do not stop the superuser, so this case needs an ordinary user.
  fs::permissions(path("read-only.json"), fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    std::string target;
    std::string error;
  };
  const std::vector<Case> cases{
      {"/dev/null", "cannot write /dev/null: not a regular file"},
      {"fifo", "cannot write fifo: not a regular file"},
      {"to-null.json", "cannot write to-null.json: not a regular file"},
      {"read-only.json", "cannot write read-only.json: Permission denied"},
      {"/proc/x.json", "cannot write /proc/x.json: "},
      {"/dev/fd/9", "cannot write /dev/fd/9: "},
  };
  for (const Case& c : cases) {
    // The run itself would take far longer than a refusal, so the limit of 60 s tells a check made
    // before the games from one made after them.
    const Outcome o = run(kLongRun + std::vector<std::string>{"--json", c.target}, 60s);
    EXPECT_EQ(o.status, 1) << c.target << ": " << o.err;
    EXPECT_EQ(o.err.rfind("quindaro-sim: " + c.error, 0), 0u) << o.err;
  }
  const Outcome plot = run(kLongRun + std::vector<std::string>{"--plot", "/proc/x.svg"}, 60s);
  EXPECT_EQ(plot.status, 1) << plot.err;
  EXPECT_EQ(plot.err.rfind("quindaro-sim: cannot write /proc/x.svg: ", 0), 0u) << plot.err;
  // Writing a temporary and renaming it over the target would have turned these into regular
  // files, so their kinds are checked as well as the messages.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_TRUE(fs::is_fifo(path("fifo")));
  EXPECT_TRUE(fs::is_symlink(path("to-null.json")));
  EXPECT_EQ(readFile(path("read-only.json")), "kept");

  std::ofstream(path("real.json")) << "old";
  // The link's target is relative and is resolved from the link's own directory.
  fs::create_symlink("real.json", path("link.json"));
  const Outcome o = run(kSmallRun + std::vector<std::string>{"--json", "link.json"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(path("link.json")));
  // Seed 42 in real.json in place of the old text shows that the new results went through the
  // link.
  EXPECT_EQ(parseResultsDocument(readFile(path("real.json"))).run.seed, 42u);
  EXPECT_EQ(files(), (std::vector<std::string>{"fifo", "link.json", "read-only.json", "real.json",
                                               "to-null.json"}));
}

// The files come first and standard output last, so a reader that has gone costs nothing but
// the report it did not want; any other failure to write standard output is a failure.
TEST_F(SimProgram, AClosedStandardOutputCostsNoFile) {
  // The read end is closed before the child starts, so its first write to standard output raises
  // SIGPIPE.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);
  // Both children share this descriptor and its offset. The first must write nothing, so the
  // second one's message is the whole file.
  const int errFd = ::open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = start(
      kSmallRun + std::vector<std::string>{"--json", "t.json", "--plot", "t.svg"}, pipe[1], errFd);
  ::close(pipe[1]);
  EXPECT_EQ(wait(pid), 128 + SIGPIPE);
  EXPECT_EQ(readFile(path(".stderr")), "");
  // The JSON holds all six sessions although the report had no reader.
  EXPECT_EQ(parseResultsDocument(readFile(path("t.json"))).tally.sessions, 6u);
  EXPECT_TRUE(QSvgRenderer(QString::fromStdString(path("t.svg"))).isValid());

  // Each write to /dev/full fails with ENOSPC, which raises no signal, so here the program has to
  // notice the error itself.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const pid_t again = start(kSmallRun, full, errFd);
  ::close(full);
  ::close(errFd);
  EXPECT_EQ(wait(again), 1);
  EXPECT_EQ(readFile(path(".stderr")),
            "quindaro-sim: cannot write standard output: No space left on device\n");
  fs::remove(path(".stderr"));
}

// A merged set that lacks a shard, or holds one cut short, is not a success: status 3, the
// report's first line says so, and the JSON lists the sessions missing.
TEST_F(SimProgram, AnIncompleteSetIsNotASuccess) {
  // Shards 1/3 and 3/3 hold sessions 0-1 and 4-5, which leaves out 2 and 3.
  for (const char* k : {"1", "3"}) {
    ASSERT_EQ(run(kSmallRun + std::vector<std::string>{"--shard", std::string(k) + "/3", "--json",
                                                       std::string("part") + k + ".json"})
                  .status,
              0);
  }
  const Outcome o = run({"merge", "part1.json", "part3.json", "--json", "set.json"});
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')),
            "INCOMPLETE: 2 of 6 sessions are missing or were cut short (2-3, numbered from 0); "
            "these are not the counts of the whole run.");
  const auto set = nlohmann::json::parse(readFile(path("set.json")));
  // A range is stored as its first and last session, both included: [2, 3] is two sessions.
  EXPECT_EQ(set["coverage"]["missing"], nlohmann::json::parse("[[2, 3]]"));
  // Half of 2000 sessions leaves 1000 missing, the smallest number that shows a thousands
  // separator.
  ASSERT_EQ(
      run({"--games", "1", "--sessions", "2000", "--shard", "1/2", "--json", "half.json"}).status,
      0);
  EXPECT_EQ(run({"merge", "half.json"})
                .out.rfind("INCOMPLETE: 1,000 of 2,000 sessions are missing or were cut short", 0),
            0u)
      << "the counts grouped by thousands";

  // SIGHUP stops a run as SIGTERM does; its shard, merged, is an incomplete set too.
  const int outFd = ::open(path(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = start(kLongRun + std::vector<std::string>{"--json", "cut.json"}, outFd, outFd);
  ::close(outFd);
  waitForInterruptHandler(pid);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  // SIGHUP is 1, so the status is 129.
  EXPECT_EQ(wait(pid), 128 + SIGHUP);
  fs::remove(path(".stdout"));
  const Outcome cut = run({"merge", "cut.json"});
  EXPECT_EQ(cut.status, 3) << cut.err;
  EXPECT_EQ(cut.out.rfind("INCOMPLETE: 1 of 1 sessions are missing or were cut short (0,", 0), 0u)
      << cut.out;
}

// Every refusal while reading names the file and what is wrong, on one line, and every
// file problem has the one status for files.
TEST_F(SimProgram, ReadingFailuresNameTheFile) {
  // No --seed is given, and the replacement below counts on the file saying seed 1. If the text
  // were not found, replace would throw and the test would fail.
  ASSERT_EQ(run({"--games", "200", "--sessions", "2", "--shard", "1/2", "--json", "a.json"}).status,
            0);
  const std::string a = readFile(path("a.json"));
  std::string text = a;
  // 1e400 is beyond the largest double, about 1.8e308, yet it is well-formed JSON, so the reader
  // has to report the overflow and not a syntax error.
  text.replace(text.find("\"seed\": 1"), 10, "\"seed\": 1e400");
  std::ofstream(path("huge-number.json")) << text;
  text = a;
  text.replace(text.find(QUINDARO_VERSION), std::string(QUINDARO_VERSION).size(), "0.9");
  std::ofstream(path("old.json")) << text;
  // The line break in the name must come out as a backslash and an n, or the message would take
  // two lines.
  std::ofstream(path("bad\nname.json")) << "{";
  // A sparse file of 2 GiB takes no room, and is refused before a byte of it is read.
  { std::ofstream(path("big.json")); }
  // 2 GiB is eight times the limit of 256 MiB. The wide type keeps the shift from overflowing a
  // 32-bit int.
  fs::resize_file(path("big.json"), std::uintmax_t{2} << 30);
  struct Case {
    std::string file;
    std::string error;
  };
  // /dev/zero reports no useful size and never ends, so it can be refused only by counting while
  // reading; big.json shows its size beforehand.
  const std::vector<Case> cases{
      {"huge-number.json",
       "huge-number.json: not a results document (number overflow parsing \"1e400\")"},
      {"old.json", "old.json: version: is \"0.9\", and this program is"},
      {"bad\nname.json", "bad\\nname.json: not a JSON document"},
      {"/dev/zero", "cannot read /dev/zero: larger than 256 MiB"},
      {"big.json", "cannot read big.json: larger than 256 MiB"},
  };
  for (const Case& c : cases) {
    // The sound file comes first, so the message has to name the second one.
    const Outcome o = run({"merge", "a.json", c.file}, 120s);
    EXPECT_EQ(o.status, 1) << c.file;
    EXPECT_EQ(o.err.rfind("quindaro-sim: " + c.error, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
}

// Ctrl-C while a merge writes its outputs is noted, not obeyed at once: every output is
// written whole, and then the merge exits with 130. The report is held up on a full pipe,
// so that the interrupt comes while the merge is writing.
TEST_F(SimProgram, AMergeInterruptedWhileWritingFinishesItsOutputs) {
  for (const char* k : {"1", "2"}) {
    ASSERT_EQ(run(kSmallRun + std::vector<std::string>{"--shard", std::string(k) + "/2", "--json",
                                                       std::string("part") + k + ".json"})
                  .status,
              0);
  }
  // The list ends with --json, so each use has only to add the name of its output.
  const std::vector<std::string> merge{"merge", "part1.json", "part2.json", "--json"};
  const Outcome whole = run(merge + std::vector<std::string>{"whole.json"});
  ASSERT_EQ(whole.status, 0) << whole.err;

  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  // The pipe is made as small as one usual page, so that the report is longer than it and the
  // merge blocks.
  ASSERT_GT(::fcntl(pipe[1], F_SETPIPE_SZ, 4096), 0);
  const int errFd = ::open(path(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = start(merge + std::vector<std::string>{"merged.json"}, pipe[1], errFd);
  ::close(pipe[1]);
  ::close(errFd);
  // The pipe full: the merge waits in the middle of its report.
  int held = 0;
  // At most 6000 waits of 10 ms, a minute in all. FIONREAD tells how many bytes are waiting
  // without taking any, so the pipe stays full.
  for (int i = 0; i < 6000 && held < 4096; ++i) {
    std::this_thread::sleep_for(10ms);
    ::ioctl(pipe[0], FIONREAD, &held);
  }
  ASSERT_GE(held, 4096) << "the report never filled the pipe";
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  std::string out;
  char buffer[4096];
  // Reading makes room and lets the merge go on. The loop ends when the last write end is closed,
  // which is why the test gave up its own copy after the start.
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The raw status is used because wait() would also give 130 for a merge killed by SIGINT, and
  // here it must have exited by itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130)
      << "status " << status << ": " << readFile(path(".stderr"));
  EXPECT_EQ(out, whole.out) << "the report is written whole";
  EXPECT_EQ(readFile(path("merged.json")), readFile(path("whole.json")));
  fs::remove(path(".stderr"));
}

}  // namespace
}  // namespace quindaro::sim
