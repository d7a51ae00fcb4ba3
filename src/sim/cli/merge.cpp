#include "sim/cli/merge.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/decimal.h"
#include "sim/cli/stop.h"
#include "sim/engine/atomic_file.h"
#include "sim/engine/results_json.h"

namespace quindaro::sim::cli {

namespace {

struct MergeOptions {
  std::vector<std::string> files;
  bool quiet = false;
};

// Sessions as "0-3, 7 and 9", at most the first few spans.
std::string spansText(const std::vector<SessionSpan>& spans) {
  constexpr std::size_t kShown = 8;
  std::string text;
  for (std::size_t i = 0; i < spans.size() && i < kShown; ++i) {
    if (i > 0) text += i + 1 == spans.size() ? " and " : ", ";
    const SessionSpan& span = spans[i];
    text += std::to_string(span.first);
    if (span.count() > 1) text += "-" + std::to_string(span.last);
  }
  if (spans.size() > kShown)
    text += " and " + std::to_string(spans.size() - kShown) + " spans more";
  return text;
}

// The first line of a merged set's report when the set lacks sessions.
std::string incompleteLine(const Results& results) {
  const std::vector<SessionSpan> missing = results.coverage.missing(results.run.sessions);
  if (missing.empty()) return "";
  return "INCOMPLETE: " + groupedCount(sessionCount(missing)) + " of " +
         groupedCount(results.run.sessions) + " sessions are missing or were cut short (" +
         spansText(missing) + ", numbered from 0); these are not the counts of the whole run.\n";
}

// The run's options are the program's own, so they may stand before `merge` or, falling
// through, after its files: each is refused by its name, unless merge has one of its own.
void refuseRunOptions(const CLI::App& program, const CLI::App& merge) {
  for (const CLI::Option* option : program.get_options()) {
    if (option->count() > 0 && merge.get_option_no_throw(option->get_name()) == nullptr) {
      throw UsageError("merge takes no " + option->get_name());
    }
  }
}

int playMerge(const MergeOptions& o, const Outputs& outputs) {
  checkOutputs(outputs);
  std::optional<Results> merged;
  for (const std::string& file : o.files) {
    // A file is read whole into memory; a size far beyond any real one stops a device or a
    // stray file from taking it all.
    const std::string text = readFile(file, kMostResultsBytes);
    try {
      Results part = parseResultsDocument(text);
      if (!merged) {
        merged = std::move(part);
      } else {
        mergeInto(*merged, part);
      }
    } catch (const std::exception& e) {
      // Whatever goes wrong with a file, the line names it.
      throw FileError(shownPath(file) + ": " + e.what());
    }
  }
  // An interrupt now must not cut a file short: it is noted and the merge ends as usual.
  noteStopSignals();
  ignoreBrokenPipes();
  const std::string incomplete = incompleteLine(*merged);
  writeOutputs(outputs, *merged, incomplete);
  if (stopStatus() != 0) return stopStatus();
  return incomplete.empty() ? 0 : kIncomplete;
}

}  // namespace

Command addMergeCommand(CLI::App& program, Outputs& outputs) {
  const auto o = std::make_shared<MergeOptions>();
  CLI::App* merge =
      program.add_subcommand("merge", "Combine the JSON files of a run's shards into its report");
  merge->add_option("files", o->files, "JSON files written with --shard or --json")
      ->required()
      ->type_name("FILE");
  addOutputOptions(*merge, outputs);
  // Taken, unlisted, as the run takes it, so that one script's flags serve both commands; a
  // merge shows no progress.
  merge->add_flag("--quiet,-q", o->quiet)->group("");
  // The run's options after the files reach the program's own and are refused there by name,
  // not as arguments no command knows.
  merge->fallthrough();
  return {merge, [o, &outputs, &program, merge] {
            for (const std::string& file : o->files) {
              if (file.empty()) throw UsageError("merge: a file name is empty");
            }
            refuseRunOptions(program, *merge);
            return playMerge(*o, outputs);
          }};
}

}  // namespace quindaro::sim::cli
