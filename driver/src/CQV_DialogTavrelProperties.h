// The scanner properties window (dialog 11013, "Scanner properties"): the
// scanner's identity from its calibration, the versions of the control
// unit's programs, the recalibration warning (the calibration date in red
// while it shows), and four driver settings: the working-distance halo,
// automatic video settings with their tolerance (Delta), continuous
// acquisition. A modal dialog; F12 reveals the hidden "Production" button,
// which opens the factory tools window.
#pragma once

#include "TemplateDialog.h"

#include <cstdint>
#include <string>

class CQVTDVApp;

// What the window shows and edits.
struct ScannerProperties {
  std::wstring model;
  std::wstring serialNumber;
  std::wstring calibrationDate;
  std::wstring release;          // the unit's program release
  std::wstring releaseDate;      // the date text the unit reports
  std::wstring firmwareVersion;  // the scanner's firmware version
  bool wParameter = false;       // the calibration carries the height terms
  std::wstring warning;          // the recalibration warning, empty for none
  bool halo = false;             // BlueLed
  bool automaticVideo = false;   // AutomaticVideoSetupAvailable
  double delta = 1.0;            // AutomaticVideoSetupDelta
  bool continuousMode = false;   // TavrelContinuousMode
};

class CQV_DialogTavrelProperties : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 11013;
  enum : int {
    kModel = 11021,
    kSerialNumber = 11022,
    kCalibrationDate = 11023,
    kRelease = 11024,
    kWParameter = 11025,
    kFirmwareVersion = 11026,
    kReleaseDate = 11027,
    kWarning = 11029,
    kHalo = 11020,
    kAutomaticVideo = 1330,
    kContinuousMode = 1331,
    kDelta = 1426,
    kDeltaLabel = 1427,
    kProduction = 11019,
  };

  CQV_DialogTavrelProperties(CQVTDVApp& app, QWidget* parent);

  // Stores the values before the dialog runs; after OK they hold the
  // user's settings.
  void SetValues(const ScannerProperties& values) { m_values = values; }
  const ScannerProperties& GetValues() const { return m_values; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  bool OnCommand(int id, unsigned code) override;
  bool PreTranslateKeyDown(std::uint32_t virtualKey) override;

 private:
  CQVTDVApp& m_app;  // the factory tools window works through it
  ScannerProperties m_values;
};
