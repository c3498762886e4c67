// The sphere calibration of a host's own scans, the export of its lines as a
// TAZ scan, and the positioning toolpaths.
#include "CQVToolkitApp.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "CQV_CameraPoint.h"
#include "CQV_ZEBFile.h"
#include "Files.h"
#include "IdentSettings.h"
#include "IdentTexts.h"
#include "LastError.h"
#include "LineListStripes.h"
#include "NamedSettings.h"
#include "SphereIdentification.h"
#include "Text.h"
#include "Toolpath.h"

namespace {

constexpr char kScanFile[] = "sphere_cal.taz";
constexpr char kDumpFile[] = "sphere_cal.zeb";
// The identification needs this many lines, and this many points among the lines it uses.
constexpr int kMinLines = 4;
constexpr int kMinPoints = 50;
constexpr double kTolerance = 0.0001;
// A larger residual (mm) means the sphere does not fit the lines.
constexpr double kMaxResidual = 0.2;
constexpr int kMaxCapSide = 6;
// Bytes of one point of the dump: line position (16 bits) and x, y, z as floats.
constexpr std::size_t kDumpRecordSize = 14;

bool Fail(std::int32_t code, const char* trace) {
  std::fputs(trace, stdout);
  SetLastErrorCode(code);
  return false;
}

// A file of the hardware folder (of the current folder when none is set).
std::string HardwareFile(const std::string& name) { return platform::JoinPath(GetHardwareFolder(), name); }

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
  for (int k = 0; k < size; ++k) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

// The dump of the points the identification receives: per point the position
// of its line in the host's list (from 0, low 16 bits) and x, y, z in the
// scanner's frame as 32-bit floats, little-endian, without header.
void WriteIdentificationDump(const std::string& path, const IdentStripeTables& tables) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(tables.points.GetRowCount()) * kDumpRecordSize);
  for (int i = 0; i < tables.points.GetRowCount(); ++i) {
    const auto line = static_cast<std::uint16_t>((static_cast<long long>(tables.points.GetAt(0, i)) - 1) * tables.step);
    PutLittleEndian(bytes, line, 2);
    for (int c = 2; c < 5; ++c) {
      PutLittleEndian(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(tables.points.GetAt(c, i))), 4);
    }
  }
  platform::AtomicFileWriter file;
  file.SetFlushToDisk(false);  // a scratch file: the call need not wait for the disk
  if (!file.Open(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
    std::printf("CQVToolkitApp::SphereCalibration : Sauvegarde dans le fichier %s impossible\n", path.c_str());
  }
}

// The error of an identification text and its trace: the diameter (660,
// 674), too few points (662, 677) or positions too close (672); 0 for the
// others.
std::int32_t SphereErrorOf(unsigned id) {
  switch (id) {
    case IDS_IDENT_CANNOT_IDENTIFY_DIAMETER:
    case IDS_IDENT_INCORRECT_DIAMETER:
      std::fputs("Sphere calibration error: Incorrect diameter.\n", stdout);
      return QV_ERR_SPHERE_DIAMETER;
    case IDS_IDENT_POSITIONS_NOT_VARIED:
    case IDS_IDENT_NOT_ENOUGH_DATA:
      std::fputs("Sphere calibration error: Not enough points.\n", stdout);
      return QV_ERR_SPHERE_NOT_ENOUGH_POINTS;
    case IDS_IDENT_POSITIONS_TOO_CLOSE:
      std::fputs("Sphere calibration error: Positions too close.\n", stdout);
      return QV_ERR_SPHERE_POSITIONS_TOO_CLOSE;
    default:
      return 0;
  }
}

// The SphereDiameter setting read as a number (0 when it holds none).
double StoredSphereDiameter() {
  double diameter = 0.0;
  if (!platform::ScanDouble(GetSphereDiameter(), diameter).matched) diameter = 0.0;
  return diameter;
}

}  // namespace

bool CQVToolkitApp::SphereCalibration(const QV_LINE_NODE* lines, double centre[3], double* residual,
                                      double mounting[16], bool orientation, std::int32_t capSide,
                                      double diameter) {
  if (residual != nullptr) *residual = -1.0;
  if (lines == nullptr) return Fail(QV_ERR_SPHERE_NOT_ENOUGH_POINTS, "Scan vide !!!\n");
  if (centre == nullptr || mounting == nullptr) return Fail(QV_ERR_INTERNAL_ERROR, "Erreur : parametre nul\n");
  // Any other side would keep no point and fail as if the points were too few.
  if (capSide < 0 || capSide > kMaxCapSide) return Fail(QV_ERR_INDEX_OVER_RANGE, "Erreur : cote de calotte inconnu\n");

  const LineListStripes stripes(lines);
  CQV_Matrix estimate(mounting);
  SaveAsTAZ(HardwareFile(kScanFile), stripes, estimate);
  // The lines are thinned by the MAXLASERLINE of the model's section; the
  // identification then reads the whole tuning.
  const IdentSettingsFile settings = CurrentIdentSettings();
  IdentStripeTables tables = BuildIdentStripeTables(estimate, orientation, ReadIdentMaxLaserLine(settings), stripes);
  if (stripes.GetStripeCount() < kMinLines || tables.points.GetRowCount() < kMinPoints)
    return Fail(QV_ERR_SPHERE_NOT_ENOUGH_POINTS, "Pas assez de points\n");
  WriteIdentificationDump(HardwareFile(kDumpFile), tables);

  // The first error of a run is the one the host reads (a failed initial
  // solution sends its own text before 662).
  std::int32_t code = 0;
  const CQV_LMSIdent::Message message = [&code](unsigned id, const std::wstring&) {
    const std::int32_t error = SphereErrorOf(id);
    if (code == 0) code = error;
  };
  CQV_Point found;
  double sigma = 0.0;
  if (!IdentifyScannerMounting(estimate, found, sigma, tables.points, tables.positions, diameter, orientation,
                               capSide, kTolerance, nullptr, message, settings)) {
    // A refinement that did not converge sends no error of its own.
    SetLastErrorCode(code != 0 ? code : QV_ERR_SPHERE_RESIDUAL);
    return false;
  }
  centre[0] = found.x;
  centre[1] = found.y;
  centre[2] = found.z;
  std::memcpy(mounting, estimate.GetElements(), 16 * sizeof(double));
  if (residual != nullptr) *residual = sigma;
  if (!(sigma <= kMaxResidual)) {
    std::printf("Sphere calibration error: residual %f above %f.\n", sigma, kMaxResidual);
    SetLastErrorCode(QV_ERR_SPHERE_RESIDUAL);
    return false;
  }
  return true;
}

