/*
 * Registers the run's options on the program and carries out a run from them. The options stay
 * text until the returned action calls playRun, which converts them, picks the sessions to play
 * and checks the outputs before any game starts. The sessions are then played from a second thread
 * while the calling thread redraws the progress line. The results come back through a future and
 * are written once the line is cleared.
 */
#include "sim/cli/run.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/decimal.h"
#include "sim/cli/progress.h"
#include "sim/cli/stop.h"
#include "sim/engine/run.h"

namespace quindaro::sim::cli {

namespace {

// This bound also makes the cast of --jobs to unsigned lossless.
constexpr std::uint64_t kMostJobs = 1024;
constexpr std::uint64_t kMostShards = 1'000'000;

// A whole number from `least` to `most`, the range shown beside the option in the help.
CLI::Validator countFrom(std::uint64_t least, std::uint64_t most) {
  // CLI11 takes an empty string from a validator as acceptance and any other as the error message.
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
      "[" + groupedCount(least) + " to " + groupedCount(most) + "]");
}

struct Shard {
  std::uint64_t k = 1, n = 1;
};

// "2/4" gives k = 2 and n = 4; "4", "0/4" and "5/4" give nothing.
std::optional<Shard> parseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto k = wholeNumber(text.substr(0, slash));
  const auto n = wholeNumber(text.substr(slash + 1));
  if (!k || !n || *n == 0 || *n > kMostShards || *k == 0 || *k > *n) return std::nullopt;
  return Shard{*k, *n};
}

// As typed, each checked by its option's validator as it is parsed.
struct RunOptions {
  std::string games = "10000";
  std::string sessions = "100";
  std::string seed = "1";
  // Empty means not given, and playRun then uses the hardware's thread count.
  std::string jobs;
  std::string shard;
  bool shardGiven = false;
  bool quiet = false;
  bool everyTick = false;
};

// `outputs` is a copy, so the "-" filled in for a shard does not reach the Outputs the commands
// share.
int playRun(const RunOptions& o, Outputs outputs) {
  // The dereferences rely on each string being a default or having passed its option's validator.
  const RunIdentity identity{QUINDARO_VERSION, *parseSeed(o.seed), *wholeNumber(o.games),
                             *wholeNumber(o.sessions)};
  // Dividing avoids a product that could overflow, and sessions is at least 1 by its validator.
  // With a limit of 10 and 3 sessions, 10 / 3 is 3, so 3 games each pass and 4 are refused.
  if (identity.gamesPerSession > kMostGamesInAll / identity.sessions) {
    throw UsageError("--games x --sessions: more than " + groupedCount(kMostGamesInAll) +
                     " games in all");
  }
  // hardware_concurrency may return 0 when the count is unknown.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (!o.jobs.empty()) jobs = static_cast<unsigned>(*wholeNumber(o.jobs));
  // Spans include both ends: 100 sessions are {0, 99}.
  std::vector<SessionSpan> assigned{{0, identity.sessions - 1}};
  if (o.shardGiven) {
    const auto shard = parseShard(o.shard);
    if (!shard) {
      throw UsageError("--shard: \"" + o.shard +
                       "\" is not K/N with 1 <= K <= N <= " + groupedCount(kMostShards));
    }
    assigned = shardSessions(identity.sessions, shard->k, shard->n);
    // A shard is played for its counts: without a file named, they go to standard output.
    if (outputs.json.empty()) outputs.json = "-";
  }
  // This comes after the shard's default is filled in, so that what is checked is what will be
  // written.
  checkOutputs(outputs);

  noteStopSignals();
  ignoreBrokenPipes();
  // Declared before the future, whose destructor waits for the thread: the counter and the other
  // captured locals outlive their use there, even when an exception leaves this function.
  std::atomic<std::uint64_t> finished{0};
  const std::uint64_t total = sessionCount(assigned) * identity.gamesPerSession;
  Progress progress(!o.quiet && ::isatty(STDERR_FILENO) == 1, total);
  const TickPath path = o.everyTick ? TickPath::EveryTick : TickPath::ComputedWhenObserved;
  // The explicit launch policy matters: a deferred task would never report ready, and the loop
  // below would not end.
  auto playing = std::async(std::launch::async, [&] {
    return playSessions(identity, assigned, jobs, stopAsked(), finished, path);
  });
  while (playing.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    // Relaxed order is enough, as the number is only displayed.
    progress.update(finished.load(std::memory_order_relaxed));
  }
  progress.clear();
  // get() rethrows whatever playSessions threw, before any output is written. Results returned
  // after a stop signal are written as well, and the exit status then carries the signal.
  writeOutputs(outputs, playing.get(), "");
  return stopStatus();
}

}  // namespace

Command addRunCommand(CLI::App& program, Outputs& outputs) {
  // Parsing fills these strings after this function has returned; the action's shared pointer
  // keeps them alive until then.
  const auto o = std::make_shared<RunOptions>();
  program
      .add_option("--games", o->games,
                  "Games per session (a session is what one click on Start plays)")
      ->type_name("N")
      ->check(countFrom(1, kMostGames))
      ->capture_default_str();
  program
      .add_option("--sessions", o->sessions,
                  "Independent sessions, each with its own seeded stream")
      ->type_name("N")
      ->check(countFrom(1, kMostSessions))
      ->capture_default_str();
  program
      .add_option("--seed", o->seed,
                  "Seed of the run; session i draws from a stream made of (seed, i)")
      ->type_name("N")
      ->check(countFrom(kLeastSeed, kMostSeed))
      ->capture_default_str();
  program.add_option("--jobs", o->jobs, "Threads to play on (default: every hardware thread)")
      ->type_name("N")
      ->check(countFrom(1, kMostJobs));
  CLI::Option* shard =
      program
          .add_option("--shard", o->shard,
                      "Play only the K-th of N disjoint parts of the sessions (K from 1) and "
                      "write their JSON (to standard output unless --json names a file); the "
                      "merge command combines the parts")
          ->type_name("K/N")
          ->check(nonEmpty());
  program.add_flag("--quiet,-q", o->quiet, "No progress line on standard error");
  program.add_flag("--every-tick", o->everyTick,
                   "Deliver every tick to its handler, as the window does, instead of "
                   "computing the runs of the display-only timers when something looks "
                   "(slower, for checking: the counts and the report are the same)");
  addOutputOptions(program, outputs);
  return {&program, [o, shard, &outputs] {
            // Whether the option was given is known only after parsing, so it is read here and not
            // at registration.
            o->shardGiven = shard->count() > 0;
            return playRun(*o, outputs);
          }};
}

}  // namespace quindaro::sim::cli
