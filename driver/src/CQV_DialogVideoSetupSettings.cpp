// The video-settings window: the named settings of "REGLAGE.INI" in the combo
// box (select, type, save, delete) and the controls that change the unit's
// values (power and time radios, the LUT slider, the automatic set-up).
#include "CQV_DialogVideoSetup.h"

#include "CQVTDVApp.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_Ecu.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>

namespace {

// The power radios are ids 1016..1022 and the time radios 1025..1032.
constexpr int kPowerCount = 7;
constexpr int kTimeCount = 8;
// The LUT threshold is 255 minus the slider's position.
constexpr int kLutTop = 255;

// These two names are list entries only: Save refuses them, and typing one hides both name
// buttons.
bool IsPseudoName(const std::wstring& name) {
  return name == CQV_VideoSettingFile::kDefaultName || name == CQV_VideoSettingFile::kCustomName;
}

// Spaces and tabs are always cut at the end, and at the start only when `left` is true. For
// example, "  ab \t" gives "ab" with `left` and "  ab" without it.
std::wstring Trimmed(std::wstring text, bool left) {
  const auto space = [](wchar_t c) { return c == L' ' || c == L'\t'; };
  while (!text.empty() && space(text.back())) text.pop_back();
  if (left) text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), space));
  return text;
}

}  // namespace

// For example, id 1019 runs OnPowerRadio(3) and id 1030 runs OnTimeRadio(5). For the combo, only a
// selection change or an edit is acted on.
bool CQV_DialogVideoSetup::OnCommand(int id, unsigned code) {
  if (id >= kFirstPowerRadio && id < kFirstPowerRadio + kPowerCount) {
    OnPowerRadio(id - kFirstPowerRadio);
    return true;
  }
  if (id >= kFirstTimeRadio && id < kFirstTimeRadio + kTimeCount) {
    OnTimeRadio(id - kFirstTimeRadio);
    return true;
  }
  switch (id) {
    case kNameCombo:
      if (code == ui::kSelectionChange) OnSelectionChange();
      if (code == ui::kEditChange) OnNameEdited();
      return true;
    case kSlider: OnSliderMoved(); return true;
    case kSaveButton: OnSave(); return true;
    case kDeleteButton: OnDelete(); return true;
    case kAutomaticCheck: OnAutomatic(); return true;
    default: return CQV_Dialog::OnCommand(id, code);
  }
}

// Compares exactly, case included, entry by entry, and returns the first match.
int CQV_DialogVideoSetup::FindName(const std::wstring& name) const {
  for (int i = 0; i < ListCount(kNameCombo); ++i) {
    if (ListText(kNameCombo, i) == name) return i;
  }
  return -1;
}

// The file's names come first, then the two pseudo entries. The combo is sorted, so the shown
// order can differ from this order.
void CQV_DialogVideoSetup::FillSettingList() {
  ListClear(kNameCombo);
  for (const std::wstring& name : CQV_VideoSettingFile().Names()) ListAdd(kNameCombo, name);
  ListAdd(kNameCombo, CQV_VideoSettingFile::kDefaultName);
  ListAdd(kNameCombo, CQV_VideoSettingFile::kCustomName);
}

void CQV_DialogVideoSetup::SelectName(const std::wstring& name) {
  ListSelect(kNameCombo, FindName(name));
  OnSelectionChange();
}

void CQV_DialogVideoSetup::SelectCustom() { SelectName(std::wstring(CQV_VideoSettingFile::kCustomName)); }

// For Custom, the unit's current values are read and shown. Otherwise the saved name is used if it
// is still listed, and Default if it is not.
void CQV_DialogVideoSetup::ApplyLastVideoSetup() {
  const std::wstring last = GetLastVideoSetup();
  if (last == CQV_VideoSettingFile::kCustomName) {
    const Lifeline::Watch alive = Alive();
    if (CQV_Ecu* ecu = Ecu()) ecu->ReadVideoSettings();
    // ReadVideoSettings waits on the unit, and the dialog may go in the meantime.
    if (!alive) return;
    if (const CQV_Ecu* ecu = Ecu()) {
      m_nLut = ecu->GetLutThreshold();
      m_nLaserPower = ecu->GetLaserPower();
      m_nIntegrationTime = ecu->GetIntegrationTime();
      EcuTrace(L"Valeurs renvoyees par l'ECU : \nLUT = %u\nPL  = %u\nTI = %u\n", unsigned{m_nLut},
               unsigned{m_nLaserPower}, unsigned{m_nIntegrationTime});
    }
    SelectCustom();
    return;
  }
  SelectName(FindName(last) >= 0 ? last : std::wstring(CQV_VideoSettingFile::kDefaultName));
}

