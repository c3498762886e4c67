/*
 * Holds one process-wide arm plug-in in a function-local unique_ptr and forwards each
 * CQV_ArmPlugin call to the bound exports in m_functions. Button reads first ask the arm for
 * "NbButtons" and refuse counts above ArmButtons::kMaxButtons. They take a Lifeline watch before
 * that question, so afterwards they can tell whether the binding went away while the arm had
 * control. SetArmPlugin and EndArmPlugin end and release a bound plug-in before dropping it.
 */
#include "CQV_ArmPlugin.h"

#include <cstdio>

#include "PluginLibrary.h"

namespace {

std::unique_ptr<CQV_ArmPlugin>& ProcessArmPlugin() {
  static std::unique_ptr<CQV_ArmPlugin> plugin;
  return plugin;
}

}  // namespace

bool ArmButtons::IsPressed() const {
  // For example, count 3 reads state[1], count 1 reads state[0], and a count of 0 or less is never
  // pressed.
  if (count <= 0) return false;
  return state[count >= 2 ? 1 : 0] != 0;
}

CQV_ArmPlugin::CQV_ArmPlugin(const std::wstring& shortName) {
  // m_bValid stays false when the library does not open; otherwise it takes the binding's result.
  if (OpenArmLibrary(shortName, m_library)) m_bValid = BindArmPluginFunctions(m_library, m_functions);
}

CQV_ArmPlugin::~CQV_ArmPlugin() = default;

void CQV_ArmPlugin::Release() {
  // Exports are forgotten before the library closes, so no bound pointer outlives its code.
  m_functions = ArmFunctions{};
  m_library.Close();
  m_bValid = false;
}

bool CQV_ArmPlugin::IsConnected() const { return m_functions.CallIsConnected(); }
int CQV_ArmPlugin::BeginArm() const { return m_functions.CallBeginArm(); }
int CQV_ArmPlugin::EndArm() const { return m_functions.CallEndArm(); }
int CQV_ArmPlugin::BeginAcquisition(int mode) const { return m_functions.CallBeginAcquisition(mode); }
int CQV_ArmPlugin::EndAcquisition() const { return m_functions.CallEndAcquisition(); }

bool CQV_ArmPlugin::GetParameter(const char* name, void* value) const {
  return m_functions.CallGetParameter(name, value);
}

bool CQV_ArmPlugin::SetParameter(const char* name, const void* value) const {
  return m_functions.CallSetParameter(name, value);
}

int CQV_ArmPlugin::ButtonCount() const {
  std::int32_t count = 0;
  // A failed read or a negative count is treated as no buttons (0).
  if (!GetParameter("NbButtons", &count) || count < 0) return 0;
  if (count > ArmButtons::kMaxButtons) {
    std::printf("CQV_ArmPlugin: %d buttons, at most %d are read\n", count, ArmButtons::kMaxButtons);
    // The callers hand the arm a buffer of kMaxButtons bytes, so a larger count is refused before
    // the arm could write past it.
    return -1;
  }
  return count;
}

int CQV_ArmPlugin::GetTriggeredPosition(double pose[16], ArmButtons& buttons) const {
  buttons = ArmButtons{};
  // The watch is taken before ButtonCount because asking the arm may let the host end the core and
  // delete this binding; after that, no member is touched.
  const Lifeline::Watch alive = Alive();
  const int count = ButtonCount();
  if (!alive || count < 0) return -1;
  buttons.count = count;
  return m_functions.CallGetTriggeredPosition(pose, buttons.state.data());
}

bool CQV_ArmPlugin::IsButtonPressed() const {
  ArmButtons buttons;
  const Lifeline::Watch alive = Alive();
  buttons.count = ButtonCount();
  if (!alive || buttons.count <= 0) return false;
  if (m_functions.CallGetButtonState(buttons.state.data()) != 1) return false;
  return buttons.IsPressed();
}

bool CQV_ArmPlugin::GetTriggerDuration(std::uint16_t& duration) const {
  std::uint8_t value[4] = {};
  if (!GetParameter("TriggerDuration", value)) return false;
  // Only the low two bytes of the four-byte buffer are kept, little-endian: bytes 0x2C 0x01 give
  // 300.
  duration = static_cast<std::uint16_t>(value[0] | (value[1] << 8));
  return true;
}

CQV_ArmPlugin* GetArmPlugin() { return ProcessArmPlugin().get(); }

void SetArmPlugin(std::unique_ptr<CQV_ArmPlugin> plugin) {
  // The old plug-in is ended before the new one is stored, so two are never bound at once.
  EndArmPlugin();
  ProcessArmPlugin() = std::move(plugin);
}

void EndArmPlugin() {
  // Taken out first: nothing reaches the plug-in while it ends.
  std::unique_ptr<CQV_ArmPlugin> plugin = std::move(ProcessArmPlugin());
  if (plugin == nullptr) return;
  // EndArm runs before Release, while the exports are still bound.
  plugin->EndArm();
  plugin->Release();
}
