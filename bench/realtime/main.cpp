// quindaro_bench_realtime: how exactly the program keeps time on the real clock.
//
// Plays --games N seeded games on the real clock in the real window, offscreen and painting,
// with the program's host (one wake-up for the scheduler's next deadline, logical time) and
// with the host a straightforward port would write (one precise QTimer per timer, each
// interval counted from when it was started), --runs R times each, interleaved so that a
// change of the machine's load falls on both. Each run waits in the event loop as the program
// does (QEventLoop::exec, which sleeps until the next event), so what is measured includes
// the real cost of waking up. For each host it reports the ticks' lateness by kind of tick,
// the stages' pause errors, the drift of each run's last game start (see tick_timing.h) and
// the CPU time it took, as text and, with --json FILE, as JSON.
#include <time.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/host_clock.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "board/board.h"
#include "common/draw.h"
#include "host/host.h"
#include "realtime/defaults.h"
#include "realtime/naive_host.h"
#include "realtime/tick_timing.h"

namespace quindaro::bench {
namespace {

struct Options {
  int games = kDefaultGames;
  std::uint64_t seed = kDefaultSeed;
  int runs = kDefaultRuns;
  QString json;
};

enum class HostKind { Program, Naive };
constexpr std::array<const char*, 2> kHostNames{"host", "naive port"};

// What a run played, from the board as it ended.
struct Played {
  std::int64_t reaches = 0;
  std::int64_t jackpots = 0;
  std::uint64_t kakuhenGames = 0;
};

double wallMs(const SystemClock& clock) { return static_cast<double>(clock.nanoseconds()) / 1e6; }

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

Played playedBy(const Machine& m, std::uint64_t kakuhenGames) {
  Played p;
  for (int slot = slot::kNormalHit; slot <= slot::kGroupMiss; ++slot)
    p.reaches += BoardValue(m, slot);
  p.jackpots = BoardValue(m, slot::kKakuhenJackpots) + BoardValue(m, slot::kNormalJackpots);
  p.kakuhenGames = kakuhenGames;
  return p;
}

// One run from Start until the (games + 1)-th game starts, its figures added to `into`.
// False if it did not get there within a generous deadline.
bool playRun(HostKind kind, const Options& o, Samples& into, Played& played) {
  SystemClock clock;
  SeededDrawer draws = seededDraws(o.seed);
  // The naive port plays the game held by a host on the virtual clock, which never runs.
  MachineHost host(draws, kind == HostKind::Program ? &clock : nullptr);
  MachineWindow window(host, QString());
  window.show();
  const Machine& m = host.game().machine();
  TickTiming timing(m.timers);
  std::unique_ptr<NaiveHost> naive;
  if (kind == HostKind::Program) {
    host.setTickObserver([&](TimerId id) {
      timing.beforeTick(id, wallMs(clock), static_cast<double>(m.timers.tickDeadline()));
    });
    QObject::connect(&host, &MachineHost::advanced, [&] { timing.afterTick(); });
  } else {
    naive = std::make_unique<NaiveHost>(host, window, clock, timing);
  }

  QEventLoop loop;
  bool finished = false;
  std::uint64_t kakuhenGames = 0;
  timing.onGameStart = [&] {
    if (timing.gameStarts() <= static_cast<std::uint64_t>(o.games)) {
      if (m.kakuhen()) ++kakuhenGames;
      return;
    }
    finished = true;
    if (naive) naive->halt();
    host.halt();
    loop.quit();
  };
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
  watchdog.start(60'000 + o.games * 40'000);  // the longest game is 28 s

  QCoreApplication::processEvents();  // the window's first frame, before the clock starts
  const double cpu0 = cpuSeconds();
  const double wall0 = wallMs(clock);
  timing.click(wall0);
  window.button(ButtonId::Start)->click();
  loop.exec();
  if (!finished) return false;
  into.cpuSeconds += cpuSeconds() - cpu0;
  into.wallSeconds += (wallMs(clock) - wall0) / 1000;
  timing.addTo(into);
  played = playedBy(m, kakuhenGames);
  return true;
}

// Fonts, the picture and the style are loaded the first time a window paints; that happens
// here, so that it falls on no run.
void warmUp(const Options& o) {
  SeededDrawer draws = seededDraws(o.seed);
  MachineHost host(draws);
  MachineWindow window(host, QString());
  window.show();
  QCoreApplication::processEvents();
  window.grab();
}

QJsonObject toJson(const Spread& s) {
  return QJsonObject{{QStringLiteral("n"), static_cast<qint64>(s.n)},
                     {QStringLiteral("mean"), s.mean},
                     {QStringLiteral("p50"), s.p50},
                     {QStringLiteral("p99"), s.p99},
                     {QStringLiteral("max"), s.max}};
}

QJsonObject toJson(const Samples& s) {
  QJsonObject lateness;
  for (std::size_t k = 0; k < kTickKinds; ++k) {
    lateness.insert(QString::fromLatin1(kindName(static_cast<TickKind>(k))).replace(' ', '_'),
                    toJson(spreadOf(s.lateness[k])));
  }
  QJsonArray drifts;
  for (const double d : s.drifts) drifts.append(d);
  return QJsonObject{
      {QStringLiteral("lateness_ms"), lateness},
      {QStringLiteral("pause_error_ms"), toJson(spreadOf(s.pauseErrors))},
      {QStringLiteral("drift_ms"), drifts},
      {QStringLiteral("cpu_s"), s.cpuSeconds},
      {QStringLiteral("wall_s"), s.wallSeconds},
  };
}

void printSpreads(const char* title, const std::array<const Samples*, 2>& hosts, const auto& rows) {
  std::printf("%s\n%-16s", title, "");
  for (const char* name : kHostNames) std::printf(" %-47s", name);
  std::printf("\n%-16s", "");
  for (std::size_t h = 0; h < hosts.size(); ++h) {
    std::printf(" %7s %9s %9s %9s %9s", "n", "mean", "p50", "p99", "max");
  }
  std::printf("\n");
  for (const auto& [name, pick] : rows) {
    std::printf("%-16s", name);
    for (const Samples* s : hosts) {
      const Spread spread = spreadOf(pick(*s));
      std::printf(" %7zu %9.3f %9.3f %9.3f %9.3f", spread.n, spread.mean, spread.p50, spread.p99,
                  spread.max);
    }
    std::printf("\n");
  }
}

void print(const Options& o, const std::array<Samples, 2>& samples, const Played& played) {
  std::printf(
      "%d seeded games a run (seed %llu: %lld reaches, %lld jackpots, %llu kakuhen games), "
      "%d runs with each host, interleaved; on the real clock, offscreen and painting\n\n",
      o.games, static_cast<unsigned long long>(o.seed), static_cast<long long>(played.reaches),
      static_cast<long long>(played.jackpots), static_cast<unsigned long long>(played.kakuhenGames),
      o.runs);
  const std::array<const Samples*, 2> hosts{&samples[0], &samples[1]};

  using Pick = std::function<std::vector<double>(const Samples&)>;
  std::vector<std::pair<const char*, Pick>> lateness;
  for (std::size_t k = 0; k < kTickKinds; ++k) {
    lateness.emplace_back(kindName(static_cast<TickKind>(k)),
                          [k](const Samples& s) { return s.lateness[k]; });
  }
  printSpreads("Lateness (ms): when a tick's handler starts, against its deadline", hosts,
               lateness);
  std::printf("\n");
  const std::vector<std::pair<const char*, Pick>> pauses{
      {"stages", [](const Samples& s) { return s.pauseErrors; }}};
  printSpreads(
      "Pause error (ms): a stage's tick from the tick that enabled it, against its "
      "interval",
      hosts, pauses);
  std::printf("\nDrift of the last game's start, each run (ms)\n");
  for (std::size_t h = 0; h < hosts.size(); ++h) {
    std::printf("%-16s", kHostNames[h]);
    for (const double d : hosts[h]->drifts) std::printf(" %+9.3f", d);
    std::printf("\n");
  }
  std::printf("\nCPU time over wall time\n");
  for (std::size_t h = 0; h < hosts.size(); ++h) {
    std::printf("%-16s %6.2f %%  (%.2f s of %.1f s)\n", kHostNames[h],
                100 * hosts[h]->cpuSeconds / hosts[h]->wallSeconds, hosts[h]->cpuSeconds,
                hosts[h]->wallSeconds);
  }
}

bool parse(const QStringList& arguments, Options& o) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Plays seeded games on the real clock with the program's host and with a naive "
      "QTimer-per-timer host, in interleaved runs, and reports lateness by kind of tick, pause "
      "errors, drift and CPU time."));
  parser.addHelpOption();
  const QCommandLineOption games(QStringLiteral("games"),
                                 QStringLiteral("Games in each run (%1).").arg(kDefaultGames),
                                 QStringLiteral("n"));
  const QCommandLineOption seed(QStringLiteral("seed"),
                                QStringLiteral("Seed of the draws (%1).").arg(kDefaultSeed),
                                QStringLiteral("n"));
  const QCommandLineOption runs(
      QStringLiteral("runs"),
      QStringLiteral("Runs with each host, in the order host, naive, naive, host, ... (%1).")
          .arg(kDefaultRuns),
      QStringLiteral("n"));
  const QCommandLineOption json(QStringLiteral("json"),
                                QStringLiteral("Also write the figures as JSON to this file."),
                                QStringLiteral("file"));
  parser.addOptions({games, seed, runs, json});
  parser.process(arguments);
  bool ok = true;
  if (parser.isSet(games)) {
    o.games = parser.value(games).toInt(&ok);
    if (!ok || o.games < 1 || o.games > 100'000) {
      std::fprintf(stderr, "--games takes a whole number from 1 to 100000\n");
      return false;
    }
  }
  if (parser.isSet(runs)) {
    o.runs = parser.value(runs).toInt(&ok);
    if (!ok || o.runs < 1 || o.runs > 1000) {
      std::fprintf(stderr, "--runs takes a whole number from 1 to 1000\n");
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

  warmUp(o);
  std::array<Samples, 2> samples;
  Played played;
  // In pairs whose order alternates (host, naive, naive, host, ...): a load that grows or
  // shrinks steadily over the benchmark weighs on both hosts alike.
  for (int r = 0; r < o.runs; ++r) {
    const std::array<HostKind, 2> order = r % 2 == 0
                                              ? std::array{HostKind::Program, HostKind::Naive}
                                              : std::array{HostKind::Naive, HostKind::Program};
    for (const HostKind kind : order) {
      if (!playRun(kind, o, samples[static_cast<std::size_t>(kind)], played)) {
        std::fprintf(stderr, "a run of the %s did not reach its last game in time\n",
                     kHostNames[static_cast<std::size_t>(kind)]);
        return 1;
      }
    }
  }
  print(o, samples, played);
  if (!o.json.isEmpty()) {
    QSaveFile file(o.json);
    const QJsonObject all{{QStringLiteral("games"), o.games},
                          {QStringLiteral("seed"), QString::number(o.seed)},
                          {QStringLiteral("runs"), o.runs},
                          {QStringLiteral("host"), toJson(samples[0])},
                          {QStringLiteral("naive"), toJson(samples[1])}};
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 ||
        !file.commit()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(o.json));
      return 1;
    }
  }
  return 0;
}
