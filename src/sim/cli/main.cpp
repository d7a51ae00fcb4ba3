// quindaro-sim: plays the machine's own core for many sessions on the virtual clock, on every
// core, and reports what it measured beside the exact values.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/decimal.h"
#include "sim/engine/atomic_file.h"
#include "sim/engine/results_json.h"
#include "sim/engine/run.h"
#include "sim/model/exact_model.h"
#include "sim/plot/slump_plot.h"
#include "sim/report/report.h"

namespace {

using namespace quindaro::sim;
using quindaro::groupedCount;
using quindaro::wholeNumber;

constexpr const char* kProgram = "quindaro-sim";
// The exit statuses, one rule for every command: a file that cannot be read, written or
// merged is 1, bad usage 2, a merged set that lacks sessions 3, and a run stopped by a
// signal 128 + its number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
constexpr int kFileTrouble = 1;
constexpr int kUsage = 2;
constexpr int kIncomplete = 3;

constexpr std::uint64_t kMostJobs = 1024;
constexpr std::uint64_t kMostShards = 1'000'000;

// Set by the signal handler, read by every worker at each game start.
std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to it");

extern "C" void onSignal(int signal) {
  gSignal = signal;
  gStop.store(true);
}

// A hang-up (the terminal closed, a scheduler's notice) stops the run as SIGTERM does.
void installSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

// A reader that leaves (`| head`) must not cost the files: SIGPIPE is ignored until they are
// written, and standard output is written last.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// Standard output, written whole. When its reader has gone, the program ends as any filter
// does, by SIGPIPE; any other failure is a failure to write.
void writeStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      std::signal(SIGPIPE, SIG_DFL);
      std::raise(SIGPIPE);
    }
    if (n < 0)
      throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Bad usage: the line says what is wrong, and points to --help where that says more.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& what, bool pointToHelp = true)
      : std::runtime_error(pointToHelp ? what + " (see --help)" : what) {}
};

CLI::Validator countFrom(std::uint64_t least, std::uint64_t most) {
  return CLI::Validator(
      [least, most](std::string& text) -> std::string {
        const auto value = wholeNumber(text);
        if (!value) return "\"" + text + "\" is not a whole number";
        if (*value < least || *value > most) {
          return text + " is out of range (" + groupedCount(least) + " to " + groupedCount(most) +
                 ")";
        }
        return "";
      },
      // The range, as the help shows it beside the option.
      "[" + groupedCount(least) + " to " + groupedCount(most) + "]");
}

struct Shard {
  std::uint64_t k = 1, n = 1;
};

std::optional<Shard> parseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto k = wholeNumber(text.substr(0, slash));
  const auto n = wholeNumber(text.substr(slash + 1));
  if (!k || !n || *n == 0 || *n > kMostShards || *k == 0 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

struct Options {
  std::string games = "10000";
  std::string sessions = "100";
  std::string seed = "1";
  std::string jobs;
  std::string shard;
  std::string json;
  std::string plot;
  bool quiet = false;
  bool shardGiven = false;
  bool everyTick = false;
  std::vector<std::string> mergeFiles;
};

// ---- progress on standard error, only for a person watching a terminal

class Progress {
 public:
  Progress(bool shown, std::uint64_t total) : shown_(shown), total_(total) {}

  void update(std::uint64_t done) {
    if (!shown_) return;
    const double elapsed = secondsSince(started_);
    if (elapsed < 1.0) return;  // a short run shows nothing
    const double rate = static_cast<double>(done) / elapsed;
    std::string line = std::string(kProgram) + ": " + groupedCount(done) + " of " +
                       groupedCount(total_) + " games, " +
                       groupedCount(static_cast<std::uint64_t>(rate)) + " games/s";
    if (rate > 0 && done < total_) {
      const auto left = static_cast<std::uint64_t>(static_cast<double>(total_ - done) / rate);
      line += ", " + duration(left) + " left";
    }
    write(line);
  }

  // Blanks the line and leaves the cursor at its start, so the shell's prompt comes out clean.
  void clear() {
    if (width_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  static double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }
  static std::string duration(std::uint64_t s) {
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
  }
  void write(const std::string& line) {
    // Spaces over what the last line left, then back to the start of the line.
    const std::size_t pad = width_ > line.size() ? width_ - line.size() : 0;
    std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
    std::fflush(stderr);
    width_ = line.size();
  }

  bool shown_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::size_t width_ = 0;
};

// ---- outputs

void checkOutputs(const Options& o) {
  if (!o.plot.empty() && !plotFormatFor(o.plot)) {
    throw UsageError("--plot: " + o.plot + " must end in .png or .svg");
  }
  if (!o.json.empty() && o.json != "-") checkWritable(o.json);
  if (!o.plot.empty()) checkWritable(o.plot);
}

SlumpPlotData plotData(const Results& results) {
  const Slump s = slumpData(results);
  SlumpPlotData data;
  data.sessions = s.sessions;
  data.gamesPerSession = s.gamesPerSession;
  const std::uint64_t assigned = sessionCount(results.coverage.assigned);
  data.title =
      "QUINDARO: " +
      (s.sessions == assigned ? groupedCount(s.sessions)
                              : groupedCount(s.sessions) + " of " + groupedCount(assigned)) +
      " sessions of " + groupedCount(s.gamesPerSession) + " games, seed " +
      std::to_string(results.run.seed) + (results.coverage.partial() ? " (interrupted)" : "");
  for (const Slump::Band& b : s.bands)
    data.bands.push_back({b.game, b.q05, b.q25, b.q50, b.q75, b.q95});
  for (const Slump::Sample& sample : s.samples)
    data.samples.push_back({sample.session, sample.balances});
  for (const Slump::Bin& bin : s.finals) data.finals.push_back({bin.from, bin.to, bin.count});
  return data;
}

// Sessions as "0-3, 7 and 9", at most the first few spans.
std::string spansText(const std::vector<SessionSpan>& spans) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < spans.size() && i < kShown; ++i) {
    if (i > 0) text += i + 1 == spans.size() ? " and " : ", ";
    const SessionSpan& span = spans[i];
    text += std::to_string(span.first);
    if (span.count() > 1) text += "-" + std::to_string(span.last);
  }
  if (spans.size() > kShown)
    text += " and " + std::to_string(spans.size() - kShown) + " spans more";
  return text;
}

