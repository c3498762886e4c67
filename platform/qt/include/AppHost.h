// The application object of the process.
//
// A host that runs Qt has made its QApplication, and the kit uses it. When a
// library of the kit is itself the host (a program without Qt), the first call
// makes a QApplication, on the "offscreen" platform when no display is
// reachable; it lives until the process ends.
#pragma once

class QCoreApplication;

namespace platform {

// The application object: the host's when one exists, else one made here.
// Call on the thread that runs the loop.
QCoreApplication* EnsureApplication();

// True when no window can be shown: the platform in use (or about to be used)
// is "offscreen" or "minimal", or no X or Wayland display is named.
bool IsHeadless();

}  // namespace platform
