// The scanner properties window: what the calibration and the unit say of the
// scanner, the recalibration warning, and the four settings the user edits.
#include "CQVTDVApp.h"

#include "CQV_CalibQD.h"
#include "CQV_DialogTavrelProperties.h"
#include "CQV_Ecu.h"
#include "CalibrationAge.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "MessageBox.h"
#include "StringTable.h"
#include "Text.h"

#include <optional>

namespace {

// From this release on the unit reports its date text and the scanner's
// firmware version.
constexpr std::uint16_t kVersionsRelease = 36;
// A calibration this many days old or older is due again.
constexpr long kRecalibrationDays = 366;

std::wstring NotAvailable() { return platform::LoadString(IDS_NOT_AVAILABLE); }

// Day, month and year of a real calibration date; "Not available" for none
// or an impossible one.
std::wstring DateText(const std::optional<std::chrono::year_month_day>& date) {
  if (!date) return NotAvailable();
  return platform::FormatMessage(L"%02d/%02d/%04d", static_cast<unsigned>(date->day()),
                                 static_cast<unsigned>(date->month()), static_cast<int>(date->year()));
}

}  // namespace

void CQVTDVApp::PropertiesWindow(QWidget* parent) {
  if (!IsConnected()) BeginSensor(true);
  CQV_CalibQD calibration;
  if (!calibration.Read(GetCurrentCalibrationName(), false)) {
    EcuTrace(L"PropertiesWindow : pas de calibration courante\n");
    return;
  }
  ScannerProperties values;
  values.model = calibration.GetModelName();
  values.serialNumber = calibration.GetSerialNumber();
  values.calibrationDate = DateText(CalibrationDate(calibration));
  values.release = m_nRelease != 0 ? platform::FormatIntW(m_nRelease) : NotAvailable();
  values.releaseDate = NotAvailable();
  values.firmwareVersion = NotAvailable();
  if (m_nRelease >= kVersionsRelease) {
    std::wstring date;
    if (m_pEcu && m_pEcu->GetEcuDate(date)) values.releaseDate = date;
    int version = 0;
    if (m_pEcu && m_pEcu->GetScannerFirmwareVersion(version)) values.firmwareVersion = platform::FormatIntW(version);
  }
  // A date to come, or none, gives no warning.
  const std::optional<long> age = CalibrationAgeDays(calibration);
  if (age && *age >= kRecalibrationDays) values.warning = platform::LoadString(IDS_RECALIBRATION_WARNING);
  values.wParameter = calibration.HasHeightTerms();
  values.halo = GetBlueLed() != 0;
  values.automaticVideo = GetAutomaticVideoSetupAvailable() != 0;
  values.delta = GetAutomaticVideoSetupDelta();
  values.continuousMode = GetTavrelContinuousMode() != 0;

  CQV_DialogTavrelProperties dialog(*this, parent);
  dialog.SetValues(values);
  if (dialog.DoModal() != platform::IDOK) return;
  const ScannerProperties& chosen = dialog.GetValues();
  SetBlueLed(chosen.halo ? 1 : 0);
  SetAutomaticVideoSetupAvailable(chosen.automaticVideo ? 1 : 0);
  SetAutomaticVideoSetupDelta(chosen.delta);
  SetTavrelContinuousMode(chosen.continuousMode ? 1 : 0);
}
