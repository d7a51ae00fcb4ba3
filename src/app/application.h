#pragma once

namespace quindaro {

// What the program sets up once its QApplication exists: its version and desktop id, the
// Fusion style, so the desktop's theme cannot change how the machine looks, and the canvas's
// accessible objects.
void prepareApplication();

}  // namespace quindaro
