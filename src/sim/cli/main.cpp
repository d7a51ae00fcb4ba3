// quindaro-sim: plays the machine's own core for many sessions on the virtual clock, on every
// core, and reports what it measured beside the exact values.
//
// Two commands: the run, which needs no name (its options are the program's own), and merge.

#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>
#include <string>

#include "sim/cli/command.h"
#include "sim/cli/merge.h"
#include "sim/cli/outputs.h"
#include "sim/cli/run.h"

int main(int argc, char** argv) {
  using namespace quindaro::sim::cli;
  CLI::App program{
      "Plays the QUINDARO machine's own core for many sessions on the virtual clock and reports "
      "the odds it measured beside the exact values.",
      kProgram};
  program.set_version_flag("--version", std::string(kProgram) + " " + QUINDARO_VERSION);
  Outputs outputs;
  const Command run = addRunCommand(program, outputs);
  const Command merge = addMergeCommand(program, outputs);
  program.require_subcommand(0, 1);
  try {
    program.parse(argc, argv);
    return merge.options->parsed() ? merge.play() : run.play();
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return program.exit(e);  // --help, --version
    std::cerr << kProgram << ": " << e.what() << " (see --help)\n";
    return kUsage;
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kUsage;
  } catch (const std::exception& e) {
    // A file that cannot be read, written or merged, standard output among them.
    std::cerr << kProgram << ": " << e.what() << "\n";
    return kFileTrouble;
  }
}
