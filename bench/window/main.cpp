// quindaro_bench_window: what the window costs while it plays, beside a bare Qt window.
//
// Plays the program's window and the bare window (bench/bare_window.h: a QLabel for the
// picture and for every label, a widget for every circle, three QPushButtons, each repainting
// its own rectangle) on the same seed's games, each in a fresh process on a desktop of its own
// (an Xvfb display, a session bus and an accessibility bus), --runs R times each in the order
// window, bare, bare, window, ... so that a change of the machine's load weighs on both. Both
// are played by the program's host on the real clock; each run clicks Start once the window
// has settled, and measures the next --seconds S of play:
// - CPU: user and system time of all the process's threads, ended ones included;
// - wake-ups: the voluntary context switches of all its threads (each is a thread going to
//   sleep, so one wake-up); the involuntary ones (preemptions) are shown beside them, and the
//   ratio of wake-ups again without those of Qt's pool threads;
// - the X server's CPU: its user and system time while the window plays; with
//   --x-instructions, the instructions it executes meanwhile instead, counted by callgrind
//   (which slows it many times over, and with it the window's round trips to it): the figure
//   that does not vary with the machine's load;
// - threads: every thread of the process seen alive during play (sampled every 50 ms).
// - repainted: the area of every region the window's bottom widget was asked to paint (the
//   canvas; the bare window's picture), in logical pixels.
// It prints each run, then each figure of the window over the bare window's, over all runs
// and over each pair of runs side by side.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "bare_window.h"
#include "bench_args.h"
#include "realtime/defaults.h"

namespace {

using namespace quindaro;

// How long a window is left after it is shown before Start is clicked: its first frame, the
// footprints measured after it and the fonts looked up are start-up, not play.
constexpr int kSettleMs = 1500;

// -- the child: one window, played ------------------------------------------------------------

struct Usage {
  double cpuSeconds = 0;
  long voluntary = 0;
  long involuntary = 0;
};

Usage usageNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(u.ru_utime) + seconds(u.ru_stime), u.ru_nvcsw, u.ru_nivcsw};
}

// Adds up the area of every region a widget is asked to paint, in logical pixels: of the
// widget at the bottom, whatever changes above it, what is repainted.
class Repaints final : public QObject {
 public:
  explicit Repaints(QWidget* widget) { widget->installEventFilter(this); }
  double pixels = 0;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
        pixels += static_cast<double>(r.width()) * r.height();
      }
    }
    return false;
  }
};

// Clicks Start once the window has settled, tells the parent, and after `seconds` of play
// writes what the process used and repainted meanwhile, and quits.
void playThenReport(QPushButton* start, Repaints& repaints, int seconds) {
  QTimer::singleShot(kSettleMs, [start, &repaints, seconds] {
    const Usage before = usageNow();
    repaints.pixels = 0;
    start->click();
    std::printf("start\n");
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, [before, &repaints] {
      const Usage after = usageNow();
      std::printf("end %.6f %ld %ld %.0f\n", after.cpuSeconds - before.cpuSeconds,
                  after.voluntary - before.voluntary, after.involuntary - before.involuntary,
                  repaints.pixels);
      std::fflush(stdout);
      // Plays on until the parent has read what it needs and closes standard input.
      auto* done = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
      QObject::connect(done, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    });
  });
}

int child(int argc, char** argv, bool bare, std::uint64_t seed, int seconds) {
  if (!bare) preloadPicture();  // as the program's main does
  QApplication app(argc, argv);
  // The pointer off the window, in the screen's far corner: the X server draws it itself, and
  // would otherwise take it off and put it back around every repaint beneath it.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QCursor::setPos(screen->geometry().bottomRight());
  }
  if (bare) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    MachineHost host(seed);
    bench::BareWindow window(host.form());
    // Where the program's window opens, so that both cover the same part of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      window.move(openingPlace(window.size(), screen->availableGeometry()));
    }
    QObject::connect(&host, &MachineHost::advanced,
                     [&] { window.mirror(host.form().takeChanges()); });
    QObject::connect(window.button(ButtonId::Start), &QPushButton::clicked, &host,
                     &MachineHost::clickStart);
    window.show();
    Repaints repaints(window.picture());
    playThenReport(window.button(ButtonId::Start), repaints, seconds);
    return QApplication::exec();
  }
  prepareApplication();
  MachineHost host(seed);
  MachineWindow window(host);
  window.show();
  Repaints repaints(window.canvas());
  playThenReport(window.button(ButtonId::Start), repaints, seconds);
  return QApplication::exec();
}

