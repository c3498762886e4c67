// Whether this process runs without a screen: Qt's platform is "offscreen" or
// "minimal", or neither an X nor a Wayland display is named. Message boxes
// then answer on standard error and tones are silent.
#pragma once

namespace platform {

bool EnvironmentIsHeadless();

}  // namespace platform
