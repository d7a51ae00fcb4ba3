#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "narration/language.h"

namespace quindaro {

// What the command line asks of the program. It is read before the application opens a
// display, so that --help, --version and a mistake need none.
struct CommandLine {
  enum class Outcome {
    Play,     // open the window and play
    Help,     // print `text` on standard output and end with 0
    Version,  // the same
    Misuse,   // print `text`, one line, on standard error and end with 2
  };

  Outcome outcome = Outcome::Play;
  std::optional<std::uint64_t> seed;  // --seed N, when playing
  QString text;
  std::optional<Language> narration;  // --narration ja|en, when playing
};

// The exit status of a usage mistake.
inline constexpr int kUsageStatus = 2;

// Reads the program's arguments (the first is the program's own name). Qt's own options
// (-platform, -display, -style and the others every Qt program takes) are let through for the
// application to act on.
CommandLine parseCommandLine(const QStringList& arguments);

// The arguments as the operating system gave them, in the locale's encoding.
QStringList commandLineArguments(int argc, const char* const* argv);

// Prints what an outcome other than Play prints and returns its exit status.
int finishWithoutPlaying(const CommandLine& command);

}  // namespace quindaro