// With no selection (-1), nothing happens. Default shows VideoSetting{}'s values, Custom the
// current members, and any other name the file's values. The name is then remembered and all three
// values are written to the unit.
void CQV_DialogVideoSetup::OnSelectionChange() {
  const int index = ListSelection(kNameCombo);
  if (index < 0) return;
  const std::wstring name = ListText(kNameCombo, index);
  if (name == CQV_VideoSettingFile::kDefaultName) {
    ShowNameButtons(false, false);
    ShowValues(VideoSetting{});
  } else if (name == CQV_VideoSettingFile::kCustomName) {
    ShowNameButtons(false, false);
    ShowValues({m_nLaserPower, m_nIntegrationTime, m_nLut});
  } else {
    ShowNameButtons(true, true);
    ShowValues(CQV_VideoSettingFile().Read(name, VideoSettingReader::Window));
  }
  SetItemText(kNameCombo, name);
  SetLastVideoSetup(name);
  // The unit's wait may see the dialog go: nothing of it is touched after.
  if (CQV_Ecu* ecu = Ecu())
    ecu->WriteVideoSettings(m_nLaserPower, m_nIntegrationTime, CQV_SensorState::VideoRecord{}, m_nLut);
}

// A power of 7 or more, or a time of 8 or more, leaves those radios as they were. The slider goes
// to 255 - LUT; for example, LUT 10 puts it at 245 with the text "10".
void CQV_DialogVideoSetup::ShowValues(const VideoSetting& setting) {
  m_nLaserPower = setting.laserPower;
  m_nIntegrationTime = setting.integrationTime;
  m_nLut = setting.lut;
  if (m_nLaserPower < kPowerCount) CheckItem(kFirstPowerRadio + m_nLaserPower, true);
  if (m_nIntegrationTime < kTimeCount) CheckItem(kFirstTimeRadio + m_nIntegrationTime, true);
  SetSliderPosition(kSlider, kLutTop - m_nLut);
  m_strLut = platform::FormatIntW(m_nLut);
  SetItemText(kLutText, m_strLut);
}

void CQV_DialogVideoSetup::ShowNameButtons(bool save, bool remove) {
  // Each button is hidden as well as disabled, so a hidden button cannot be reached.
  for (const auto& [id, on] : {std::pair{int(kSaveButton), save}, std::pair{int(kDeleteButton), remove}}) {
    EnableItem(id, on);
    ShowItem(id, on);
  }
}

void CQV_DialogVideoSetup::OnNameEdited() {
  std::wstring text = GetItemText(kNameCombo);
  // Quotes are removed and the cursor is kept within the shorter text. For example, "ab\"c" with
  // the cursor at 4 becomes "abc" with the cursor at 3.
  if (std::erase(text, L'"') > 0) {
    auto* combo = Item<QComboBox>(kNameCombo);
    const int cursor = combo != nullptr ? combo->lineEdit()->cursorPosition() : 0;
    SetItemText(kNameCombo, text);
    if (combo != nullptr) combo->lineEdit()->setCursorPosition(std::min<int>(cursor, static_cast<int>(text.size())));
  }
  // Save is offered for any real name, and Delete only for a name already listed.
  if (text.empty() || IsPseudoName(text))
    ShowNameButtons(false, false);
  else
    ShowNameButtons(true, FindName(text) >= 0);
}

// Returns `current` when no radio is checked, so the stored value is kept.
int CQV_DialogVideoSetup::CheckedIndex(int firstId, int count, int current) const {
  for (int i = 0; i < count; ++i) {
    if (IsItemChecked(firstId + i)) return i;
  }
  return current;
}

void CQV_DialogVideoSetup::OnSave() {
  // A name is listed whole (the core's entries hold 63 bytes) and is a
  // section name of the file, or it is refused.
  constexpr ui::TextFieldRule kNameRule{kQvVideoSettingNameBytes - 1, IDS_SETTING_NAME_TOO_LONG,
                                        &CQV_VideoSettingFile::IsWritableName, IDS_SETTING_NAME_UNUSABLE};
  // Leading and trailing spaces are cut before the name is checked and written.
  const std::wstring name = Trimmed(GetItemText(kNameCombo), true);
  if (name.empty() || IsPseudoName(name) || !ReadTextItem(kNameCombo, kNameRule)) return;
  // The values come from the controls, with the stored values as a fallback. For example, the
  // slider at 245 gives LUT 10.
  const VideoSetting setting{static_cast<std::uint8_t>(CheckedIndex(kFirstPowerRadio, kPowerCount, m_nLaserPower)),
                             static_cast<std::uint8_t>(CheckedIndex(kFirstTimeRadio, kTimeCount, m_nIntegrationTime)),
                             static_cast<std::uint8_t>(kLutTop - GetSliderPosition(kSlider))};
  // If writing fails, the name is only traced, and the list and buttons stay as they were.
  if (!CQV_VideoSettingFile().Write(name, setting)) {
    EcuTrace(L"Reglage video non enregistre : %s\n", name);
    return;
  }
  // A new name is added to the list, and the name is selected whether it is new or not.
  if (FindName(name) < 0) ListAdd(kNameCombo, name);
  ListSelect(kNameCombo, FindName(name));
  ShowNameButtons(true, true);
  SetLastVideoSetup(name);
}