// -- the parent: desktops, runs and figures ---------------------------------------------------

// A process started here, ended by its id (and its group's, where it leads one).
struct Started {
  pid_t pid = -1;
  bool group = false;
};

void end(Started& p) {
  if (p.pid <= 0) return;
  if (p.group) {
    ::kill(-p.pid, SIGTERM);
  } else {
    ::kill(p.pid, SIGTERM);
  }
  ::waitpid(p.pid, nullptr, 0);
  p.pid = -1;
}

// How a process is started: its standard input from `in` and its standard output to `out` if
// given, the descriptor `keep` left open in it, a process group of its own if `group`, its
// standard error kept if `talks`.
struct Spawn {
  int in = -1;
  int out = -1;
  int keep = -1;
  bool group = false;
  bool talks = false;
};

Started spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
              Spawn how = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (how.group) ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(how.in >= 0 ? how.in : null, STDIN_FILENO);
    ::dup2(how.out >= 0 ? how.out : null, STDOUT_FILENO);
    if (!how.talks) ::dup2(null, STDERR_FILENO);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != how.keep) ::close(fd);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // Here as well as there, so that the group stands before either goes on.
  if (how.group && pid > 0) ::setpgid(pid, pid);
  return {pid, how.group};
}

// Reads one line from a descriptor, waiting at most `seconds`; empty on a timeout or the end.
std::string readLine(int fd, int seconds) {
  std::string line;
  const std::int64_t deadline = static_cast<std::int64_t>(time(nullptr)) + seconds;
  while (time(nullptr) <= deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c = 0;
    if (::read(fd, &c, 1) != 1) return {};
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

std::string findProgram(const char* name, std::initializer_list<const char*> dirs) {
  for (const char* dir : dirs) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// An X display, a session bus and an accessibility bus of the run's own.
class Desktop {
 public:
  ~Desktop() {
    end(atspi_);
    end(bus_);
    end(xvfb_);
    // What the buses left there: their sockets, the services' folders.
    std::error_code ignored;
    if (!runtimeDir_.empty()) std::filesystem::remove_all(runtimeDir_, ignored);
  }

  // countInstructions: the X server runs under callgrind, which counts the instructions it
  // executes (instructions() below); it then runs many times slower.
  bool start(std::vector<std::string> base, bool countInstructions) {
    countInstructions_ = countInstructions;
    char dir[] = "/tmp/quindaro-bench-window-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return false;
    runtimeDir_ = dir;
    base.push_back("XDG_RUNTIME_DIR=" + runtimeDir_);
    if (!startDisplay(base)) return false;
    env_ = base;
    env_.push_back("DISPLAY=" + display_);
    return startBuses();
  }

  pid_t xServer() const { return xvfb_.pid; }

  // Under callgrind: the X server's count of instructions set to zero, and the instructions
  // it has executed since; -1 if it could not be had.
  bool zeroInstructions() const { return control("-z"); }
  double instructions() const {
    if (!control("-d")) return -1;
    // The newest dump, whose summary line is its count of instructions.
    std::filesystem::path newest;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("xserver.", 0) != 0) continue;
      if (newest.empty() || std::filesystem::last_write_time(entry.path(), error) >=
                                std::filesystem::last_write_time(newest, error)) {
        newest = entry.path();
      }
    }
    std::ifstream dump(newest);
    for (std::string line; std::getline(dump, line);) {
      if (line.rfind("summary:", 0) == 0) return std::strtod(line.c_str() + 8, nullptr);
    }
    return -1;
  }
  const std::vector<std::string>& env() const { return env_; }

 private:
  bool control(const char* command) const {
    Started tool = spawn({findProgram("callgrind_control", {"/usr/bin", "/usr/local/bin"}), command,
                          std::to_string(xvfb_.pid)},
                         env_);
    int status = 0;
    ::waitpid(tool.pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  bool startDisplay(const std::vector<std::string>& env) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> args;
    if (countInstructions_) {
      args = {findProgram("valgrind", {"/usr/bin", "/usr/local/bin"}), "--tool=callgrind",
              "--callgrind-out-file=" + runtimeDir_ + "/xserver.%p"};
    }
    for (const std::string& a :
         {findProgram("Xvfb", {"/usr/bin", "/usr/local/bin"}), std::string("-displayfd"),
          std::to_string(fds[1]), std::string("-screen"), std::string("0"),
          std::string("1280x1024x24"), std::string("-nolisten"), std::string("tcp"),
          std::string("-noreset")}) {
      args.push_back(a);
    }
    xvfb_ = spawn(args, env, {.keep = fds[1]});
    ::close(fds[1]);
    const std::string number = readLine(fds[0], 60);
    ::close(fds[0]);
    display_ = ":" + number;
    return !number.empty();
  }

  bool startBuses() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    // Its own process group: the accessibility bus and anything the bus starts go with it.
    bus_ = spawn({findProgram("dbus-daemon", {"/usr/bin", "/bin"}), "--session", "--nofork",
                  "--nopidfile", "--print-address=" + std::to_string(fds[1])},
                 env_, {.keep = fds[1], .group = true});
    ::close(fds[1]);
    const std::string address = readLine(fds[0], 30);
    ::close(fds[0]);
    if (address.empty()) return false;
    env_.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
    atspi_ =
        spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env_, {.group = true});
    // Ready once it answers for the accessibility bus, as an application's first query does.
    const std::string send = findProgram("dbus-send", {"/usr/bin", "/bin"});
    for (int i = 0; i < 300; ++i) {
      Started probe = spawn({send, "--session", "--print-reply", "--dest=org.a11y.Bus",
                             "/org/a11y/bus", "org.a11y.Bus.GetAddress"},
                            env_);
      int status = 0;
      ::waitpid(probe.pid, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      ::usleep(100'000);
    }
    return false;
  }

  bool countInstructions_ = false;
  std::string runtimeDir_;
  std::string display_;
  std::vector<std::string> env_;
  Started xvfb_;
  Started bus_;
  Started atspi_;
};

// The CPU time of all of a process's threads now alive, to the nanosecond (the scheduler's own
// account: /proc/PID/stat counts in ticks of 10 ms, too coarse for an idle X server).
double processCpuSeconds(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = ::opendir(dir.c_str());
  if (tasks == nullptr) return 0;
  double ns = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream schedstat(dir + "/" + entry->d_name + "/schedstat");
    double onCpu = 0;
    if (schedstat >> onCpu) ns += onCpu;
  }
  ::closedir(tasks);
  return ns / 1e9;
}

// A thread of the process played, and its voluntary context switches when play started and
// when last seen.
struct Thread {
  std::string name;
  long atStart = 0;
  long last = 0;
};

long voluntarySwitches(const std::string& taskDir) {
  std::ifstream status(taskDir + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      return std::strtol(line.c_str() + std::strlen("voluntary_ctxt_switches:"), nullptr, 10);
    }
  }
  return 0;
}

