#include "app/application.h"

#include <QApplication>
#include <QString>

#include "app/accessibility.h"

namespace quindaro {

void prepareApplication() {
  QApplication::setStyle(QStringLiteral("Fusion"));
  installAccessibleFactory();
}

}  // namespace quindaro
