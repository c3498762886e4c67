/*
 * Fills a sorted list with the ".cal" file names of the hardware folder's Calibration subfolder
 * and preselects the stored calibration. OK writes the selected name back.
 */
#include "CDialogSelectCalibration.h"

#include "Files.h"
#include "NamedSettings.h"
#include "OptionDialogs.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "WindowStrings.h"

#include <QDialog>

namespace {

constexpr unsigned IDS_CAPTION = 150320;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_CAPTION, L"Select calibration", L"Choisir la calibration", L"Kalibrierung wählen",
     L"キャリブレーションの選択"},
};

using ui::ControlKind;
using S = CDialogSelectCalibration;

constexpr ui::ControlTemplate kControls[] = {
    {S::kCalibrationList, ControlKind::ListBox, 0, 7, 7, 130, 90, ui::kSorted},
    {platform::IDOK, ControlKind::PushButton, ui::IDS_BUTTON_OK, 145, 7, 50, 14, ui::kDefault},
    {platform::IDCANCEL, ControlKind::PushButton, ui::IDS_BUTTON_CANCEL, 145, 24, 50, 14},
};

constexpr ui::DialogTemplate kTemplate = {S::kTemplateId, IDS_CAPTION, 202, 104, kControls};

}  // namespace

CDialogSelectCalibration::CDialogSelectCalibration(QWidget* parent) : ui::TemplateDialog(kTemplateId, parent) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

bool CDialogSelectCalibration::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  const std::string folder = platform::JoinPath(GetHardwareFolder(), "Calibration");
  for (const std::wstring& name : options::FilesWithExtension(folder, L".cal")) ListAdd(kCalibrationList, name);
  // ListFind searches the list after sorting, so the index it returns is the one to select. With
  // no match the first entry is taken, and an empty list gets -1, which selects nothing.
  const int current = ListFind(kCalibrationList, GetCurrentMire());
  ListSelect(kCalibrationList, current >= 0 ? current : (ListCount(kCalibrationList) > 0 ? 0 : -1));
  return true;
}

void CDialogSelectCalibration::OnOK() {
  const int selected = ListSelection(kCalibrationList);
  // With nothing selected, OK closes without touching the stored calibration.
  if (selected >= 0) SetCurrentMire(ListText(kCalibrationList, selected));
  ui::TemplateDialog::OnOK();
}
