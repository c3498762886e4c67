/*
 * Shows the scanner properties and edits four driver settings through the ScannerProperties copy
 * m_values. SetValues fills it before the dialog runs. OnInitDialog copies it into the read-only
 * fields, the check boxes and the Delta edit. OnOK copies the check boxes and the parsed Delta
 * back before closing, so a cancelled dialog leaves m_values as given. Delta is enabled only while
 * automatic video is checked. The hidden Production button appears when GetProduction is nonzero
 * or F12 is pressed.
 */
#include "CQV_DialogTavrelProperties.h"

#include "DriverSettings.h"
#include "DriverStrings.h"
#include "KeyCodes.h"
#include "QV_ProdDialog.h"
#include "StringTable.h"
#include "Text.h"
#include "WindowStrings.h"

#include <QDialog>
#include <QLineEdit>
#include <QPalette>

namespace {

// Texts of the template (more than ten: the template id times 100 plus a
// number).
enum : unsigned {
  // Later ids count up by one from the caption, 1101300 to 1101314.
  IDS_PROPERTIES_CAPTION = 1101300,
  IDS_PROPERTIES_GROUP,
  IDS_PARAMETERS_GROUP,
  IDS_MODEL_LABEL,
  IDS_SERIAL_LABEL,
  IDS_DATE_LABEL,
  IDS_RELEASE_LABEL,
  IDS_RELEASE_DATE_LABEL,
  IDS_FIRMWARE_LABEL,
  IDS_W_LABEL,
  IDS_HALO_CHECK,
  IDS_AUTOMATIC_CHECK,
  IDS_DELTA_LABEL,
  IDS_CONTINUOUS_CHECK,
  IDS_PRODUCTION_BUTTON,
};

// Each entry gives English, French, German and Japanese text. nullptr marks a language with no
// text given: Delta has English only, and Production lacks French.
constexpr platform::StringTranslation kTexts[] = {
    {IDS_PROPERTIES_CAPTION, L"Scanner properties", L"Propriétés du capteur", L"Scannereigenschaften",
     L"スキャナーのプロパティ"},
    {IDS_PROPERTIES_GROUP, L" Properties ", L" Propriétés ", L" Eigenschaften ", L" プロパティ "},
    {IDS_PARAMETERS_GROUP, L" Parameters ", L" Paramètres ", L" Parameter ", L" パラメーター "},
    {IDS_MODEL_LABEL, L"Model :", L"Modèle :", L"Modell :", L"モデル :"},
    {IDS_SERIAL_LABEL, L"Serial number :", L"Numéro de série :", L"Seriennummer :", L"シリアル番号 :"},
    {IDS_DATE_LABEL, L"Calibration date :", L"Date de calibration :", L"Kalibrierdatum :", L"校正日 :"},
    {IDS_RELEASE_LABEL, L"ECU firmware version (Lavox) :", L"Version du logiciel de l'ECU (Lavox) :",
     L"ECU-Firmwareversion (Lavox) :", L"ECU ファームウェア バージョン (Lavox) :"},
    {IDS_RELEASE_DATE_LABEL, L"ECU firmware version (Tavrel.bit) :", L"Version du logiciel de l'ECU (Tavrel.bit) :",
     L"ECU-Firmwareversion (Tavrel.bit) :", L"ECU ファームウェア バージョン (Tavrel.bit) :"},
    {IDS_FIRMWARE_LABEL, L"Scanner firmware version :", L"Version du logiciel du capteur :",
     L"Scanner-Firmwareversion :", L"スキャナー ファームウェア バージョン :"},
    {IDS_W_LABEL, L"w parameter :", L"Paramètre w :", L"w-Parameter :", L"w パラメーター :"},
    {IDS_HALO_CHECK, L"Display halo (working distance)", L"Afficher le halo (distance de travail)",
     L"Halo anzeigen (Arbeitsabstand)", L"ハローを表示 (作業距離)"},
    {IDS_AUTOMATIC_CHECK, L"Allow automatic video settings", L"Autoriser les réglages vidéo automatiques",
     L"Automatische Videoeinstellungen erlauben", L"自動ビデオ設定を許可"},
    {IDS_DELTA_LABEL, L"Delta :", nullptr, nullptr, nullptr},
    {IDS_CONTINUOUS_CHECK, L"Allow continuous acquisition mode", L"Autoriser le mode d'acquisition continue",
     L"Kontinuierlichen Erfassungsmodus erlauben", L"連続取得モードを許可"},
    {IDS_PRODUCTION_BUTTON, L"Production", nullptr, L"Produktion", L"製造"},
};

using ui::ControlKind;
using ui::IDC_STATIC;
using Dlg = CQV_DialogTavrelProperties;

// Layout is in dialog units. Row n's label sits at y 18 + n*14 and its edit 2 higher; for the
// firmware row (n = 5) that is 88 and 86.
constexpr int kLabelX = 14, kEditX = 150, kEditWidth = 96, kRow = 14;

// The warning takes row 7 (y 114) and is 28 high, ending at 142 inside the properties group box,
// which spans y 4 to 146. Production starts hidden through kHidden.
constexpr ui::ControlTemplate kControls[] = {
    {IDC_STATIC, ControlKind::GroupBox, IDS_PROPERTIES_GROUP, 7, 4, 246, 142},
    {IDC_STATIC, ControlKind::Static, IDS_MODEL_LABEL, kLabelX, 18, 134, 9},
    {Dlg::kModel, ControlKind::Edit, 0, kEditX, 16, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_SERIAL_LABEL, kLabelX, 18 + kRow, 134, 9},
    {Dlg::kSerialNumber, ControlKind::Edit, 0, kEditX, 16 + kRow, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_DATE_LABEL, kLabelX, 18 + 2 * kRow, 134, 9},
    {Dlg::kCalibrationDate, ControlKind::Edit, 0, kEditX, 16 + 2 * kRow, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_RELEASE_LABEL, kLabelX, 18 + 3 * kRow, 134, 9},
    {Dlg::kRelease, ControlKind::Edit, 0, kEditX, 16 + 3 * kRow, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_RELEASE_DATE_LABEL, kLabelX, 18 + 4 * kRow, 134, 9},
    {Dlg::kReleaseDate, ControlKind::Edit, 0, kEditX, 16 + 4 * kRow, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_FIRMWARE_LABEL, kLabelX, 18 + 5 * kRow, 134, 9},
    {Dlg::kFirmwareVersion, ControlKind::Edit, 0, kEditX, 16 + 5 * kRow, kEditWidth, 12, ui::kReadOnly},
    {IDC_STATIC, ControlKind::Static, IDS_W_LABEL, kLabelX, 18 + 6 * kRow, 134, 9},
    {Dlg::kWParameter, ControlKind::Edit, 0, kEditX, 16 + 6 * kRow, kEditWidth, 12, ui::kReadOnly},
    {Dlg::kWarning, ControlKind::Edit, 0, kLabelX, 16 + 7 * kRow, 232, 28, ui::kReadOnly | ui::kMultiline},
    {IDC_STATIC, ControlKind::GroupBox, IDS_PARAMETERS_GROUP, 7, 150, 246, 60},
    {Dlg::kHalo, ControlKind::CheckBox, IDS_HALO_CHECK, kLabelX, 162, 220, 10},
    {Dlg::kAutomaticVideo, ControlKind::CheckBox, IDS_AUTOMATIC_CHECK, kLabelX, 177, 150, 10},
    {Dlg::kDeltaLabel, ControlKind::Static, IDS_DELTA_LABEL, 168, 178, 30, 9, ui::kAlignRight},
    {Dlg::kDelta, ControlKind::Edit, 0, 200, 175, 46, 12},
    {Dlg::kContinuousMode, ControlKind::CheckBox, IDS_CONTINUOUS_CHECK, kLabelX, 192, 220, 10},
    {Dlg::kProduction, ControlKind::PushButton, IDS_PRODUCTION_BUTTON, 7, 216, 60, 14, ui::kHidden},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 147, 216, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 203, 216, 50, 14},
};

