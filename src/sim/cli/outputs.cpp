/*
 * Binds the --json and --plot options, probes their targets before the work starts and delivers
 * the finished results at the end. checkOutputs has to run before writeOutputs, because drawing
 * the plot relies on the file ending it has accepted. writeOutputs builds one report and feeds it
 * to both the JSON document and the text.
 */
#include "sim/cli/outputs.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sim/cli/command.h"
#include "sim/engine/atomic_file.h"
#include "sim/model/exact_model.h"
#include "sim/plot/slump_plot.h"
#include "sim/report/report.h"

namespace quindaro::sim::cli {

namespace {

// Standard output, written whole. When its reader has gone, the program ends as any filter
// does, by SIGPIPE; any other failure is a failure to write.
void writeStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) {
      // With SIGPIPE ignored, write returns EPIPE instead of ending the process, and a raise would
      // do nothing until the default action is back.
      std::signal(SIGPIPE, SIG_DFL);
      std::raise(SIGPIPE);
    }
    if (n < 0)
      throw FileError(std::string("cannot write standard output: ") + std::strerror(errno));
    // A write may take only part of the bytes: if 65,536 of 100,000 go out, the loop comes round
    // with the other 34,464.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void writePlot(const std::string& path, const Results& results) {
  // Qt's notes about the desktop session (no runtime directory and the like) mean nothing
  // to a picture drawn offscreen; only its errors are passed on.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
          std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(message));
        }
      });
  {
    // The inner scope destroys the GUI while the filter is still installed, so messages from its
    // teardown are filtered too.
    const OffscreenGui gui;
    writeFileAtomically(path, renderSlumpPlot(slumpData(results), *plotFormatFor(path)));
  }
  qInstallMessageHandler(previous);
}

}  // namespace

void addOutputOptions(CLI::App& app, Outputs& outputs) {
  app.add_option("--json", outputs.json,
                 "Also write the exact counts and the report as JSON to FILE (- for standard "
                 "output, instead of the text report)")
      ->type_name("FILE")
      ->check(nonEmpty());
  app.add_option("--plot", outputs.plot, "Draw the slump graph into FILE.png or FILE.svg")
      ->type_name("FILE")
      ->check(nonEmpty());
}

void checkOutputs(const Outputs& outputs) {
  if (!outputs.plot.empty() && !plotFormatFor(outputs.plot)) {
    throw UsageError("--plot: " + outputs.plot + " must end in .png or .svg");
  }
  // "-" names no file, so there is nothing to probe.
  if (!outputs.json.empty() && outputs.json != "-") checkWritable(outputs.json);
  if (!outputs.plot.empty()) checkWritable(outputs.plot);
}

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void writeOutputs(const Outputs& outputs, const Results& results, const std::string& firstLine) {
  const Report report = makeReport(results, exactFigures(results.run.gamesPerSession));
  const std::string document =
      outputs.json.empty() ? "" : resultsDocument(results, reportJson(report));
  if (!outputs.json.empty() && outputs.json != "-") writeFileAtomically(outputs.json, document);
  if (!outputs.plot.empty()) writePlot(outputs.plot, results);
  // With --json - the document stands alone: neither firstLine nor the text report is printed, so
  // the output stays parseable as JSON.
  writeStandardOutput(outputs.json == "-" ? document : firstLine + reportText(report));
}

}  // namespace quindaro::sim::cli
