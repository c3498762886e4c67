// The command's life and the operations behind the CN_ functions.
#include "CQV_CmdDriver.h"

#include "CQVTDVApp.h"
#include "CQV_Ecu.h"
#include "EcuTrace.h"
#include "MachineDriverStrings.h"

#include <algorithm>

namespace {

// The positions CN_POSITION_COURANTE hands out: the caller keeps the pointer.
std::array<double, CQV_EcuMachine::kSlotCount> g_currentPositions{};

}  // namespace

CQV_CmdDriver::CQV_CmdDriver(CQVTDVApp& app) : CQV_Cmd(std::wstring(kName)), m_app(app) {
  RegisterMachineDriverStrings();
}

// Null until an installation has set m_bConnectionTaken, even while the app holds a unit
// connection; after that each call fetches the app's current connection, so one that a
// reconnection replaced is picked up.
CQV_Ecu* CQV_CmdDriver::Connection() const { return m_bConnectionTaken ? m_app.GetEcu() : nullptr; }

bool CQV_CmdDriver::Initialise(const CounterMachineRecord& record, QV_PRESET_FUNCTION preset) {
  if (!InstallDriver(record, preset)) return false;
  CQV_Ecu* ecu = Connection();
  if (ecu == nullptr) return false;
  // The record goes out again after InstallDriver's set-up has already sent it; the answer is that
  // of DriverInitParams alone.
  ecu->SetMachineParameters(record);
  return ecu->DriverInitParams();
}

bool CQV_CmdDriver::SetMode(std::int32_t motorMode) {
  CQV_Ecu* ecu = Connection();
  return ecu == nullptr || ecu->DriverSetMotorMode(static_cast<std::uint8_t>(motorMode));
}

bool CQV_CmdDriver::SetSpeed(std::int32_t axis, double speed) {
  CQV_Ecu* ecu = Connection();
  return ecu == nullptr || ecu->DriverSetSpeed(axis, speed);
}

bool CQV_CmdDriver::Move(const double* targets, std::int32_t moveFlag) {
  if (moveFlag == 0) return true;
  CQV_Ecu* ecu = Connection();
  if (ecu == nullptr || targets == nullptr) return false;
  std::array<double, CQV_EcuMachine::kSlotCount> positions{};
  // Exactly kSlotCount doubles are read from targets: the caller's array must hold that many.
  std::copy_n(targets, positions.size(), positions.begin());
  return ecu->DriverExecuteMove(positions);
}

const double* CQV_CmdDriver::GetCurrentPosition() {
  // Zeroed first: when the copy's wait ends the connection, the caller gets zeros, not the
  // positions of an earlier call.
  g_currentPositions.fill(0.0);
  CQV_Ecu* ecu = Connection();
  if (ecu == nullptr) {
    EcuTrace(L"CQV_CmdDriver::GetCurrentPosition sans connexion avec l'ECU\n");
    return nullptr;
  }
  ecu->DriverCopyPositions();
  // The wait may have ended the connection.
  if ((ecu = Connection()) != nullptr) g_currentPositions = ecu->Machine().GetPositions();
  // Each call overwrites the same array behind this pointer.
  return g_currentPositions.data();
}

bool CQV_CmdDriver::Reference() {
  CQV_Ecu* ecu = Connection();
  // Unlike SetMode and SetSpeed, no connection answers false here.
  return ecu != nullptr && ecu->DriverReference();
}