// Every thread of a process now alive, with its switches so far; at the start of play, these
// are where its count of wake-ups starts.
void noteThreads(pid_t pid, std::map<long, Thread>& seen, bool start) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* tasks = ::opendir(dir.c_str());
  if (tasks == nullptr) return;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    const long tid = std::strtol(entry->d_name, nullptr, 10);
    const std::string task = dir + "/" + entry->d_name;
    auto [it, added] = seen.try_emplace(tid);
    if (added) {
      std::ifstream comm(task + "/comm");
      std::getline(comm, it->second.name);
      // The main thread goes by the file's name, here the link it was started through.
      if (tid == pid) it->second.name = "main";
    }
    it->second.last = voluntarySwitches(task);
    if (start) it->second.atStart = it->second.last;
  }
  ::closedir(tasks);
}

struct Run {
  double cpuSeconds = 0;
  long voluntary = 0;
  long involuntary = 0;
  double xServerSeconds = 0;
  double xServerInstructions = 0;  // with --x-instructions
  double repainted = 0;            // logical pixels
  std::map<long, Thread> threads;
};

struct Options {
  int runs = 2;
  int seconds = 60;
  std::uint64_t seed = bench::kDefaultSeed;
  bool screenReader = false;
  bool xInstructions = false;
};

std::vector<std::string> baseEnvironment(bool screenReader) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool theirs = entry.rfind("QT_", 0) == 0 || entry.rfind("DBUS_", 0) == 0 ||
                        entry.rfind("AT_SPI", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
                        entry.rfind("WAYLAND_", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0;
    if (!theirs) env.push_back(entry);
  }
  env.emplace_back("QT_QPA_PLATFORM=xcb");
  if (screenReader) env.emplace_back("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
  return env;
}

// One run of one kind on a desktop of its own; false if it did not play to its end.
bool playOnce(const char* kind, const Options& o, Run& run) {
  Desktop desktop;
  if (!desktop.start(baseEnvironment(o.screenReader), o.xInstructions)) {
    std::fprintf(stderr, "no desktop: Xvfb, dbus-daemon and at-spi-bus-launcher are needed\n");
    return false;
  }
  int fds[2], go[2];
  if (::pipe(fds) != 0) return false;
  if (::pipe(go) != 0) return false;
  Started program = spawn({"/proc/self/exe", "--child", kind, "--seed", std::to_string(o.seed),
                           "--seconds", std::to_string(o.seconds)},
                          desktop.env(), {.in = go[0], .out = fds[1], .talks = true});
  ::close(fds[1]);
  ::close(go[0]);
  bool ok = readLine(fds[0], 60) == "start";
  const double x0 = processCpuSeconds(desktop.xServer());
  if (ok && o.xInstructions) ok = desktop.zeroInstructions();
  if (ok) noteThreads(program.pid, run.threads, true);
  std::string line;
  if (ok) {
    // Waits for the end, noting the threads alive every 50 ms meanwhile.
    const timespec step{0, 50'000'000};
    for (int waited = 0; waited < (o.seconds + 60) * 20; ++waited) {
      noteThreads(program.pid, run.threads, false);
      pollfd p{fds[0], POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) {
        line = readLine(fds[0], 5);
        noteThreads(program.pid, run.threads, false);
        break;
      }
      ::nanosleep(&step, nullptr);
    }
  }
  const double x1 = processCpuSeconds(desktop.xServer());
  if (ok && o.xInstructions) {
    run.xServerInstructions = desktop.instructions();
    ok = run.xServerInstructions >= 0;
  }
  // The window plays on until here, so that the X server is awake for what is asked of it.
  ::close(go[1]);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(program.pid, &status, 0);
  double cpu = 0, repainted = 0;
  long voluntary = 0, involuntary = 0;
  ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
       std::sscanf(line.c_str(), "end %lf %ld %ld %lf", &cpu, &voluntary, &involuntary,
                   &repainted) == 4;
  if (!ok) return false;
  run.repainted = repainted;
  run.cpuSeconds = cpu;
  run.voluntary = voluntary;
  run.involuntary = involuntary;
  run.xServerSeconds = x1 - x0;
  return true;
}

// The threads by name, how many of each, and the wake-ups a second of each name while the
// window played.
std::string threadNames(const std::map<long, Thread>& threads, double seconds) {
  struct Named {
    int count = 0;
    long wakeUps = 0;
  };
  std::map<std::string, Named> byName;
  for (const auto& [tid, thread] : threads) {
    Named& named = byName[thread.name];
    ++named.count;
    named.wakeUps += thread.last - thread.atStart;
  }
  std::string text;
  for (const auto& [name, named] : byName) {
    if (!text.empty()) text += ", ";
    char figure[32];
    std::snprintf(figure, sizeof figure, " %.0f/s", static_cast<double>(named.wakeUps) / seconds);
    text += (named.count > 1 ? std::to_string(named.count) + " " : std::string()) + name + figure;
  }
  return text;
}

// The wake-ups during play of the threads of Qt's pools (QThreadPool names them so).
long pooledWakeUps(const std::map<long, Thread>& threads) {
  long wakeUps = 0;
  for (const auto& [tid, thread] : threads) {
    if (thread.name == "Thread (pooled)") wakeUps += thread.last - thread.atStart;
  }
  return wakeUps;
}

int parent(int argc, char** argv) {
  Options o;
  bool ok = true;
  for (int i = 1; ok && i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--screen-reader" || arg == "--x-instructions") {
      (arg == "--screen-reader" ? o.screenReader : o.xInstructions) = true;
      continue;
    }
    const std::string_view text = i + 1 < argc ? argv[i + 1] : "";
    ++i;
    if (arg == "--seed") {
      const auto seed = wholeNumber(text);
      ok = seed.has_value();
      if (ok) o.seed = *seed;
      continue;
    }
    const auto count = bench::parseCount(text);
    ok = count.has_value() && *count <= 100'000;
    if (!ok) break;
    if (arg == "--runs") {
      o.runs = static_cast<int>(*count);
    } else if (arg == "--seconds") {
      o.seconds = static_cast<int>(*count);
    } else {
      ok = false;
    }
  }
  if (!ok) {
    std::fprintf(stderr,
                 "usage: %s [--runs R] [--seconds S] [--seed N] [--screen-reader] "
                 "[--x-instructions]\n"
                 "  (R and S whole, at least 1; 2 runs of 60 s by default, seed %llu)\n",
                 argv[0], static_cast<unsigned long long>(bench::kDefaultSeed));
    return 2;
  }

  const std::array<const char*, 2> kinds{"window", "bare"};
  const std::array<const char*, 2> names{"the window", "bare window"};
  std::array<std::vector<Run>, 2> runs;
  for (int r = 0; r < o.runs; ++r) {
    for (int k = 0; k < 2; ++k) {
      const std::size_t kind = (r % 2 == 0) == (k == 0) ? 0 : 1;
      Run run;
      if (!playOnce(kinds[kind], o, run)) {
        std::fprintf(stderr, "%s did not play to its end\n", names[kind]);
        return 1;
      }
      runs[kind].push_back(run);
    }
  }

  std::printf(
      "%d s of play after Start (seed %llu), %d runs of each, interleaved, each on a desktop of "
      "its own (Xvfb, a session bus, an accessibility bus%s)%s\n\n",
      o.seconds, static_cast<unsigned long long>(o.seed), o.runs,
      o.screenReader ? ", the accessibility bridge on" : "",
      o.xInstructions ? ";\nthe X server under callgrind, which slows it: its instructions count, "
                        "not its CPU time nor, as much, the window's"
                      : "");
  std::printf("%-12s %4s %8s %11s %12s %13s %14s %8s\n", "", "run", "CPU %", "wake-ups/s",
              "preempted/s", o.xInstructions ? "X server MI/s" : "X server %", "repainted px/s",
              "threads");
  for (std::size_t k = 0; k < 2; ++k) {
    for (std::size_t r = 0; r < runs[k].size(); ++r) {
      const Run& run = runs[k][r];
      const double s = o.seconds;
      std::printf(
          "%-12s %4zu %8.2f %11.1f %12.1f %13.3f %14.0f %8zu   %s\n", names[k], r + 1,
          100 * run.cpuSeconds / s, static_cast<double>(run.voluntary) / s,
          static_cast<double>(run.involuntary) / s,
          o.xInstructions ? run.xServerInstructions / s / 1e6 : 100 * run.xServerSeconds / s,
          run.repainted / s, run.threads.size(), threadNames(run.threads, s).c_str());
    }
  }
  // Each figure over all runs, and its spread over the pairs of runs side by side.
  const auto figure = [&](const char* name, auto of) {
    double window = 0, bare = 0, low = 0, high = 0;
    for (std::size_t r = 0; r < runs[0].size(); ++r) {
      const double a = of(runs[0][r]), b = of(runs[1][r]);
      window += a;
      bare += b;
      const double pair = b > 0 ? a / b : 0;
      low = r == 0 ? pair : std::min(low, pair);
      high = r == 0 ? pair : std::max(high, pair);
    }
    std::printf("  %-24s %6.3f   (pairs of runs: %.3f to %.3f)\n", name,
                bare > 0 ? window / bare : 0, low, high);
  };
  std::printf("\nthe window over the bare window, all runs:\n");
  figure("CPU", [](const Run& r) { return r.cpuSeconds; });
  figure("wake-ups", [](const Run& r) { return static_cast<double>(r.voluntary); });
  // Qt's pool threads wake for the bare window's picture, painted in pieces under a clip: what
  // the rest of either costs in wake-ups, seen without them.
  figure("wake-ups, pools aside",
         [](const Run& r) { return static_cast<double>(r.voluntary - pooledWakeUps(r.threads)); });
  if (o.xInstructions) {
    figure("X server's instructions", [](const Run& r) { return r.xServerInstructions; });
  } else {
    figure("X server's CPU", [](const Run& r) { return r.xServerSeconds; });
  }
  figure("threads", [](const Run& r) { return static_cast<double>(r.threads.size()); });
  figure("repainted area", [](const Run& r) { return r.repainted; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
    std::uint64_t seed = bench::kDefaultSeed;
    int seconds = 60;
    for (int i = 3; i + 1 < argc; i += 2) {
      const auto value = wholeNumber(argv[i + 1]);
      if (!value) return 2;
      if (std::strcmp(argv[i], "--seed") == 0) seed = *value;
      if (std::strcmp(argv[i], "--seconds") == 0) seconds = static_cast<int>(*value);
    }
    // Qt sees only the program's own name on its command line.
    int qtArgc = 1;
    return child(qtArgc, argv, std::strcmp(argv[2], "bare") == 0, seed, seconds);
  }
  return parent(argc, argv);
}
