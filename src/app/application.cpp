#include "app/application.h"

#include <QApplication>
#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

void startNoSessionBus() {
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime + QStringLiteral("/bus")).exists()) return;
  // An address of no bus: libdbus then connects nowhere and starts nothing.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

namespace {

struct HeldMessage {
  QtMsgType type;
  std::string category;
  std::string file;
  std::string function;
  int line;
  QString text;
};

// The watch's state: a message handler is a plain function.
QtMessageHandler gPrevious = nullptr;
std::vector<HeldMessage> gHeld;
bool gWatching = false;

QString firstLine(const QString& text) {
  return text.section(QLatin1Char('\n'), 0, 0, QString::SectionSkipEmpty).trimmed();
}

// Why no display opened, in one line: where nothing names a display, what to set; otherwise
// the platform's own first complaint ("could not connect to display :5"), or Qt's verdict.
QString noDisplayReason(const QString& fatal) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    return QStringLiteral("set DISPLAY or WAYLAND_DISPLAY");
  }
  for (const HeldMessage& m : gHeld) {
    if (m.type == QtWarningMsg && m.category.rfind("qt.qpa", 0) == 0) return firstLine(m.text);
  }
  return firstLine(fatal);
}

void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const QByteArray line = QStringLiteral("quindaro: cannot open a display: %1\n")
                                .arg(noDisplayReason(text))
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    // Qt aborts once a fatal message returns. Nothing is made yet that needs taking down.
    std::_Exit(kNoDisplayStatus);
  }
  gHeld.push_back({type, context.category != nullptr ? context.category : "",
                   context.file != nullptr ? context.file : "",
                   context.function != nullptr ? context.function : "", context.line, text});
}

}  // namespace

DisplayWatch::DisplayWatch() {
  gHeld.clear();
  gWatching = true;
  gPrevious = qInstallMessageHandler(watchMessages);
}

DisplayWatch::~DisplayWatch() { opened(); }

void DisplayWatch::opened() {
  if (!gWatching) return;
  gWatching = false;
  qInstallMessageHandler(gPrevious);
  std::vector<HeldMessage> held;
  held.swap(gHeld);
  for (const HeldMessage& m : held) {
    const QMessageLogContext context(m.file.c_str(), m.line, m.function.c_str(),
                                     m.category.c_str());
    qt_message_output(m.type, context, m.text);
  }
}

}  // namespace quindaro
