// Re-entry of the driver's windows: a host timer that acts while a window's
// handler waits for the unit or pumps events, and the core's end among the
// ways a window goes meanwhile (WindowEnds.h).
#pragma once

#include "CQVTDVApp.h"
#include "EcuSimulator.h"
#include "ModalSession.h"
#include "TemplateDialog.h"
#include "WindowEnds.h"

#include <QTimer>

#include <cstdint>
#include <functional>

class QWidget;

namespace drivertest {

// The core's end as the driver sees it, from wherever the host ends it: the
// video window closes, the sensor ends and the driver is uninstalled.
void EndCore(CQVTDVApp& app);
// The core initialised again: its end, then the driver installed in the
// host window again (the new core starts the sensor when it needs it).
void RestartCore(CQVTDVApp& app, QWidget* host);
// Makes the window go the way given; the core's end is EndCore.
void EndWindow(uitest::WindowEnd way, QWidget* window, CQVTDVApp& app);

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
// Steps of a modal window's session (ModalSession.h): an action on the
// session's window as a dialog, and a click on one of its controls.
std::function<void()> InDialogOf(const uitest::ModalSession& session, std::function<void(ui::TemplateDialog&)> act);
std::function<void()> ClickIn(const uitest::ModalSession& session, int id);

// The driver has a unit connection that waits for nothing.
bool UnitIdle(const CQVTDVApp& app);

}  // namespace drivertest
