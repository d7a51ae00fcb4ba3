#pragma once

// What the commands of quindaro-sim share: the program's name, the one rule for exit
// statuses, bad usage, and the shape of a command.

#include <CLI/CLI.hpp>
#include <functional>
#include <stdexcept>
#include <string>

namespace quindaro::sim::cli {

inline constexpr const char* kProgram = "quindaro-sim";

// The exit statuses, one rule for every command: a file that cannot be read, written or
// merged is 1, bad usage 2, a merged set that lacks sessions 3, and a run stopped by a
// signal 128 + its number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP).
inline constexpr int kFileTrouble = 1;
inline constexpr int kUsage = 2;
inline constexpr int kIncomplete = 3;

// Bad usage: the line says what is wrong, and points to --help, which says more.
struct UsageError : std::runtime_error {
  explicit UsageError(const std::string& what) : std::runtime_error(what + " (see --help)") {}
};

// A command: the options it was given (the program's own for the run, which needs no name,
// a subcommand's for the others) and what it does with them once they are parsed, which
// gives the program's exit status.
struct Command {
  const CLI::App* options = nullptr;
  std::function<int()> play;
};

// A value that may not be empty: an empty name (an unset variable, say) names nothing.
inline CLI::Validator nonEmpty() {
  return CLI::Validator(
      [](const std::string& text) { return text.empty() ? "the value is empty" : ""; }, "");
}

}  // namespace quindaro::sim::cli
