#pragma once

namespace quindaro {

// What the program sets up once its QApplication exists: its version and desktop id, the
// Fusion style, so the desktop's theme cannot change how the machine looks, and the canvas's
// accessible objects.
void prepareApplication();

// Made before the QApplication. Where the desktop runs no session bus, D-Bus would start one
// for the display (dbus-launch's autolaunch) the first time Qt looks for a bus, and it would
// stay after the window has gone: the program then uses no session bus rather than leave a
// daemon behind. A bus named in the environment, or the user's own at $XDG_RUNTIME_DIR/bus,
// is used as before.
void startNoSessionBus();

// The exit status when no display can be opened.
inline constexpr int kNoDisplayStatus = 1;

// Made just before the QApplication: while it watches, Qt failing to open a display (which
// Qt reports as a fatal error and an abort, with advice to reinstall) ends the program with
// one plain line on standard error and status 1. Qt's other messages meanwhile are held back
// and passed on, as they came, once opened() says the display is there.
class DisplayWatch {
 public:
  DisplayWatch();
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  void opened();
};

}  // namespace quindaro
