#pragma once

// SIGINT, SIGTERM and SIGHUP (a terminal closed, a scheduler's notice) stop a run at the next
// game start and let a merge finish its outputs; either then ends with 128 + the signal.

#include <atomic>

namespace quindaro::sim::cli {

// From now on those signals are noted, not obeyed at once.
void noteStopSignals();

// Set when one has come; every worker reads it at each game start.
std::atomic<bool>& stopAsked();

// 128 + the number of the signal that came, or 0 when none did.
int stopStatus();

}  // namespace quindaro::sim::cli