// A 260 by 237 dialog kept above other windows.
constexpr ui::DialogTemplate kTemplate = {Dlg::kTemplateId, IDS_PROPERTIES_CAPTION, 260, 237, kControls,
                                          ui::kDialogTopmost};

// Delta is a tolerance, stored as a setting's text with kDeltaDecimals
// decimals: a value with more would not be stored as typed, and the stored
// text (the digits typed, the point and the decimals) must fit the store.
constexpr ui::NumberFieldRule kDeltaRule{.sign = ui::NumberFieldRule::Sign::kNotNegative,
                                         .maxDecimals = kDeltaDecimals,
                                         .maxLength = ui::kSettingTextLength - 1 - kDeltaDecimals,
                                         .messageId = IDS_NOT_A_NUMBER};

// Turns the w-parameter flag into the available or not-available text.
std::wstring Availability(bool available) {
  return platform::LoadString(available ? IDS_AVAILABLE : IDS_NOT_AVAILABLE);
}

}  // namespace

CQV_DialogTavrelProperties::CQV_DialogTavrelProperties(CQVTDVApp& app, QWidget* parent)
    : ui::TemplateDialog(kTemplateId, parent), m_app(app) {
  RegisterDriverStrings();
  // Registered with the template, whose caption and labels refer to these ids.
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CQV_DialogTavrelProperties::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  // The six text values show as given; wParameter shows as an availability word instead of the
  // flag.
  SetItemText(kModel, m_values.model);
  SetItemText(kSerialNumber, m_values.serialNumber);
  SetItemText(kCalibrationDate, m_values.calibrationDate);
  SetItemText(kRelease, m_values.release);
  SetItemText(kReleaseDate, m_values.releaseDate);
  SetItemText(kFirmwareVersion, m_values.firmwareVersion);
  SetItemText(kWParameter, Availability(m_values.wParameter));
  SetItemText(kWarning, m_values.warning);
  CheckItem(kHalo, m_values.halo);
  CheckItem(kAutomaticVideo, m_values.automaticVideo);
  CheckItem(kContinuousMode, m_values.continuousMode);
  // Delta is written in fixed notation with kDeltaDecimals decimals, the same count kDeltaRule
  // accepts on OK.
  SetItemText(kDelta, platform::FormatDoubleW(m_values.delta, kDeltaDecimals, 'f'));
  // Delta starts enabled only while automatic video is on; OnCommand keeps it in step afterwards.
  EnableItem(kDelta, m_values.automaticVideo);
  // Production starts visible only when GetProduction is nonzero; otherwise F12 is the way to
  // reveal it.
  ShowItem(kProduction, GetProduction() != 0);
  // The calibration date in red while the warning shows.
  if (auto* date = Item<QLineEdit>(kCalibrationDate); date != nullptr && !m_values.warning.empty()) {
    // The edit's palette is copied, changed and set back, so only this field's text turns red.
    QPalette palette = date->palette();
    palette.setColor(QPalette::Text, Qt::red);
    date->setPalette(palette);
  }
  return true;
}