void CQVToolkitApp::SaveAsTAZ(const std::string& path, const CQV_IdentStripeSource& lines, const CQV_Matrix& matrix) {
  int totalPoints = 0;
  for (int s = 0; s < lines.GetStripeCount(); ++s) totalPoints += lines.GetStripePointCount(s);
  if (totalPoints == 0) {
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::remove(path, error))
      std::printf("CQVToolkitApp::SaveAsTAZ : Le fichier %s ne peut pas \xC3\xAAtre effac\xC3\xA9\n", path.c_str());
    return;
  }
  // The scan keeps the lines' points as they are, in the carrier's frame;
  // the matrix goes into the info block, as in the positioning window's
  // sphere scans.
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  file.SetFlushToDisk(false);  // a scratch copy: the call need not wait for the disk
  CQV_File::InfoBlock info{};
  std::memcpy(info.data(), matrix.GetElements(), info.size());
  bool ok = file.OpenFile(CQV_File::modeCreate) && file.WriteCommentChunk(L"ScanFromSDK") &&
            file.WriteInfoChunk(info) && file.WriteHeaderChunk();
  std::unique_ptr<CQV_BoundingBox> box;
  int stripes = 0;
  std::vector<CQV_Point> points;
  CQV_Matrix pose;
  for (int s = 0; ok && s < lines.GetStripeCount(); ++s) {
    lines.GetStripe(s, points, pose);
    if (points.empty()) continue;
    CQV_ListPoint list;
    for (const CQV_Point& p : points) {
      list.Add(std::make_unique<CQV_CameraPoint>(p, 1));
      if (box == nullptr) box = std::make_unique<CQV_BoundingBox>(p, p);
      box->Extend(p);
    }
    ok = file.WriteStripeChunk(list, pose * matrix);
    ++stripes;
  }
  if (!(ok && file.UpdateHeaderChunk(*box, totalPoints, stripes) && file.CloseFile()))
    std::printf("CQVToolkitApp::SaveAsTAZ : Sauvegarde dans le fichier %s impossible\n", path.c_str());
}

bool CQVToolkitApp::GetPositioningToolpath(double diameter, std::int32_t* rowCount, double* rows) {
  if (!m_bInitialised)
    return Fail(QV_ERR_NOT_INITIALIZED, "Erreur : toolkit non initialise (QV_GetPositioningToolpath)\n");
  if (rowCount == nullptr) return Fail(QV_ERR_INTERNAL_ERROR, "Erreur : parametre nul (QV_GetPositioningToolpath)\n");
  if (!PrepareSensor(true)) return false;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  if (driver.GetSensorParameters == nullptr) {
    std::printf("Scanner does not support '%s' functionnality\n", "GetSensorParameters");
    SetLastErrorCode(QV_ERR_NOT_IMPLEMENTED);
    return false;
  }
  QV_SENSOR_PARAMETERS parameters{};
  if (driver.GetSensorParameters(&parameters) == 0)
    return Fail(QV_ERR_SENSOR_PARAMETERS, "Erreur : GetSensorParameters (QV_GetPositioningToolpath)\n");
  const std::string model(parameters.szModel, strnlen(parameters.szModel, sizeof parameters.szModel));

  // The model names a file of the hardware folder, nothing elsewhere: a plain
  // file name, as a calibration name is.
  const std::string folder = GetHardwareFolder();
  const std::string name = model + ".txt";
  const std::optional<std::string> found = platform::ResolveNoCase(folder.empty() ? "." : folder, name);
  std::vector<ToolpathRow> toolpath;
  if (!IsCalibrationFileName(name) || !found || !ImportToolpath(*found, toolpath))
    return Fail(QV_ERR_BAD_INSTALLATION, "Erreur : echec de ImportToolpath (QV_GetPositioningToolpath)\n");
  if (rows != nullptr) {
    if (toolpath.size() > static_cast<std::size_t>(std::max(*rowCount, 0)))
      return Fail(QV_ERR_NOT_ENOUGH_MEMORY, "Erreur : tableau trop petit (QV_GetPositioningToolpath)\n");
    AdjustToolpathToSphere(toolpath, diameter == -1.0 ? StoredSphereDiameter() : diameter);
    for (std::size_t i = 0; i < toolpath.size(); ++i) std::memcpy(rows + 4 * i, toolpath[i].data(), 4 * sizeof(double));
  }
  *rowCount = static_cast<std::int32_t>(std::min<std::size_t>(toolpath.size(), INT32_MAX));
  return true;
}
