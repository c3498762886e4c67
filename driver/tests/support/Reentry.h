// Re-entry of the driver's windows: a host timer that acts while a window's
// handler waits for the unit or pumps events, and the ways a window goes
// meanwhile (a person's Escape or close box, the host destroying it, the
// core's end of the driver).
#pragma once

#include "CQVTDVApp.h"
#include "EcuSimulator.h"

#include <QTimer>

#include <cstdint>
#include <functional>

class QWidget;

namespace drivertest {

enum class Ending {
  Escape,        // a person presses Escape on the window
  CloseBox,      // a person clicks the window's close box (a close event)
  HostDestroys,  // the host destroys the window
  CoreEnds,      // the host ends the core: the sensor ends, the driver is uninstalled
};
inline constexpr Ending kEndings[] = {Ending::Escape, Ending::CloseBox, Ending::HostDestroys, Ending::CoreEnds};
const char* EndingName(Ending ending);

// Makes the window (none: nothing for the window's endings) go that way.
void EndWindow(Ending ending, QWidget* window, CQVTDVApp& app);

// A host timer ticking every millisecond: on its first tick at which `when`
// holds it runs `action`, once.
class HostTimer {
 public:
  HostTimer(std::function<bool()> when, std::function<void()> action);
  bool Fired() const { return m_fired; }

 private:
  QTimer m_timer;
  bool m_fired = false;
};

// A host timer that acts inside the driver's wait for the unit's reply to a
// request of `code`: the unit keeps its replies to that code back (the wait
// lasts until the timer acted, then until its time-out) while this lives.
class UnitWaitTimer {
 public:
  UnitWaitTimer(const CQVTDVApp& app, ecusim::EcuSimulator& sim, std::uint8_t code, std::function<void()> action);
  ~UnitWaitTimer();
  bool Fired() const { return m_timer.Fired(); }

 private:
  ecusim::EcuSimulator& m_sim;
  std::uint8_t m_code;
  HostTimer m_timer;
};
// The driver has a unit connection that waits for nothing.
bool UnitIdle(const CQVTDVApp& app);

}  // namespace drivertest
