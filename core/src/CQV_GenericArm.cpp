/*
 * Binds an arm plug-in to a machine description. The constructor sets the plug-in name, clears the
 * positioning, reads the current machine's arm section and then binds the library, and each arm
 * call after that forwards to the bound function table. BindPlugin decides validity once. The
 * forwarding methods never test it again and leave missing exports to the table.
 */
#include "CQV_GenericArm.h"

#include "NamedSettings.h"
#include "PluginLibrary.h"
#include "PluginStrings.h"

XELTO_IMPLEMENT_SERIAL(CQV_GenericArm, CQVVM, 1)

CQV_GenericArm::CQV_GenericArm() : CQV_GenericArm(std::wstring()) {}

CQV_GenericArm::CQV_GenericArm(const std::wstring& shortName) {
  // Name and positioning are set, and the machine file is read, before the library is bound, so a
  // failed bind still leaves the loaded description in place.
  SetArmPluginName(shortName);
  ClearArmPositioning();
  LoadFromFile(GetCurrentMachine());
  BindPlugin(shortName);
}

CQV_GenericArm::~CQV_GenericArm() = default;

void CQV_GenericArm::BindPlugin(const std::wstring& shortName) {
  const bool loaded = OpenArmLibrary(shortName, m_library);
  // An empty short name that does not open is not an error: it shows no message and falls through
  // to be made valid below.
  if (!loaded && !shortName.empty()) {
    ShowLibraryMessage(IDS_LIBRARY_NOT_LOADED, PluginDisplayName(shortName));
    return;
  }
  // With an empty name the bind result is ignored, so the description counts as valid even with no
  // export bound.
  if (BindArmDescriptionFunctions(m_library, m_functions) || shortName.empty()) {
    m_bValid = true;
    return;
  }
  ShowLibraryMessage(IDS_LIBRARY_NOT_VALID, PluginDisplayName(shortName));
  // The table is cleared before the library closes so that no pointer into the unloaded library
  // stays set; m_bValid keeps its false initial value.
  m_functions = ArmFunctions{};
  m_library.Close();
}

// Only the arm description is written or read; nothing of the plug-in binding is archived.
void CQV_GenericArm::Serialize(platform::Archive& archive) { SerializeArmDescription(archive); }

bool CQV_GenericArm::IsConnected() { return m_functions.CallIsConnected(); }
int CQV_GenericArm::BeginArm() { return m_functions.CallBeginArm(); }
int CQV_GenericArm::EndArm() { return m_functions.CallEndArm(); }
int CQV_GenericArm::EndAcquisition() { return m_functions.CallEndAcquisition(); }
// Answers true whatever the binding state, even for an invalid description.
bool CQV_GenericArm::IsArm() const { return true; }
int CQV_GenericArm::BeginAcquisition(int mode) { return m_functions.CallBeginAcquisition(mode); }
int CQV_GenericArm::GetAcquisitionMode() { return m_functions.CallGetAcquisitionMode(); }

int CQV_GenericArm::GetCurrentPosition(double pose[16], std::uint8_t* buttons) {
  return m_functions.CallGetCurrentPosition(pose, buttons);
}

int CQV_GenericArm::GetTriggeredPosition(double pose[16], std::uint8_t* buttons) {
  return m_functions.CallGetTriggeredPosition(pose, buttons);
}

int CQV_GenericArm::GetButtonState(std::uint8_t* buttons) { return m_functions.CallGetButtonState(buttons); }

bool CQV_GenericArm::GetParameter(const char* name, void* value) { return m_functions.CallGetParameter(name, value); }

bool CQV_GenericArm::SetParameter(const char* name, const void* value) {
  return m_functions.CallSetParameter(name, value);
}

bool CQV_GenericArm::HasPropertiesWindow() { return m_functions.CallHasPropertiesWindow(); }
int CQV_GenericArm::PropertiesWindow(void* parentWindow) { return m_functions.CallPropertiesWindow(parentWindow); }

int CQV_GenericArm::ProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord,
                                     double sphereDiameter) {
  return m_functions.CallProbeCalibration(count, poses, method, probeRecord, sphereDiameter);
}