bool CQV_DialogTavrelProperties::OnCommand(int id, unsigned code) {
  switch (id) {
    // Every command from this check box re-reads its state, so Delta follows each toggle.
    case kAutomaticVideo: EnableItem(kDelta, IsItemChecked(kAutomaticVideo)); return true;
    case kProduction: {
      // The factory tools window runs modally with this window as parent, working through the
      // shared app object.
      QV_ProdDialog factoryTools(m_app, GetWindow());
      factoryTools.DoModal();
      return true;
    }
    default: return ui::TemplateDialog::OnCommand(id, code);
  }
}

void CQV_DialogTavrelProperties::OnOK() {
  const std::optional<double> delta = ReadNumberItem(kDelta, kDeltaRule);
  // A Delta the rule rejects leaves the dialog open with m_values untouched. The check boxes are
  // read only after Delta passes.
  if (!delta) return;
  m_values.halo = IsItemChecked(kHalo);
  m_values.automaticVideo = IsItemChecked(kAutomaticVideo);
  m_values.continuousMode = IsItemChecked(kContinuousMode);
  m_values.delta = *delta;
  // The dialog closes only once m_values holds the new settings for GetValues.
  ui::TemplateDialog::OnOK();
}

bool CQV_DialogTavrelProperties::PreTranslateKeyDown(std::uint32_t virtualKey) {
  // Only F12 is taken (true); any other key answers false and is left alone.
  if (virtualKey != ui::VK_F12) return false;
  // Nothing here hides the button again once F12 reveals it, even when GetProduction was 0.
  ShowItem(kProduction, true);
  return true;
}
