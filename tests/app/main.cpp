#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"
#include "app/machine_canvas.h"

int main(int argc, char* argv[]) {
  // Listing the tests needs an application too, and no display may be there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program's main does: every test's first window paints the picture decoded ahead.
  quindaro::preloadPicture();
  QApplication app(argc, argv);
  quindaro::prepareApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
