#include <QApplication>

#include "app/application.h"
#include "app/machine_host.h"
#include "app/machine_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  quindaro::prepareApplication();
  quindaro::MachineHost host;
  quindaro::MachineWindow window(host);
  window.show();
  // Closing the window is the only way out, and it ends the event loop with 0.
  return QApplication::exec();
}
