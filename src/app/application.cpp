#include "app/application.h"

#include <QApplication>
#include <QString>

#include "app/accessibility.h"

namespace quindaro {

void prepareApplication() {
  QCoreApplication::setApplicationVersion(QStringLiteral(QUINDARO_VERSION));
  // The desktop entry's name without ".desktop": a desktop shell matches the window to the
  // entry, and so to its name and icon in the menu and the task bar.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUINDARO_APP_ID));
  QApplication::setStyle(QStringLiteral("Fusion"));
  installAccessibleFactory();
}

}  // namespace quindaro
