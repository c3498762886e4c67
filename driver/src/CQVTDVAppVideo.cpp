// The video settings: the video-settings window, the named settings of
// "REGLAGE.INI" and their exports.
#include "CQVTDVApp.h"

#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogVideoSetup.h"
#include "CQV_Ecu.h"
#include "CQV_VideoSettingFile.h"
#include "EcuTrace.h"
#include "NamedSettings.h"
#include "Text.h"

#include <QPointer>

#include <string_view>

namespace {

// Characters of a setting name that are read.
constexpr std::size_t kMaxNameLength = 1000;

}  // namespace

QWidget* CQVTDVApp::VideoWindow() const { return m_pVideoCmd != nullptr ? m_pVideoCmd->GetWindow() : nullptr; }

bool CQVTDVApp::IsVideoSetupVisible() const { return m_pVideoCmd != nullptr && m_pVideoCmd->IsDialogVisible(); }

bool CQVTDVApp::CloseVideoSetup() {
  // The window's close waits for the unit: the host may destroy it meanwhile.
  const QPointer<QWidget> window = VideoWindow();
  if (window == nullptr || !window->isVisible()) return false;
  window->close();
  if (window) window->deleteLater();
  m_pVideoCmd->End();
  return true;
}

bool CQVTDVApp::VideoSetup(bool show, QV_HWND* window, QV_VIDEO_KEY_CALLBACK onKey,
                           QV_VIDEO_CLOSED_CALLBACK onClosed) {
  m_pVideoKey = onKey;
  m_pVideoClosed = onClosed;
  m_pVideoCmd->SetShowOnCreate(show);
  m_pVideoCmd->Execute(0);
  QWidget* dialog = m_pVideoCmd->GetDialogHwnd();
  if (window != nullptr) *window = dialog;
  return dialog != nullptr;
}

std::uint8_t CQVTDVApp::SetVideoSetting(const char* name) {
  std::wstring wide = platform::Utf8ToWide(name != nullptr ? std::string_view(name) : std::string_view());
  if (wide.size() > kMaxNameLength) wide.resize(kMaxNameLength);
  // A name is its own setting or none: one the file does not hold (a name
  // listed cut, a setting deleted meanwhile) is refused, not taken for
  // "<Default>".
  if (wide != CQV_VideoSettingFile::kCustomName && wide != CQV_VideoSettingFile::kDefaultName &&
      !CQV_VideoSettingFile().HasSection(wide))
    return 0;
  SetLastVideoSetup(wide);
  // The visible window selects and applies the name itself.
  if (IsVideoSetupVisible()) {
    if (CQV_DialogVideoSetup* dialog = m_pVideoCmd->GetVideoDialog()) dialog->OnShowWindow(true, 0);
  } else if (wide != CQV_VideoSettingFile::kCustomName) {
    const VideoSetting setting = CQV_VideoSettingFile().Read(wide, VideoSettingReader::SetVideoSetting);
    if (m_pEcu)
      m_pEcu->WriteVideoSettings(setting.laserPower, setting.integrationTime, CQV_SensorState::VideoRecord{},
                                 setting.lut);
    return setting.integrationTime;
  }
  return m_pEcu ? m_pEcu->GetIntegrationTime() : 4;
}

std::int32_t CQVTDVApp::NumberOfVideoSetting() const {
  return m_pVideoCmd != nullptr ? CQV_VideoSettingFile().Count() : 0;
}

bool CQVTDVApp::FillTitleOfVideoSetting(char (*names)[kQvVideoSettingNameBytes], std::int32_t capacity) const {
  if (m_pVideoCmd == nullptr || names == nullptr) return false;
  CQV_VideoSettingFile().FillTitles(names, capacity);
  return true;
}