// The first line of a merged set's report when the set lacks sessions.
std::string incompleteLine(const Results& results) {
  const std::vector<SessionSpan> missing = results.coverage.missing(results.run.sessions);
  if (missing.empty()) return "";
  return "INCOMPLETE: " + groupedCount(sessionCount(missing)) + " of " +
         groupedCount(results.run.sessions) + " sessions are missing or were cut short (" +
         spansText(missing) + ", numbered from 0); these are not the counts of the whole run.\n";
}

// The files asked for, each written whole or not at all, and then standard output: the text
// report, or the JSON for --json -. `firstLine` goes before the text report.
void writeOutputs(const Options& o, const Results& results, const std::string& firstLine = "") {
  const ExactFigures exact = exactFigures(results.run.gamesPerSession);
  const Report report = makeReport(results, exact);
  const std::string document = o.json.empty() ? "" : resultsDocument(results, reportJson(report));
  if (!o.json.empty() && o.json != "-") writeFileAtomically(o.json, document);
  if (!o.plot.empty()) {
    // Qt's notes about the desktop session (no runtime directory and the like) mean nothing
    // to a picture drawn offscreen; only its errors are passed on.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
          if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(message));
          }
        });
    {
      const OffscreenGui gui;
      writeFileAtomically(o.plot, renderSlumpPlot(plotData(results), *plotFormatFor(o.plot)));
    }
    qInstallMessageHandler(previous);
  }
  writeStandardOutput(o.json == "-" ? document : firstLine + reportText(report));
}

int exitStatus() { return gSignal != 0 ? 128 + gSignal : 0; }

int run(Options o) {
  const RunIdentity identity{QUINDARO_VERSION, *quindaro::parseSeed(o.seed), *wholeNumber(o.games),
                             *wholeNumber(o.sessions)};
  if (identity.gamesPerSession > kMostGamesInAll / identity.sessions) {
    throw UsageError("--games x --sessions: more than " + groupedCount(kMostGamesInAll) +
                     " games in all");
  }
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (!o.jobs.empty()) jobs = static_cast<unsigned>(*wholeNumber(o.jobs));
  std::vector<SessionSpan> assigned{{0, identity.sessions - 1}};
  if (o.shardGiven) {
    const auto shard = parseShard(o.shard);
    if (!shard) {
      throw UsageError("--shard: \"" + o.shard +
                       "\" is not K/N with 1 <= K <= N <= " + groupedCount(kMostShards));
    }
    assigned = shardSessions(identity.sessions, shard->k, shard->n);
    // A shard is played for its counts: without a file named, they go to standard output.
    if (o.json.empty()) o.json = "-";
  }
  checkOutputs(o);

  installSignalHandlers();
  ignoreBrokenPipes();
  std::atomic<std::uint64_t> finished{0};
  const std::uint64_t total = sessionCount(assigned) * identity.gamesPerSession;
  Progress progress(!o.quiet && ::isatty(STDERR_FILENO) == 1, total);
  const TickPath path = o.everyTick ? TickPath::EveryTick : TickPath::ComputedWhenObserved;
  auto playing = std::async(std::launch::async, [&] {
    return playSessions(identity, assigned, jobs, gStop, finished, path);
  });
  while (playing.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    progress.update(finished.load(std::memory_order_relaxed));
  }
  progress.clear();
  const Results results = playing.get();
  writeOutputs(o, results);
  return exitStatus();
}

