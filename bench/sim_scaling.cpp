// The simulator's engine on many threads beside its yardstick, the same work played by as
// many independent processes, each on one thread with its own shard of the sessions (as a
// cluster would run `--shard K/N`): games per second of wall time and games per second of CPU
// time, for the threads, for the processes and as their ratio, in rounds that alternate the
// two (threads, processes, processes, threads, ...) so that a change of the machine's load
// weighs on both. Then the threads' scaling: games per second of wall time at 1, 2, 4, 8 and
// the most threads, as ratios to one thread, beside the bare core on one thread (the cost of
// the engine's counting). Every run plays 4 sessions of the given games per thread.
//
//   quindaro_sim_scaling [games per session] [most threads] [rounds]

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "board/board.h"
#include "common/draw.h"
#include "game/game.h"
#include "sim/engine/run.h"

namespace {

using namespace quindaro;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double cpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// The core alone: one Game, seeded draws, the display-only ticks computed when observed as
// the engine plays them, and no counting.
double bareCoreRate(std::uint64_t games) {
  SeededDrawer draws(1);
  Game game(draws);
  ComputeUnseenTicksWhenObserved(game.machine());
  game.clickStart();
  const auto started = std::chrono::steady_clock::now();
  while (static_cast<std::uint64_t>(BoardValue(game.machine(), slot::kGames)) < games) {
    game.runFor(60'000);
  }
  return static_cast<double>(BoardValue(game.machine(), slot::kGames)) / seconds(started);
}

sim::RunIdentity runFor(unsigned parts, std::uint64_t gamesPerSession) {
  return {QUINDARO_VERSION, 1, gamesPerSession, 4 * static_cast<std::uint64_t>(parts)};
}

// Plays the given sessions on `threads` threads; the games played.
std::uint64_t play(const sim::RunIdentity& run, const std::vector<sim::SessionSpan>& sessions,
                   unsigned threads) {
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> finished{0};
  sim::playSessions(run, sessions, threads, stop, finished);
  return finished.load();
}

struct Rate {
  double wall = 0;  // games per second of wall time
  double cpu = 0;   // games per second of CPU time, all threads or processes together
};

Rate threadsRate(unsigned threads, std::uint64_t gamesPerSession) {
  const sim::RunIdentity run = runFor(threads, gamesPerSession);
  const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const auto started = std::chrono::steady_clock::now();
  const auto games = static_cast<double>(play(run, {{0, run.sessions - 1}}, threads));
  return {games / seconds(started), games / (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu)};
}

// The same run as `processes` forked processes, each playing its shard on one thread. Their
// CPU time is what the kernel counted for each (user and system), their games the shard's.
Rate processesRate(unsigned processes, std::uint64_t gamesPerSession) {
  const sim::RunIdentity run = runFor(processes, gamesPerSession);
  std::vector<pid_t> children;
  const auto started = std::chrono::steady_clock::now();
  for (unsigned k = 1; k <= processes; ++k) {
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      std::exit(1);
    }
    if (pid == 0) {
      play(run, sim::shardSessions(run.sessions, k, processes), 1);
      _exit(0);
    }
    children.push_back(pid);
  }
  double cpu = 0;
  for (const pid_t pid : children) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "a process of the yardstick failed\n");
      std::exit(1);
    }
    cpu += seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  const double wall = seconds(started);
  const auto games = static_cast<double>(run.sessions * gamesPerSession);
  return {games / wall, games / cpu};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t args[3] = {100'000, std::max(1u, std::thread::hardware_concurrency()), 4};
  if (!bench::parseCounts(argc, argv, args, "[games per session] [most threads] [rounds]")) {
    return 2;
  }
  const std::uint64_t games = args[0];
  const auto most = static_cast<unsigned>(std::min<std::uint64_t>(args[1], 1024));
  const std::uint64_t rounds = args[2];

  std::printf("%u threads beside %u processes, 4 sessions of %llu games each per thread\n", most,
              most, static_cast<unsigned long long>(games));
  std::printf("%6s %14s %14s %14s %14s %9s %9s\n", "round", "threads/s", "processes/s",
              "threads/CPU-s", "processes/CPU-s", "by wall", "by CPU");
  std::vector<double> byWall;
  std::vector<double> byCpu;
  for (std::uint64_t r = 0; r < rounds; ++r) {
    Rate threads;
    Rate processes;
    if (r % 2 == 0) {
      threads = threadsRate(most, games);
      processes = processesRate(most, games);
    } else {
      processes = processesRate(most, games);
      threads = threadsRate(most, games);
    }
    byWall.push_back(threads.wall / processes.wall);
    byCpu.push_back(threads.cpu / processes.cpu);
    std::printf("%6llu %14.0f %14.0f %14.0f %14.0f %9.3f %9.3f\n",
                static_cast<unsigned long long>(r + 1), threads.wall, processes.wall, threads.cpu,
                processes.cpu, byWall.back(), byCpu.back());
  }
  std::printf("median threads / processes: %.3f by wall time, %.3f by CPU time\n\n", median(byWall),
              median(byCpu));

  const double core = bareCoreRate(4 * games);
  std::printf("bare core, 1 thread      %12.0f games/s\n", core);
  std::set<unsigned> counts{1, most};
  for (const unsigned t : {2u, 4u, 8u}) {
    if (t < most) counts.insert(t);
  }
  std::printf("%8s %14s %8s %11s\n", "threads", "games/s", "ratio", "efficiency");
  double one = 0;
  for (const unsigned t : counts) {
    const double rate = threadsRate(t, games).wall;
    if (t == 1) {
      one = rate;
      std::printf("%8u %14.0f %8.2f %10.0f %%   (engine: %.1f %% of the bare core's speed)\n", t,
                  rate, 1.0, 100.0, 100 * rate / core);
      continue;
    }
    std::printf("%8u %14.0f %8.2f %10.0f %%\n", t, rate, rate / one, 100 * rate / one / t);
  }
  return 0;
}
