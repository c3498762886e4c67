// CQV_AxisMachine: construction, pose composition and the counter-machine
// record. The machine file is in CQV_AxisMachineFile.cpp.
#include "CQV_AxisMachine.h"

#include <algorithm>
#include <cstring>

#include "CQV_GenericAxisCorrection.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQV_AxisMachine, platform::Serializable, 2 | platform::VersionableSchema)

namespace {

// Slot i of the six values and of the record always means this letter: slot 0 is X and slot 5 is
// C.
constexpr char kSlotLetters[CQV_AxisMachine::kAxisCount] = {'X', 'Y', 'Z', 'A', 'B', 'C'};

// The text in the 8-bit code page, cut to fit with its terminator.
template <std::size_t N>
void CopyCodePageText(const std::wstring& text, char (&out)[N]) {
  // Converted through platform::WideToCp1252, then cut to leave room for the terminator. With N =
  // 4, "Faro" becomes "Far".
  const std::string bytes = platform::WideToCp1252(text);
  const std::size_t length = std::min(bytes.size(), N - 1);
  std::memcpy(out, bytes.data(), length);
  out[length] = '\0';
}

}  // namespace

void CounterMachineRecord::ResetSlots() {
  for (int i = 0; i < kSlots; ++i) {
    counterMode[i] = 0;
    letter[i] = ' ';
    counterFactor[i] = 1.0;
    plugNumber[i] = 0;
    inUse[i] = 0;
    driverFactor[i] = 1.0;
    zero[i] = 0.0;
    driverParameter6[i] = 0.0;
    // This is the float 0.03 widened to double, which differs from the double literal 0.03.
    driverParameter4[i] = double(0.03f);
    driverParameter5[i] = 0.0;
    axisSpeed[i] = 0.0;
  }
}

CQV_AxisMachine::CQV_AxisMachine() { m_record.ResetSlots(); }

CQV_AxisMachine::CQV_AxisMachine(const CQV_AxisMachine& other) = default;
CQV_AxisMachine& CQV_AxisMachine::operator=(const CQV_AxisMachine& other) = default;

// Releases any correction kept for this machine so it does not outlive the machine.
CQV_AxisMachine::~CQV_AxisMachine() { CQV_GenericAxisCorrection::ReleaseKeptOf(this); }

void CQV_AxisMachine::ComputePosition(const double values[6]) {
  double corrected[kAxisCount];
  // Copied so the correction works on a local array and the caller's values stay as given; values
  // must hold six entries.
  std::copy(values, values + kAxisCount, corrected);
  if (CQV_GenericAxisCorrection* correction = CQV_GenericAxisCorrection::GetKept()) {
    correction->DoCorrection(corrected);
  }
  for (int slot = 0; slot < kAxisCount; ++slot) {
    // Slots reach axes through m_axisMap, which MapAxisLetters builds; a slot whose letter no axis
    // carries (-1) is ignored.
    if (m_axisMap[slot] >= 0) m_axes[m_axisMap[slot]].SetValue(corrected[slot]);
  }
  m_pose = m_base;
  // Axes compose in array order and stop at the first absent one. For example, axes Z, A and then
  // none give base·F0·V0·F1·V1.
  for (const CQV_Axis& axis : m_axes) {
    if (!axis.IsPresent()) break;
    m_pose = m_pose * axis.GetFrame() * axis.GetValueMatrix();
  }
}

bool CQV_AxisMachine::GetMatrix(double pose[16]) const {
  std::copy(m_pose.GetElements(), m_pose.GetElements() + 16, pose);
  return true;
}

int CQV_AxisMachine::FindAxis(char letter) const {
  for (int i = 0; i < kAxisCount; ++i) {
    if (m_axes[i].GetLetter() == letter) return i;
  }
  return -1;
}

void CQV_AxisMachine::MapAxisLetters() {
  for (int slot = 0; slot < kAxisCount; ++slot) m_axisMap[slot] = FindAxis(kSlotLetters[slot]);
}

CQV_Axis* CQV_AxisMachine::GetAxis(int index) {
  return index >= 0 && index < kAxisCount ? &m_axes[index] : nullptr;
}

const CQV_Axis* CQV_AxisMachine::GetAxis(int index) const {
  return index >= 0 && index < kAxisCount ? &m_axes[index] : nullptr;
}

bool CQV_AxisMachine::FillDriverParameters() {
  // Reset first, so slots with no matching axis keep the ResetSlots defaults.
  m_record.ResetSlots();
  MapAxisLetters();
  CopyCodePageText(m_driverPath, m_record.driverPath);
  for (int slot = 0; slot < kAxisCount; ++slot) {
    if (m_axisMap[slot] < 0) continue;
    const CQV_Axis& axis = m_axes[m_axisMap[slot]];
    m_record.inUse[slot] = 1;
    // The two factors use opposite sign rules: a counter factor of 2.5 goes in as -2.5 when its
    // sign is false, and a driver factor of 2.5 goes in as -2.5 when its sign is true.
    m_record.counterFactor[slot] = axis.m_counterFactorSign ? axis.m_counterFactor : -axis.m_counterFactor;
    m_record.driverFactor[slot] = axis.m_driverFactorSign ? -axis.m_driverFactor : axis.m_driverFactor;
    // Only the low byte is kept: plug number 258 becomes 2.
    m_record.plugNumber[slot] = static_cast<std::uint8_t>(axis.m_plugNumber & 0xFF);
    m_record.axisSpeed[slot] = axis.m_axisSpeed;
    // m_driverParameters[0] is parameter 2, so indices 2 to 4 are parameters 4 to 6.
    m_record.driverParameter4[slot] = axis.m_driverParameters[2];
    m_record.driverParameter5[slot] = axis.m_driverParameters[3];
    m_record.driverParameter6[slot] = axis.m_driverParameters[4];
    // Counter mode is 1 when m_flags[1] is set and 2 otherwise, the same for every used slot.
    m_record.counterMode[slot] = m_flags[1] ? 1 : 2;
    m_record.letter[slot] = kSlotLetters[slot];
  }
  CopyCodePageText(m_secondDriverPath, m_record.secondDriverPath);
  return true;
}

bool CQV_AxisMachine::UnloadPlugins() {
  CQV_GenericAxisCorrection::ReleaseKept();
  return true;
}

CQV_AxisMachine& CounterMachine() {
  // One process-wide machine, built on the first call.
  static CQV_AxisMachine machine;
  return machine;
}
