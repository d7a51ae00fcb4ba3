#include <QApplication>
#include <QTimer>

#include "app/application.h"
#include "app/command_line.h"
#include "app/machine_canvas.h"
#include "app/machine_host.h"
#include "app/machine_window.h"
#include "app/records_keeper.h"
#include "store/records_file.h"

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
  const quindaro::Language language = command.narration.value_or(quindaro::userLanguage());
  quindaro::MachineHost host(command.seed, language);
  std::optional<std::string> folder;
  if (command.keepRecords) folder = quindaro::store::recordsFolder();
  quindaro::RecordsKeeper records(host.core(), folder);
  if (command.continueSession) quindaro::continueOrSay(records);
  quindaro::MachineWindow window(host);
  // The data counter speaks the narration's language.
  window.setRecords(&records, language == quindaro::Language::English
                                  ? quindaro::records::Language::English
                                  : quindaro::records::Language::Japanese);
  QObject::connect(&host, &quindaro::MachineHost::advanced, &records,
                   &quindaro::RecordsKeeper::batchDone);
  QObject::connect(&window, &quindaro::MachineWindow::closing, &records,
                   &quindaro::RecordsKeeper::close);
  window.show();
  // Beside the window once it is on the screen.
  if (command.dataCounter) {
    QTimer::singleShot(0, &window, &quindaro::MachineWindow::openDataCounter);
  }
  // Closing the window is the only way out, and it ends the event loop with 0.
  return QApplication::exec();
}