void CQV_DialogVideoSetup::OnDelete() {
  // The message box runs its own event loop, in which the dialog may go.
  const Lifeline::Watch alive = Alive();
  const int answer = platform::ShowMessageBox(platform::LoadString(IDS_DELETE_SETTING),
                                              platform::LoadString(IDS_DELETE_SETTING_CAPTION),
                                              platform::MB_YESNO | platform::MB_ICONQUESTION, GetWindow());
  if (!alive || answer != platform::IDYES) return;
  // Only trailing spaces are cut here, unlike in OnSave.
  const std::wstring name = Trimmed(GetItemText(kNameCombo), false);
  if (name.empty()) return;
  int index = FindName(name);
  if (index >= 0) {
    ListDelete(kNameCombo, index);
    CQV_VideoSettingFile().Delete(name);
  }
  // If the name was not found, or the last entry was deleted, the first entry is selected. For
  // example, deleting index 4 of five entries leaves four, so the index becomes 0.
  if (index < 0 || index >= ListCount(kNameCombo)) index = 0;
  ListSelect(kNameCombo, index);
  // OnSelectionChange writes the selected values to the unit, and that wait may end the dialog.
  OnSelectionChange();
  if (!alive) return;
  if (QWidget* combo = GetItem(kNameCombo)) combo->setFocus();
}

// The unit first gets the power alone. SelectCustom then runs OnSelectionChange, which writes all
// three values and remembers Custom.
void CQV_DialogVideoSetup::OnPowerRadio(int index) {
  m_nLaserPower = static_cast<std::uint8_t>(index);
  const Lifeline::Watch alive = Alive();
  if (CQV_Ecu* ecu = Ecu()) ecu->SetLaserPower(m_nLaserPower);
  if (!alive) return;
  SelectCustom();
}

// The time also goes to the command, and the frequencies callback runs last. `alive` is checked
// after each step that may wait on the unit.
void CQV_DialogVideoSetup::OnTimeRadio(int index) {
  m_nIntegrationTime = static_cast<std::uint8_t>(index);
  m_command.SetIntegrationTime(m_nIntegrationTime);
  const Lifeline::Watch alive = Alive();
  if (CQV_Ecu* ecu = Ecu()) ecu->SetIntegrationTime(m_nIntegrationTime);
  if (!alive) return;
  SelectCustom();
  if (!alive) return;
  if (QV_NEW_FREQUENCIES_CALLBACK onChange = App().GetNewFrequenciesCallback()) onChange();
}

// The LUT is 255 minus the slider position, so position 245 gives LUT 10.
void CQV_DialogVideoSetup::OnSliderMoved() {
  m_nLut = static_cast<std::uint8_t>(kLutTop - GetSliderPosition(kSlider));
  m_strLut = platform::FormatIntW(m_nLut);
  SetItemText(kLutText, m_strLut);
  const Lifeline::Watch alive = Alive();
  if (CQV_Ecu* ecu = Ecu()) ecu->WriteLut(m_nLut);
  if (!alive) return;
  SelectCustom();
}

// Starts from the stored set-up, keeps its delta, and overwrites the enable flag, the values and
// the width. The width is overwritten only once ShowStripe has measured one, since m_dLaserWidth
// starts at -1.
void CQV_DialogVideoSetup::OnAutomatic() {
  m_bAutomatic = IsItemChecked(kAutomaticCheck) ? 1 : 0;
  AutomaticVideoSetup setup = GetAutomaticVideoSetup();
  setup.enable = m_bAutomatic != 0;
  if (m_dLaserWidth >= 0.0) setup.laserWidth = m_dLaserWidth;
  setup.laserPower = m_nLaserPower;
  setup.integrationTime = m_nIntegrationTime;
  setup.lut = m_nLut;
  const Lifeline::Watch alive = Alive();
  if (CQV_Ecu* ecu = Ecu())
    ecu->EnableAutomaticVideoSettings(setup.enable, setup.laserWidth, setup.laserPower, setup.integrationTime,
                                      setup.lut, setup.delta);
  if (!alive) return;
  // While the automatic set-up is on, the time radios are disabled and the names combo is hidden.
  // Custom becomes the remembered setting either way.
  for (int i = 0; i < kTimeCount; ++i) EnableItem(kFirstTimeRadio + i, !m_bAutomatic);
  ShowItem(kNameCombo, !m_bAutomatic);
  ShowNameButtons(false, false);
  StoreAutomaticVideoSetup(setup);
  SetLastVideoSetup(std::wstring(CQV_VideoSettingFile::kCustomName));
  SelectCustom();
}
