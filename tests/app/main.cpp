#include <gtest/gtest.h>

#include <QApplication>

#include "app/application.h"

int main(int argc, char* argv[]) {
  // Listing the tests needs an application too, and no display may be there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  quindaro::prepareApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
