#include <QApplication>

#include "app/application.h"
#include "app/command_line.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/machine_window.h"

int main(int argc, char* argv[]) {
  // Read first: --help, --version and a mistake need no display.
  const quindaro::CommandLine command =
      quindaro::parseCommandLine(quindaro::commandLineArguments(argc, argv));
  if (command.outcome != quindaro::CommandLine::Outcome::Play) {
    return quindaro::finishWithoutPlaying(command);
  }

  // Decoded while the application connects to the display.
  quindaro::startNoSessionBus();
  quindaro::preloadPicture();
  quindaro::DisplayWatch watch;
  QApplication app(argc, argv);
  watch.opened();
  quindaro::prepareApplication();
  quindaro::MachineHost host(command.seed, command.narration.value_or(quindaro::userLanguage()));
  quindaro::MachineWindow window(host);
  window.show();
  // Closing the window is the only way out, and it ends the event loop with 0.
  return QApplication::exec();
}
