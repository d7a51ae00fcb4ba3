/*
 * Turns the stop signals into a flag that other threads can poll and a number for the exit status.
 */
#include "sim/cli/stop.h"

#include <csignal>

namespace quindaro::sim::cli {

namespace {

std::atomic<bool> gStop{false};
volatile std::sig_atomic_t gSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores to it");

extern "C" void onSignal(int signal) {
  // Stored before the flag, so that whoever sees the flag set finds the number too.
  gSignal = signal;
  gStop.store(true);
}

}  // namespace

void noteStopSignals() {
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::atomic<bool>& stopAsked() { return gStop; }

// SIGINT is 2, which gives 130.
int stopStatus() { return gSignal != 0 ? 128 + gSignal : 0; }

}  // namespace quindaro::sim::cli
