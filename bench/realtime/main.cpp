// quindaro_bench_realtime: how exactly the program keeps time on the real clock.
//
// Plays --games N seeded games (default 20) on the real clock in the real window, offscreen
// and painting, twice: once with the program's host (one wake-up for the scheduler's next
// deadline, logical time), then with the host a straightforward port would write (one precise
// QTimer per timer, each interval counted from when it was started). For each it reports the
// ticks' lateness, the stages' pause errors and the drift of the last game's start (see
// tick_timing.h), as text and, with --json FILE, as JSON.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/application.h"
#include "app/host_clock.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "common/draw.h"
#include "realtime/naive_host.h"
#include "realtime/tick_timing.h"

namespace quindaro::bench {
namespace {

struct Options {
  int games = 20;
  std::uint64_t seed = 1;
  QString json;
};

double wallMs(const SystemClock& clock) { return static_cast<double>(clock.nanoseconds()) / 1e6; }

// Runs the event loop until the (games + 1)-th game has started, or a generous deadline.
bool playUntil(TickTiming& timing, int games, const std::function<void()>& stop) {
  QElapsedTimer watchdog;
  watchdog.start();
  const qint64 limit = 60'000 + static_cast<qint64>(games) * 40'000;  // the longest game is 28 s
  while (timing.gameStarts() <= static_cast<std::uint64_t>(games)) {
    if (watchdog.elapsed() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  stop();
  return true;
}

std::optional<TickTiming::Summary> runHost(const Options& o) {
  SystemClock clock;
  SeededDrawer draws(o.seed);
  MachineHost host(draws, &clock);
  MachineWindow window(host, QString());
  window.show();
  TickTiming timing(host.game().machine().timers);
  host.setTickObserver([&](TimerId id) {
    const Scheduler& s = host.game().machine().timers;
    timing.beforeTick(id, wallMs(clock), static_cast<double>(s.tickDeadline()));
  });
  QObject::connect(&host, &MachineHost::advanced, [&] { timing.afterTick(); });
  QCoreApplication::processEvents();
  timing.click(wallMs(clock));
  window.button(ButtonId::Start)->click();
  if (!playUntil(timing, o.games, [&] { host.halt(); })) return std::nullopt;
  return timing.summary();
}

std::optional<TickTiming::Summary> runNaive(const Options& o) {
  SystemClock clock;
  SeededDrawer draws(o.seed);
  MachineHost holder(draws);  // holds the game; its virtual clock never runs
  MachineWindow window(holder, QString());
  window.show();
  TickTiming timing(holder.game().machine().timers);
  NaiveHost naive(holder, window, clock, timing);
  QCoreApplication::processEvents();
  timing.click(wallMs(clock));
  window.button(ButtonId::Start)->click();
  if (!playUntil(timing, o.games, [&] { naive.halt(); })) return std::nullopt;
  return timing.summary();
}

QJsonObject toJson(const TickTiming::Summary& s) {
  return QJsonObject{
      {QStringLiteral("lateness_ms"), QJsonObject{{QStringLiteral("p50"), s.latenessP50},
                                                  {QStringLiteral("p99"), s.latenessP99},
                                                  {QStringLiteral("max"), s.latenessMax}}},
      {QStringLiteral("pause_error_ms"), QJsonObject{{QStringLiteral("mean"), s.pauseErrorMean},
                                                     {QStringLiteral("p99"), s.pauseErrorP99},
                                                     {QStringLiteral("max"), s.pauseErrorMax}}},
      {QStringLiteral("drift_ms"), s.driftMs},
  };
}

void print(const Options& o, const TickTiming::Summary& host, const TickTiming::Summary& naive) {
  std::printf("%d seeded games (seed %llu) on the real clock, offscreen and painting\n\n", o.games,
              static_cast<unsigned long long>(o.seed));
  std::printf("%-24s %12s %12s\n", "", "host", "naive");
  const auto row = [](const char* what, double a, double b) {
    std::printf("%-24s %12.3f %12.3f\n", what, a, b);
  };
  std::printf("%-24s %12llu %12llu\n", "ticks", static_cast<unsigned long long>(host.ticks),
              static_cast<unsigned long long>(naive.ticks));
  std::printf("%-24s %12llu %12llu\n", "stages", static_cast<unsigned long long>(host.stages),
              static_cast<unsigned long long>(naive.stages));
  row("lateness p50 (ms)", host.latenessP50, naive.latenessP50);
  row("lateness p99 (ms)", host.latenessP99, naive.latenessP99);
  row("lateness max (ms)", host.latenessMax, naive.latenessMax);
  row("pause error mean (ms)", host.pauseErrorMean, naive.pauseErrorMean);
  row("pause error p99 (ms)", host.pauseErrorP99, naive.pauseErrorP99);
  row("pause error max (ms)", host.pauseErrorMax, naive.pauseErrorMax);
  row("drift (ms)", host.driftMs, naive.driftMs);
}

bool parse(const QStringList& arguments, Options& o) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Plays seeded games on the real clock with the program's host and with a naive "
      "QTimer-per-timer host, and reports lateness, pause errors and drift."));
  parser.addHelpOption();
  const QCommandLineOption games(QStringLiteral("games"),
                                 QStringLiteral("Games to play with each host (20)."),
                                 QStringLiteral("n"));
  const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the draws (1)."),
                                QStringLiteral("n"));
  const QCommandLineOption json(QStringLiteral("json"),
                                QStringLiteral("Also write the figures as JSON to this file."),
                                QStringLiteral("file"));
  parser.addOptions({games, seed, json});
  parser.process(arguments);
  bool ok = true;
  if (parser.isSet(games)) {
    o.games = parser.value(games).toInt(&ok);
    if (!ok || o.games < 1 || o.games > 100'000) {
      std::fprintf(stderr, "--games takes a whole number from 1 to 100000\n");
      return false;
    }
  }
  if (parser.isSet(seed)) {
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok) {
      std::fprintf(stderr, "--seed takes a whole number\n");
      return false;
    }
  }
  o.json = parser.value(json);
  return true;
}

}  // namespace
}  // namespace quindaro::bench

int main(int argc, char* argv[]) {
  using namespace quindaro::bench;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quindaro::prepareApplication();
  Options o;
  if (!parse(QCoreApplication::arguments(), o)) return 2;

  const auto host = runHost(o);
  const auto naive = host ? runNaive(o) : std::nullopt;
  if (!host || !naive) {
    std::fprintf(stderr, "a run did not reach its last game in time\n");
    return 1;
  }
  print(o, *host, *naive);
  if (!o.json.isEmpty()) {
    QSaveFile file(o.json);
    const QJsonObject all{{QStringLiteral("games"), o.games},
                          {QStringLiteral("host"), toJson(*host)},
                          {QStringLiteral("naive"), toJson(*naive)}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 ||
        !file.commit()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(o.json));
      return 1;
    }
  }
  return 0;
}
