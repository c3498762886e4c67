/*
 * Decides whether no display is available: true when QT_QPA_PLATFORM is offscreen or minimal, or
 * when DISPLAY and WAYLAND_DISPLAY are both unset or empty.
 */
#include "Headless.h"

#include <cstdlib>
#include <cstring>

namespace platform {

bool EnvironmentIsHeadless() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && (std::strcmp(platform, "offscreen") == 0 || std::strcmp(platform, "minimal") == 0))
    return true;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (!display || !*display) && (!wayland || !*wayland);
}

}  // namespace platform
