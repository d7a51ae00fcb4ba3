#pragma once

// What a command writes: the JSON and the slump graph into the files asked for, each whole or
// not at all, and then the text report (or the JSON) on standard output.

#include <CLI/CLI.hpp>
#include <string>

#include "sim/engine/results_json.h"

namespace quindaro::sim::cli {

struct Outputs {
  std::string json;  // a file name, "-" for standard output, or empty for none
  std::string plot;  // a file name ending in .png or .svg, or empty for none
};

// --json and --plot, into `outputs`.
void addOutputOptions(CLI::App& app, Outputs& outputs);

// Throws, before anything is played or read, when an output could not be written.
void checkOutputs(const Outputs& outputs);

// A reader that leaves (`| head`) must not cost the files: from now on SIGPIPE is ignored
// until they are written, and standard output is written last.
void ignoreBrokenPipes();

// The files asked for, and then standard output: the text report, with `firstLine` before
// it, or the JSON for --json -.
void writeOutputs(const Outputs& outputs, const Results& results, const std::string& firstLine);

}  // namespace quindaro::sim::cli
