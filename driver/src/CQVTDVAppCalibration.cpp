// Answers that depend on the current calibration: the stripe width, whether
// the calibration is done, the sensor parameters; the calibration services
// of the host: the selection window, the list of calibration files, the
// calibration handed to a raw scan file and the fusion grid written back
// into the current calibration target.
#include "CQVTDVApp.h"

#include "CQV_CalibQD.h"
#include "CQV_HOVFile.h"
#include "CQV_Mire.h"
#include "CalibrationFolder.h"
#include "CalibrationStrings.h"
#include "DriverSettings.h"
#include "EcuTrace.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "SensorModel.h"
#include "StringTable.h"
#include "Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <span>

namespace {

// The calibration files the host may choose from, as the list shows them.
constexpr const wchar_t* kCalibrationListPattern = L"*.CAL*";

bool UsesCalibrationFiles() { return DriverSettingsRecord()->CalibrationMethod == 1; }

// The current calibration target, loaded; false (with a trace of the
// archive error) when there is none or it does not read.
bool LoadCurrentTarget(CQV_Mire& mire) {
  std::wstring name;
  return mire.GetCurrent(name) && !name.empty() && mire.TryLoad(name);
}

// The grid of a fusion object as cells.
std::span<const FusionMapCell> GridOf(const CQV_Fusion& fusion, int& U, int& V) {
  const FusionMapCell* cells = fusion.GetMap(U, V);
  return cells ? std::span<const FusionMapCell>(cells, static_cast<std::size_t>(U) * V)
               : std::span<const FusionMapCell>();
}

}  // namespace

double CQVTDVApp::GetWidthStripe() {
  if (!UsesCalibrationFiles()) {
    CQV_Mire mire;
    return LoadCurrentTarget(mire) ? mire.GetGeometry().stripeWidth : 0.0;
  }
  CQV_CalibQD calibration;
  if (!calibration.Read(GetCurrentCalibrationName(), false)) return 0.0;
  const std::optional<SensorModel> model = FindSensorModel(calibration.GetModelName());
  return model ? model->stripeWidth : 0.0;
}

bool CQVTDVApp::CalibrationIsDone() {
  if (GetCalibrationMethod() == 1) return true;
  CQV_Mire mire;
  return LoadCurrentTarget(mire) && mire.AreCoefficientsValid();
}

bool CQVTDVApp::GetSensorParameters(QV_SENSOR_PARAMETERS* parameters) {
  if (parameters == nullptr || !m_pEcu) return false;
  return m_SensorParameters.Fill(*parameters);
}

void CQVTDVApp::RestartVideoSetup() {
  if (!IsVideoSetupVisible()) return;
  CloseVideoSetup();
  VideoSetup(true, nullptr, m_pVideoKey, m_pVideoClosed);
}

bool CQVTDVApp::CalibrationSetup() { return m_CmdManager.RunCommandLine(kSelectCalibrationCommand) == 1; }

bool CQVTDVApp::GetCalibrationFileList(QV_CALIBRATION_LIST* list) const {
  if (list == nullptr) return false;
  list->one = 1;
  list->count = 0;
  list->currentOffset = -1;
  list->bytesUsed = 0;
  const std::wstring current = GetCurrentCalibrationName();
  for (const std::wstring& name : ListCalibrationFiles(kCalibrationListPattern)) {
    const std::string bytes = platform::WideToCp1252(name);
    // The name and its ending 0 must fit before the record's end.
    if (offsetof(QV_CALIBRATION_LIST, names) + list->bytesUsed + bytes.size() + 1 >= sizeof *list) return false;
    std::memcpy(list->names + list->bytesUsed, bytes.c_str(), bytes.size() + 1);
    if (name == current) list->currentOffset = list->bytesUsed;
    list->bytesUsed += static_cast<std::int32_t>(bytes.size() + 1);
    ++list->count;
  }
  return true;
}

bool CQVTDVApp::StoreCalibration(CQV_HOVFile* file) {
  RegisterCalibrationStrings();
  if (file == nullptr) return false;
  if (UsesCalibrationFiles()) {
    const std::wstring name = GetCurrentCalibrationName();
    if (name.empty()) {
      DoMessageBox(platform::LoadString(IDS_NO_CALIBRATION_FILE), platform::MB_OK | platform::MB_ICONERROR);
      return false;
    }
    CQV_CalibQD calibration;
    if (!calibration.Read(name, false)) return false;
    file->SetCalibration(calibration);
    return true;
  }
  CQV_Mire mire;
  std::wstring name;
  if (!mire.GetCurrent(name)) {
    DoMessageBox(platform::LoadString(IDS_NO_CURRENT_TARGET), platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (name.empty() || !mire.TryLoad(name)) {
    DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_TARGET_NOT_READ), name),
                 platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  if (!mire.AreCoefficientsValid()) {
    DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_TARGET_NOT_CALIBRATED), name),
                 platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  // The file takes camera count x K coefficients: a target holds two cameras.
  if (file->GetCameraCount() != CQV_Mire::kCameras) {
    EcuTrace(L"StoreCalibration : le fichier a %d cameras, la mire 2\n", file->GetCameraCount());
    return false;
  }
  int U = 0;
  int V = 0;
  const std::span<const FusionMapCell> grid = GridOf(mire.GetFusion(), U, V);
  const auto& table = mire.GetCoefficients();
  if (m_nOffset == 0) return file->SetCoefficientBlock(mire.GetCoefficientCount(), table.data(), U, V, grid);
  // Valid coefficients come 8 per camera (a target holds no other count):
  // per camera its 8, then the two constants of the target's kind.
  constexpr int K = CQV_Mire::kCoefficientsPerCamera + 2;
  const CQV_Mire::Geometry geometry = mire.GetGeometry();
  double withOffsets[CQV_Mire::kCameras * K];
  for (int camera = 0; camera < CQV_Mire::kCameras; ++camera) {
    double* out = withOffsets + camera * K;
    std::copy_n(table.data() + camera * CQV_Mire::kCoefficientsPerCamera, CQV_Mire::kCoefficientsPerCamera, out);
    out[K - 2] = geometry.first;
    out[K - 1] = geometry.second;
  }
  return file->SetCoefficientBlock(K, withOffsets, U, V, grid);
}

bool CQVTDVApp::UpdateCalibration(CQV_HOVFile* file) {
  if (UsesCalibrationFiles()) return true;
  try {
    CQV_Mire mire;
    std::wstring name;
    if (file == nullptr || !mire.GetCurrent(name) || name.empty() || !mire.Load(name)) return false;
    int U = 0;
    int V = 0;
    const std::span<const FusionMapCell> grid = GridOf(file->GetFusion(), U, V);
    // Without a grid there is nothing to write back; the target keeps its own.
    if (grid.empty()) return false;
    mire.GetFusion().SetMapSize(U, V, grid);
    return mire.Save();
  } catch (const std::exception& exception) {
    std::printf("Sorry, can not update calibration parameters because of this error: %s\n", exception.what());
    std::fflush(stdout);
  }
  return false;
}
