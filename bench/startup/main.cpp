// quindaro_bench_startup: how soon the window is on the screen, beside a bare Qt window.
//
// Starts the program's window and a bare Qt window with the same picture, captions, fonts,
// circles and buttons (bench/bare_window.h: the plain widgets a straightforward port would
// use), each in a fresh process, --runs R times each in the order window, bare, bare, window,
// ... so that a change of the machine's load weighs on both.
// For each it reports two moments, counted from just before the process is started:
// - mapped: the window's first expose event, when the display first shows it;
// - painted: when its first frame has been painted and handed to the display.
// It runs on the display it is given (QT_QPA_PLATFORM=offscreen works too); without one it
// starts itself again under a private Xvfb of its own (xvfb-run -a).
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "bare_window.h"
#include "machine/form.h"
#include "machine/layout.h"

namespace {

using namespace quindaro;

std::int64_t monotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Notes the first expose of a top-level window and the end of the first paint, then quits.
class Moments final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && mapped_ == 0) {
      if (const auto* window = qobject_cast<QWindow*>(watched); window && window->isExposed()) {
        mapped_ = monotonicNs();
      }
    }
    if (event->type() == QEvent::Paint && !paintSeen_) {
      paintSeen_ = true;
      // Runs when the event that is painting now, and the flush that follows it, are done.
      QMetaObject::invokeMethod(
          this,
          [this] {
            painted_ = monotonicNs();
            std::printf("%lld %lld\n", static_cast<long long>(mapped_),
                        static_cast<long long>(painted_));
            std::fflush(stdout);
            QCoreApplication::exit(mapped_ == 0 ? 1 : 0);
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  std::int64_t mapped_ = 0;
  std::int64_t painted_ = 0;
  bool paintSeen_ = false;
};

// The child: one window shown as the program shows it, its two moments on standard output.
int child(int argc, char** argv, bool bare) {
  if (!bare) preloadPicture();  // as the program's main does
  QApplication app(argc, argv);
  Moments moments;
  app.installEventFilter(&moments);
  if (bare) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    Form form;
    bench::BareWindow window(form);
    window.show();
    return QApplication::exec();
  }
  prepareApplication();
  MachineHost host;
  MachineWindow window(host);
  window.show();
  return QApplication::exec();
}

struct Start {
  double mappedMs = 0;
  double paintedMs = 0;
};

// Starts this program as a child of the given kind; false if it failed.
bool startOnce(const char* self, const char* kind, Start& out) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const std::int64_t before = monotonicNs();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(self, self, "--child", kind, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long mapped = 0, painted = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%lld %lld", &mapped, &painted) != 2) {
    return false;
  }
  out.mappedMs = static_cast<double>(mapped - before) / 1e6;
  out.paintedMs = static_cast<double>(painted - before) / 1e6;
  return true;
}

struct Spread {
  double median, min, max;
};
Spread spreadOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  const double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return {median, v.front(), v.back()};
}

// True when the environment names a display or a platform of Qt's to show windows on.
bool haveDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
    return child(argc, argv, std::strcmp(argv[2], "bare") == 0);
  }
  int runs = 10;
  if (argc == 3 && std::strcmp(argv[1], "--runs") == 0) runs = std::atoi(argv[2]);
  if (argc != 1 && !(argc == 3 && std::strcmp(argv[1], "--runs") == 0 && runs >= 1)) {
    std::fprintf(stderr, "usage: %s [--runs R]   (R whole, at least 1; 10 by default)\n", argv[0]);
    return 2;
  }
  if (!haveDisplay()) {
    std::fprintf(stderr, "no display: starting again under a private Xvfb (xvfb-run -a)\n");
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                            const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24 -nolisten tcp")};
    args.insert(args.end(), argv, argv + argc);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::perror("xvfb-run (scripts/setup.sh --test installs it)");
    return 1;
  }
  // Both kinds start in the same environment, and neither leaves a session bus behind.
  startNoSessionBus();
  const std::array<const char*, 2> kinds{"window", "bare"};
  std::array<std::vector<double>, 2> mapped, painted;
  for (int r = 0; r < runs; ++r) {
    for (int k = 0; k < 2; ++k) {
      const int kind = (r % 2 == 0) == (k == 0) ? 0 : 1;
      Start s;
      if (!startOnce(argv[0], kinds[static_cast<std::size_t>(kind)], s)) {
        std::fprintf(stderr, "the %s did not start and paint\n",
                     kinds[static_cast<std::size_t>(kind)]);
        return 1;
      }
      mapped[static_cast<std::size_t>(kind)].push_back(s.mappedMs);
      painted[static_cast<std::size_t>(kind)].push_back(s.paintedMs);
    }
  }
  std::printf("%d starts of each, from just before the process starts (ms): median (min to max)\n",
              runs);
  std::printf("%-12s %26s %26s\n", "", "mapped", "first frame painted");
  for (std::size_t k = 0; k < 2; ++k) {
    const Spread m = spreadOf(mapped[k]);
    const Spread p = spreadOf(painted[k]);
    std::printf("%-12s %8.1f (%6.1f to %6.1f) %8.1f (%6.1f to %6.1f)\n",
                k == 0 ? "the window" : "bare window", m.median, m.min, m.max, p.median, p.min,
                p.max);
  }
  std::printf("%-12s %26.2f %26.2f\n", "ratio",
              spreadOf(mapped[0]).median / spreadOf(mapped[1]).median,
              spreadOf(painted[0]).median / spreadOf(painted[1]).median);
  return 0;
}
