/*
 * Forwards the machine calls to the "ScannerDriver" command. The command is looked up again on
 * every call, so none is kept between calls.
 */
#include "MachineDriverFunctions.h"

#include "CQVTDVApp.h"
#include "CQV_CmdDriver.h"

namespace machinedriver {
namespace {

// The cast yields null when the name is missing or the command found is of another type.
CQV_CmdDriver* FindCommand(CQVTDVApp& app) {
  return dynamic_cast<CQV_CmdDriver*>(app.GetCommandManager().FindCommand(CQV_CmdDriver::kName));
}

}  // namespace

bool Initialise(CQVTDVApp& app, const CounterMachineRecord* record, QV_PRESET_FUNCTION preset) {
  CQV_CmdDriver* command = FindCommand(app);
  // A null record fails before the command line runs.
  if (command == nullptr || record == nullptr) return false;
  // Runs before Initialise: the command is started first, then given its record and preset.
  app.GetCommandManager().RunCommandLine(CQV_CmdDriver::kName);
  return command->Initialise(*record, preset);
}

bool SetMode(CQVTDVApp& app, std::int32_t motorMode) {
  CQV_CmdDriver* command = FindCommand(app);
  return command != nullptr && command->SetMode(motorMode);
}

bool SetSpeed(CQVTDVApp& app, std::int32_t axis, double speed) {
  CQV_CmdDriver* command = FindCommand(app);
  return command != nullptr && command->SetSpeed(axis, speed);
}

bool Move(CQVTDVApp& app, const double* targets, std::int32_t moveFlag) {
  CQV_CmdDriver* command = FindCommand(app);
  return command != nullptr && command->Move(targets, moveFlag);
}

// Only checks that the command exists; the position itself is not read.
bool HasPosition(CQVTDVApp& app) { return FindCommand(app) != nullptr; }

const double* CurrentPosition(CQVTDVApp& app) {
  CQV_CmdDriver* command = FindCommand(app);
  return command != nullptr ? command->GetCurrentPosition() : nullptr;
}

bool Reference(CQVTDVApp& app) {
  CQV_CmdDriver* command = FindCommand(app);
  return command != nullptr && command->Reference();
}

}  // namespace machinedriver
