#pragma once

// The progress line on standard error, only for a person watching a terminal.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace quindaro::sim::cli {

class Progress {
 public:
  // `shown` false: nothing is ever written. `total` games are to be played.
  Progress(bool shown, std::uint64_t total) : shown_(shown), total_(total) {}

  // `done` games are played: the line says so, with the rate and the time left, once the run
  // has taken a second (a short run shows nothing).
  void update(std::uint64_t done);

  // Blanks the line and leaves the cursor at its start, so the shell's prompt comes out clean.
  void clear();

 private:
  void write(const std::string& line);

  bool shown_;
  std::uint64_t total_;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::size_t width_ = 0;
};

}  // namespace quindaro::sim::cli
