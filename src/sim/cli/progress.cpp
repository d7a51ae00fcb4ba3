/*
 * Keeps one status line on standard error and redraws it in place with carriage returns. width_
 * holds the length of the text now on screen, which write and clear need to blank it.
 */
#include "sim/cli/progress.h"

#include <cstdio>

#include "common/decimal.h"
#include "sim/cli/command.h"

namespace quindaro::sim::cli {

namespace {

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string duration(std::uint64_t s) {
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  // Seconds are dropped from an hour up: 3725 gives "1 h 2 min".
  return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

}  // namespace

void Progress::update(std::uint64_t done) {
  if (!shown_) return;
  const double elapsed = secondsSince(started_);
  if (elapsed < 1.0) return;
  const double rate = static_cast<double>(done) / elapsed;
  std::string line = std::string(kProgram) + ": " + groupedCount(done) + " of " +
                     groupedCount(total_) + " games, " +
                     groupedCount(static_cast<std::uint64_t>(rate)) + " games/s";
  // A rate of 0 would divide by zero. With 250,000 of 1,000,000 games done in 5 s, the rate is
  // 50,000 and 15 s are left.
  if (rate > 0 && done < total_) {
    const auto left = static_cast<std::uint64_t>(static_cast<double>(total_ - done) / rate);
    line += ", " + duration(left) + " left";
  }
  write(line);
}

void Progress::clear() {
  // A width of 0 means nothing is on screen, so a hidden or already cleared line writes nothing.
  if (width_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
  width_ = 0;
}

void Progress::write(const std::string& line) {
  // Spaces over what the last line left, then back to the start of the line.
  const std::size_t pad = width_ > line.size() ? width_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%s", line.c_str(), std::string(pad, ' ').c_str());
  std::fflush(stderr);
  width_ = line.size();
}

}  // namespace quindaro::sim::cli