int merge(const Options& o) {
  checkOutputs(o);
  std::optional<Results> merged;
  for (const std::string& file : o.mergeFiles) {
    // A file is read whole into memory; a size far beyond any real one stops a device or a
    // stray file from taking it all.
    const std::string text = readFile(file, kMostResultsBytes);
    try {
      Results part = parseResultsDocument(text);
      if (!merged) {
        merged = std::move(part);
      } else {
        mergeInto(*merged, part);
      }
    } catch (const std::exception& e) {
      // Whatever goes wrong with a file, the line names it.
      throw FileError(shownPath(file) + ": " + e.what());
    }
  }
  // An interrupt now must not cut a file short: it is noted and the merge ends as usual.
  installSignalHandlers();
  ignoreBrokenPipes();
  const std::string incomplete = incompleteLine(*merged);
  writeOutputs(o, *merged, incomplete);
  if (gSignal != 0) return exitStatus();
  return incomplete.empty() ? 0 : kIncomplete;
}

void addOutputOptions(CLI::App& app, Options& o) {
  app.add_option("--json", o.json,
                 "Also write the exact counts and the report as JSON to FILE (- for standard "
                 "output, instead of the text report)")
      ->type_name("FILE");
  app.add_option("--plot", o.plot, "Draw the slump graph into FILE.png or FILE.svg")
      ->type_name("FILE");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App app{
      "Plays the QUINDARO machine's own core for many sessions on the virtual clock and reports "
      "the odds it measured beside the exact values.",
      kProgram};
  app.set_version_flag("--version", std::string(kProgram) + " " + QUINDARO_VERSION);
  app.add_option("--games", o.games,
                 "Games per session (a session is what one click on Start plays)")
      ->type_name("N")
      ->check(countFrom(1, kMostGames))
      ->capture_default_str();
  app.add_option("--sessions", o.sessions, "Independent sessions, each with its own seeded stream")
      ->type_name("N")
      ->check(countFrom(1, kMostSessions))
      ->capture_default_str();
  app.add_option("--seed", o.seed,
                 "Seed of the run; session i draws from a stream made of (seed, i)")
      ->type_name("N")
      ->check(countFrom(quindaro::kLeastSeed, quindaro::kMostSeed))
      ->capture_default_str();
  app.add_option("--jobs", o.jobs, "Threads to play on (default: every hardware thread)")
      ->type_name("N")
      ->check(countFrom(1, kMostJobs));
  app.add_option("--shard", o.shard,
                 "Play only the K-th of N disjoint parts of the sessions (K from 1) and write "
                 "their JSON (to standard output unless --json names a file); the merge command "
                 "combines the parts")
      ->type_name("K/N");
  app.add_flag("--quiet,-q", o.quiet, "No progress line on standard error");
  app.add_flag("--every-tick", o.everyTick,
               "Deliver every tick of the reels' spin to its handler, as the window does, "
               "instead of computing a run of them when something looks (slower, for checking: "
               "the counts and the report are the same)");
  addOutputOptions(app, o);

  CLI::App* mergeCommand =
      app.add_subcommand("merge", "Combine the JSON files of a run's shards into its report");
  mergeCommand->add_option("files", o.mergeFiles, "JSON files written with --shard or --json")
      ->required()
      ->type_name("FILE");
  mergeCommand->fallthrough();  // --json and --plot may follow the files
  app.require_subcommand(0, 1);

  try {
    app.parse(argc, argv);
    // An empty name is a slip (an unset variable, say): it names no file, and no shard.
    for (const char* option : {"--json", "--plot", "--shard"}) {
      if (app.count(option) > 0 && app[option]->as<std::string>().empty()) {
        throw UsageError(std::string(option) + ": the value is empty");
      }
    }
    o.shardGiven = app.count("--shard") > 0;
    for (const std::string& file : o.mergeFiles) {
      if (file.empty()) throw UsageError("merge: a file name is empty");
    }
    if (mergeCommand->parsed()) {
      for (const char* option :
           {"--games", "--sessions", "--seed", "--jobs", "--shard", "--every-tick"}) {
        if (app.count(option) > 0) throw UsageError(std::string("merge takes no ") + option);
      }
      return merge(o);
    }
    return run(o);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << kProgram << ": " << e.what() << " (see --help)\n";
    return kUsage;
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kUsage;
  } catch (const FileError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kFileTrouble;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kFileTrouble;
  }
}
