// The positioning window through the core's API: the checks in front of the
// positioning command, the command's creation, and what the command asks of
// the core (CQV_PositioningHost).
#include "CQVToolkitApp.h"

#include <cstdio>
#include <vector>

#include "CQVAcquisitionEngine.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdPositioning.h"
#include "CQV_DialogPositioning.h"
#include "CQV_PositioningHost.h"
#include "KnownWidget.h"
#include "LastError.h"
#include "NamedSettings.h"

namespace {

// The most indexes a positioning window takes.
constexpr std::uint8_t kMaxIndexes = 60;
// Support directions 0 (unknown) to 6 are stored.
constexpr std::uint8_t kMaxSupportDirection = 6;

bool IsArmType(std::int32_t type) { return type >= CQVAcquisitionEngine::kFirstHostPoseMachineType && type <= 99; }

// The positioning command's view of the core. Every call reads or changes the app's fields at the
// moment it is made, so the command sees what InitXELTO and EndXELTO change without being rebuilt.
// It holds only a reference, and the app owns it through m_pPositioningHost.
class CoreApiPositioningHost : public CQV_PositioningHost {
 public:
  explicit CoreApiPositioningHost(CQVToolkitApp& app) : m_app(app) {}

  bool IsInitialised() const override { return m_app.m_bInitialised != 0; }
  QWidget* GetHostWindow() const override { return ui::KnownWidget(m_app.m_hHostWnd); }
  bool PrepareSensor(bool checkPresence) override { return m_app.PrepareSensor(checkPresence); }
  const CQV_GenericSensor* GetSensor() const override { return m_app.m_VS.get(); }
  std::int32_t GetFrequencyPosition() const override { return m_app.m_nFrequencyPosition; }
  CQVToolkitIndexTable& GetIndexTable() override { return m_app.m_IndexTable; }
  const CQV_ArmPlugin* GetArm() const override { return GetArmPlugin(); }
  // Nothing happens unless a sensor is bound and reports "HasCounter" support; in that case the
  // presets are asked with the host window as parent.
  void AskCounterPresets() override {
    if (m_app.m_VS != nullptr && m_app.m_VS->IsSupported("HasCounter")) m_app.AskCounterPresets(m_app.m_hHostWnd);
  }
  // Returns true only when this call took the lock, so the caller should unlock only after a true
  // result. The lock is refused when there is no sensor, when the video-setting window is hidden,
  // or when m_bVideoSettingLocked shows a lock is already held.
  bool LockVisibleVideoSetting() override {
    if (m_app.m_VS == nullptr || m_app.m_bVideoSettingLocked || m_app.m_VS->Driver().IsVideoSetupVisible() == 0)
      return false;
    if (m_app.m_VS->Driver().LockVideoSetup() == 0) return false;
    m_app.m_bVideoSettingLocked = 1;
    return true;
  }
  void UnlockVideoSetting() override {
    // The flag is cleared only when the driver reports success, so after a failed unlock the
    // setting stays marked locked and a later call tries again.
    if (m_app.m_VS != nullptr && m_app.m_bVideoSettingLocked && m_app.m_VS->Driver().UnlockVideoSetup() != 0)
      m_app.m_bVideoSettingLocked = 0;
  }

 private:
  CQVToolkitApp& m_app;
};

}  // namespace

// InitXELTO calls this each time. The engine's pointer is cleared before the old command is
// destroyed, so the engine never points at a freed command. The host adapter is made once and
// reused, and the new command is then registered with the engine.
void CQVToolkitApp::CreatePositioningCommand() {
  AcquisitionEngine().m_pPositioningWindow = nullptr;
  m_pCmdPositioning.reset();
  if (m_pPositioningHost == nullptr) m_pPositioningHost = std::make_unique<CoreApiPositioningHost>(*this);
  m_pCmdPositioning = std::make_unique<CQV_CmdPositioning>(m_pPositioningHost.get());
  AcquisitionEngine().m_pPositioningWindow = m_pCmdPositioning.get();
}

bool CQVToolkitApp::OpenPositioningWindowExt(QV_HWND parent, std::uint8_t scanMethod, const CQVToolkitIndex* records,
                                             std::uint8_t count, bool visible, QV_HWND* window,
                                             std::uint8_t frequency, double sphereDiameter, bool allowAddDelIndex,
                                             bool displayOnOffButtons, bool automatic,
                                             std::uint8_t supportDirection) {
  // Callers here pass extended records directly; the last argument marks them as such for the
  // command.
  return OpenPositioning(parent, scanMethod, records, count, visible, window, frequency, sphereDiameter,
                         allowAddDelIndex, displayOnOffButtons, automatic, supportDirection, true);
}

