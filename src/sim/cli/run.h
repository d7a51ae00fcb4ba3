#pragma once

#include <CLI/CLI.hpp>

#include "sim/cli/command.h"
#include "sim/cli/outputs.h"

namespace quindaro::sim::cli {

// The run: plays sessions of the machine and reports on them. It is the program's implicit
// command, so its options are the program's own (`quindaro-sim --games N`); the outputs'
// options go to `outputs`.
Command addRunCommand(CLI::App& program, Outputs& outputs);

}  // namespace quindaro::sim::cli
