// The unit connection's commands to the machine-driver program on the unit.
#include "CQV_Ecu.h"

#include "EcuFrames.h"
#include "EcuTrace.h"

using ecu::Frame;
using ecu::Key;

namespace {

// Eight doubles in axis order.
void WriteAxes(platform::Archive& frame, const std::array<double, 8>& values) {
  for (double v : values) frame << v;
}

}  // namespace

void CQV_Ecu::SetMachineParameters(const CounterMachineRecord& record) { m_machine.SetParameters(record); }

// The parameter block follows the frame header; the wait is one second.
bool CQV_Ecu::DriverInitParams() {
  platform::Archive frame = Frame(112);
  const auto block = m_machine.ParameterBlock();
  frame.Write(block.data(), block.size());
  return RunConnectedCommand(frame, Key(112), 1000);
}

// Waits up to 300000 ms for the reply.
bool CQV_Ecu::DriverDetectDriver() { return RunConnectedCommand(Frame(113), Key(113), 300000); }

bool CQV_Ecu::DriverIdentify() { return RunConnectedCommand(Frame(114), Key(114), 5000); }

bool CQV_Ecu::DriverSetSpeed(int axisIndex, double speed) {
  // An index out of range sends nothing.
  if (axisIndex < 0 || axisIndex >= CQV_EcuMachine::kSlotCount) return false;
  double& cached = m_axisSpeeds[static_cast<std::size_t>(axisIndex)];
  // A speed equal to the cached one is not sent again.
  if (cached == speed) return true;
  if (!m_link.IsConnected() || Refuses(118, Refusal::Traced)) return false;
  platform::Archive frame = Frame(118);
  // Axes are numbered from 1 in the frame, and 16 zero bytes follow the speed.
  frame << static_cast<std::uint8_t>(axisIndex + 1) << speed;
  const std::uint8_t zeros[16] = {};
  frame.Write(zeros, sizeof zeros);
  // Only a speed the unit took is remembered, so that a retry is sent.
  if (RunCommand(frame, Key(118), 10000) == Outcome::Acknowledged) cached = speed;
  // true means only that the command was sent. An unacknowledged speed stays out of the cache, so
  // the next call with it sends again.
  return true;
}

bool CQV_Ecu::DriverSetMotorMode(std::uint8_t mode) {
  // A mode above 1 is only traced; the frame is still sent with it.
  if (mode > 1) EcuTrace(L"ASSERT FAILED car mode demande a motormode = %u\n", mode);
  platform::Archive frame = Frame(119);
  frame << mode;
  return RunConnectedCommand(frame, Key(119), 5000);
}

bool CQV_Ecu::DriverReference() { return RunConnectedCommand(Frame(120), Key(120), 60000); }

bool CQV_Ecu::DriverCopyPositions() { return RunConnectedCommand(Frame(121), Key(121), 5000); }

bool CQV_Ecu::DriverExecuteMove(const std::array<double, 8>& targets) {
  platform::Archive frame = Frame(123);
  WriteAxes(frame, targets);
  return RunConnectedCommand(frame, Key(123), 60000);
}

bool CQV_Ecu::DriverPresetPositions(std::uint8_t mode, const std::array<double, 8>& positions) {
  platform::Archive frame = Frame(125);
  frame << mode;
  WriteAxes(frame, positions);
  return RunConnectedCommand(frame, Key(125), 1000);
}

bool CQV_Ecu::DriverSetModes(std::uint8_t which, std::uint8_t value) {
  platform::Archive frame = Frame(126);
  // A zero byte sits between which and value.
  frame << which << std::uint8_t{0} << value;
  return RunConnectedCommand(frame, Key(126), 5000);
}
