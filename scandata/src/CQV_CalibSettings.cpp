#include "CQV_CalibSettings.h"

namespace {

// Without a host's settings: no hardware folder, no current calibration,
// nowhere to store one, and calibration files.
class NoCalibSettings : public CQV_CalibSettings {
public:
  std::wstring GetHardWarePath() override { return {}; }
  std::wstring GetCurrentMire() override { return {}; }
  bool SetCurrentMire(const std::wstring&) override { return false; }
  std::uint32_t GetCalibrationMethod() override { return 1; }
};

NoCalibSettings g_noSettings;
CQV_CalibSettings* g_settings = nullptr;

}  // namespace

CQV_CalibSettings& CQV_CalibSettings::Current() {
  return g_settings ? *g_settings : g_noSettings;
}

void CQV_CalibSettings::Install(CQV_CalibSettings* settings) { g_settings = settings; }