bool CQVToolkitApp::OpenPositioning(QV_HWND parent, std::uint8_t scanMethod, const CQVToolkitIndex* records,
                                    std::uint8_t count, bool visible, QV_HWND* window, std::uint8_t frequency,
                                    double sphereDiameter, bool allowAddDelIndex, bool displayOnOffButtons,
                                    bool automatic, std::uint8_t supportDirection, bool extendedRecords) {
  std::printf("QV_OpenPositioningWindow(Ext), ScanMethod=%u, NbIndex=%u, bVisible=%u, bAuto=%u\n",
              unsigned{scanMethod}, unsigned{count}, visible ? 1u : 0u, automatic ? 1u : 0u);
  std::printf("\tFrequency=%u, SphereDiameter=%f, bAllowAddDelIndex=%u, bDisplayOnOffButtons=%u\n",
              unsigned{frequency}, sphereDiameter, allowAddDelIndex ? 1u : 0u, displayOnOffButtons ? 1u : 0u);
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  // On arm machine types, adding or deleting indexes and the on/off buttons are forced off,
  // whatever the caller asked.
  if (IsArmType(engine.m_nMachineType)) {
    allowAddDelIndex = false;
    displayOnOffButtons = false;
  }
  // A null or empty index list is accepted only when the window lets the user add indexes. More
  // than 60 is always refused. For example, count 0 with allowAddDelIndex true passes, while count
  // 61 fails.
  if (((records == nullptr || count == 0) && !allowAddDelIndex) || count > kMaxIndexes) {
    std::printf("Erreur : NbIndex=%u   Index=%u\n", unsigned{count}, records != nullptr ? 1u : 0u);
    return FailWith(QV_ERR_INDEX_OVER_RANGE, nullptr);
  }
  // Method 0 needs a frequency that CheckFrequency accepts. Method 1 ignores the frequency, and
  // any other method fails.
  if (scanMethod == 0) {
    if (!CheckFrequency(frequency)) return false;
  } else if (scanMethod != 1) {
    return FailWith(QV_ERR_METHOD_OVER_RANGE, "Erreur : methode de scan non supportee\n");
  }
  // Argument checks come first, so bad arguments never reach the hardware. PrepareSensor then
  // installs and starts the sensor on first use and checks that it is present.
  if (!PrepareSensor(true)) return false;
  if (m_pCmdPositioning == nullptr) return FailNotInitialised();
  if (engine.m_pScanWindow != nullptr && engine.m_pScanWindow->IsAcquisitionWindowOpen())
    return FailWith(QV_ERR_SCAN_WINDOW_OPENED, "Erreur : fenetre de scan haut niveau affichee\n");
  // Type 0 means no machine at all. Types 1 and 2 also need a successful InitMachine first.
  if (engine.m_nMachineType == 0)
    return FailWith(QV_ERR_MACHINE_TYPE_NOT_FOUND, "Erreur : machine non initialisee (type 0)\n");
  if ((engine.m_nMachineType == 1 || engine.m_nMachineType == 2) && !m_bMachineInitialised)
    return FailWith(QV_ERR_MACHINE_UNINITIALIZED, "Erreur : machine non initialisee (type ECU)\n");
  engine.m_nMethod = scanMethod;
  // With null records the count passed is 0, so a null list with a nonzero count (allowed when
  // adding is on) is never read.
  if (!m_IndexTable.SetIndexExt(records, records != nullptr ? count : 0))
    return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur interne (echec SetIndexExt)\n");
  // A direction above 6 is ignored and the stored direction is kept.
  if (supportDirection <= kMaxSupportDirection) SetSupportDirection(supportDirection);

  CQV_CmdPositioning& command = *m_pCmdPositioning;
  command.m_bVisible = visible ? 1 : 0;
  command.m_dSphereDiameter = sphereDiameter;
  command.m_bAllowAddDelIndex = allowAddDelIndex ? 1 : 0;
  command.m_bDisplayOnOffButtons = displayOnOffButtons ? 1 : 0;
  command.m_bExtendedIndex = extendedRecords ? 1 : 0;
  command.m_bAuto = automatic ? 1 : 0;
  command.SetParentWindow(parent);
  // Success needs Execute to return exactly 1 and a window to exist. Only then is the window
  // handle written back to the caller.
  if (command.Execute({}) != 1 || command.GetPositioningWindow() == nullptr)
    return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur interne (echec ouverture fenetre)\n");
  if (window != nullptr) *window = command.GetPositioningWindow()->GetWindow();
  return true;
}

bool CQVToolkitApp::OpenPositioningWindow(QV_HWND parent, std::uint8_t scanMethod, const QV_INDEX* records,
                                          std::uint8_t count, bool visible, QV_HWND* window, std::uint8_t frequency,
                                          double sphereDiameter, bool allowAddDelIndex, bool displayOnOffButtons,
                                          bool automatic, std::uint8_t supportDirection) {
  // The arm check and the range check run here before conversion, so at most 60 records are read.
  // OpenPositioning repeats both checks and also turns the on/off buttons off.
  if (IsArmType(AcquisitionEngine().m_nMachineType)) allowAddDelIndex = false;
  if (((records == nullptr || count == 0) && !allowAddDelIndex) || count > kMaxIndexes) {
    std::printf("Erreur : NbIndex=%u   Index=%u\n", unsigned{count}, records != nullptr ? 1u : 0u);
    return FailWith(QV_ERR_INDEX_OVER_RANGE, nullptr);
  }
  std::vector<CQVToolkitIndex> extended;
  // Each short record is widened to the extended form. When records is null the vector stays empty
  // and null is passed on.
  for (int i = 0; records != nullptr && i < count; ++i) extended.push_back(CQVToolkitIndexTable::ToExtended(records[i]));
  return OpenPositioning(parent, scanMethod, extended.empty() ? nullptr : extended.data(), count, visible, window,
                         frequency, sphereDiameter, allowAddDelIndex, displayOnOffButtons, automatic, supportDirection,
                         false);
}

bool CQVToolkitApp::IsPositioningWindowOpened() const {
  return m_pCmdPositioning != nullptr && m_pCmdPositioning->IsWindowOpen();
}

bool CQVToolkitApp::StartScannerAcquisitionInPositioning() {
  // Acquisition starts only while the positioning window is open; otherwise the result is false
  // with no error code set.
  return IsPositioningWindowOpened() && m_pCmdPositioning->StartSensorAcquisition();
}

void CQVToolkitApp::StopScan() {
  // Does nothing when no positioning window is open.
  if (IsPositioningWindowOpened()) m_pCmdPositioning->Stop();
}
