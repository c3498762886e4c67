/*
 * Ends or restarts the core for re-entry tests. HostTimer runs an action once, at the first 1 ms
 * tick at which its condition holds. UnitWaitTimer makes the simulator ignore one request code, so
 * the driver keeps waiting, and it acts inside that wait. InDialogOf and ClickIn turn dialog steps
 * into actions.
 */
#include "Reentry.h"

#include "CQV_Ecu.h"
#include "WindowTest.h"

namespace drivertest {

void EndCore(CQVTDVApp& app) {
  if (app.IsVideoSetupVisible()) app.CloseVideoSetup();
  app.EndSensor();
  app.Uninstall();
}

void RestartCore(CQVTDVApp& app, QWidget* host) {
  EndCore(app);
  app.Install(host);
}

void EndWindow(uitest::WindowEnd way, QWidget* window, CQVTDVApp& app) {
  uitest::EndWindow(way, window, [&app] { EndCore(app); });
}

HostTimer::HostTimer(std::function<bool()> when, std::function<void()> action) {
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(1);
  QObject::connect(&m_timer, &QTimer::timeout, [this, when = std::move(when), action = std::move(action)] {
    if (m_fired || !when()) return;
    // The flag is set before the action, which may pump events, so the action runs only once.
    m_fired = true;
    m_timer.stop();
    action();
  });
  m_timer.start();
}

namespace {

// Requests of that code the unit received.
std::size_t CountOf(const ecusim::EcuSimulator& sim, std::uint8_t code) {
  std::size_t count = 0;
  for (const ecusim::LoggedRequest& request : sim.Requests().Snapshot())
    if (request.bytes.size() > 1 && request.bytes[1] == code) ++count;
  return count;
}

}  // namespace

UnitWaitTimer::UnitWaitTimer(const CQVTDVApp& app, ecusim::EcuSimulator& sim, std::uint8_t code,
                             std::function<void()> action)
    : m_sim(sim),
      m_code(code),
      // A request of the code that came since is never answered: the
      // driver's wait is for it (the requests sent meanwhile wait for nothing).
      m_timer([&app, &sim, code, before = CountOf(sim, code)] {
                const CQV_Ecu* ecu = app.GetEcu();
                return ecu != nullptr && ecu->IsWaiting() && CountOf(sim, code) > before;
              },
              [&sim, code, action = std::move(action)] {
                // The unit answers that code again from here on.
                sim.IgnoreRequests(code, false);
                action();
              }) {
  // The timer is already started, but it ticks only once events are pumped, which is after this
  // call.
  sim.IgnoreRequests(code, true);
}

// Stops the ignoring also when the timer never fired.
UnitWaitTimer::~UnitWaitTimer() { m_sim.IgnoreRequests(m_code, false); }

std::function<void()> InDialogOf(const uitest::ModalSession& session, std::function<void(ui::TemplateDialog&)> act) {
  return [&session, act = std::move(act)] {
    // No action is taken when FromWindow finds no dialog for the session's window.
    if (ui::TemplateDialog* dialog = ui::TemplateDialog::FromWindow(session.Window())) act(*dialog);
  };
}

std::function<void()> ClickIn(const uitest::ModalSession& session, int id) {
  return InDialogOf(session, [id](ui::TemplateDialog& dialog) { uitest::Click(dialog, id); });
}

bool UnitIdle(const CQVTDVApp& app) {
  const CQV_Ecu* ecu = app.GetEcu();
  return ecu != nullptr && ecu->IsConnected() && !ecu->IsWaiting();
}

}  // namespace drivertest
