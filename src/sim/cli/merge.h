#pragma once

#include <CLI/CLI.hpp>

#include "sim/cli/command.h"
#include "sim/cli/outputs.h"

namespace quindaro::sim::cli {

// `merge`: adds the counts of the files of a run's shards and reports as the whole run would.
// A subcommand of `program` with options of its own; the outputs' go to `outputs`, which the
// run shares, so that --json and --plot may also stand before the command's name.
Command addMergeCommand(CLI::App& program, Outputs& outputs);

}  // namespace quindaro::sim::cli
