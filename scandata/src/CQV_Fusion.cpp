// CQV_Fusion: construction, the settings file, the homographies and the
// correction map.
#include "CQV_Fusion.h"

#include <algorithm>
#include <cmath>

#include "CQV_CalibSettings.h"
#include "CQV_IniFile.h"
#include "CQV_ListPoint.h"
#include "CQV_String.h"
#include "Files.h"
#include "FusionInternals.h"
#include "IniProfile.h"
#include "Text.h"

#ifdef XELTO_DRIVER_BUILD
#include "Archive.h"
#endif

namespace {

// One key of the settings file (its text cut as CQV_IniFile cuts it): reads
// it as a number and answers it when it passes the key's check.
template <typename T>
bool ReadKey(const platform::IniReader& ini, const wchar_t* key, bool (*accepted)(T), T& setting) {
  // The value is cut to CQV_IniFile::kMaxValueLength before parsing. Whenever this returns false,
  // for a missing, empty, non-numeric or rejected value, the setting keeps the value it had.
  std::wstring text = ini.GetString(L"FUSION", key, L"");
  if (text.size() > CQV_IniFile::kMaxValueLength) text.resize(CQV_IniFile::kMaxValueLength);
  const CQV_String value(text);
  if (value.empty() || !value.IsNumber()) return false;
  T number{};
  if constexpr (std::is_same_v<T, int>) {
    if (!value.ToInt(number)) return false;
  } else {
    if (!value.ToDouble(number)) return false;
  }
  // Each check is a strict range except where written otherwise. For example, Length rejects
  // 4095.0, and Percent rejects 1.0 but accepts 100.0.
  if (!accepted(number)) return false;
  setting = number;
  return true;
}

bool Length(double x) { return x > 0.0 && x < 4095.0; }
bool Angle(double x) { return x > 0.0 && x < 90.0; }
bool Flag(int n) { return n == 0 || n == 1; }
// Any accepts every integer, so CLEAN_MODE = 2 is read and later clears cleanMode, because only 1
// sets it.
bool Any(int) { return true; }
bool Percent(double x) { return x > 1.0 && x <= 100.0; }
bool MapSize(int n) { return n > 1 && n < 255; }
bool Gap(double x) { return x > 0.0 && x < 15.0; }
bool Weight(double x) { return x > 2.0 && x < 65535.0; }
bool Decimation(int n) { return n > 0 && n < 100; }

}  // namespace

// The constructor's compress percent and source mode are only defaults. ReadSettings overwrites
// them when the file holds acceptable COMPRESS_PERCENT or SOURCE keys.
CQV_Fusion::CQV_Fusion(CQV_File* file, double compressPercent, int sourceMode)
    : m_file(file), m_mapU(m_settings.radiusCells), m_mapV(m_settings.angleCells) {
  m_settings.compressPercent = compressPercent;
  m_settings.sourceMode = sourceMode;
}

CQV_Fusion::~CQV_Fusion() = default;

// With no hardware path the bare file name is returned. Otherwise a file of that name in any
// letter case inside the hardware directory is preferred, and failing that the joined path is
// returned.
std::string CQV_Fusion::SettingsFilePath() {
  const std::string hardware = platform::WideToUtf8(CQV_CalibSettings::Current().GetHardWarePath());
  if (hardware.empty()) return kSettingsFileName;
  const std::optional<std::string> found = platform::ResolveNoCase(hardware, kSettingsFileName);
  return found ? *found : platform::JoinPath(hardware, kSettingsFileName);
}

bool CQV_Fusion::ReadIniFile() {
  // The file is read once for all its keys.
  return ReadSettings(platform::IniReader(SettingsFilePath()));
}

bool CQV_Fusion::ReadSettings(const platform::IniReader& ini) {
  FusionSettings& s = m_settings;
  // CLEAN_MODE is read as an integer, starting from the current flag, so an absent key leaves the
  // flag unchanged.
  int clean = s.cleanMode ? 1 : 0;
  // The radius cells are U and the angle cells V, as everywhere else.
  const bool read[] = {
      ReadKey(ini, L"DISTANCE_SOURCE_FOR_NDSA", Length, s.sourceDistance[0]),
      ReadKey(ini, L"DISTANCE_SOURCE_FOR_NDSB", Length, s.sourceDistance[1]),
      ReadKey(ini, L"WIDTH_BOTTOM_FIELD_FOR_NDSA", Length, s.bottomWidth[0]),
      ReadKey(ini, L"WIDTH_BOTTOM_FIELD_FOR_NDSB", Length, s.bottomWidth[1]),
      ReadKey(ini, L"BOTTOM_FIELD_TOLERANCE", Length, s.bottomTolerance),
      ReadKey(ini, L"ANGLE_PARASITE", Angle, s.parasiteAngle),
      ReadKey(ini, L"DEBUG_MODE", Flag, s.debugMode),
      ReadKey(ini, L"DEBUG_STRIPE_NUMBER", Any, s.debugStripeNumber),
      ReadKey(ini, L"COMPRESS_PERCENT", Percent, s.compressPercent),
      ReadKey(ini, L"SOURCE", Flag, s.sourceMode),
      ReadKey(ini, L"U_MAP_SIZE", MapSize, s.radiusCells),
      ReadKey(ini, L"V_MAP_SIZE", MapSize, s.angleCells),
      ReadKey(ini, L"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSA", Gap, s.gapLimit[0]),
      ReadKey(ini, L"GAP_LIMIT_BETWEEN_TWO_CAMERA_FOR_NDSB", Gap, s.gapLimit[1]),
      ReadKey(ini, L"CLEAN_MODE", Any, clean),
      ReadKey(ini, L"WEIGHTS_LIMIT", Weight, s.weightLimit),
      ReadKey(ini, L"DECIMATION", Decimation, s.decimation),
  };
  s.cleanMode = clean == 1;
  // These sizes are the ones SetMapSize keeps when Init passes U or V as zero.
  m_mapU = s.radiusCells;
  m_mapV = s.angleCells;
  m_settingsRead = true;
  // True when at least one key was accepted, and false when none was, for example when the file is
  // absent.
  return std::find(std::begin(read), std::end(read), true) != std::end(read);
}

bool CQV_Fusion::ImageToPlane(int camera, double l, double c, PlanePoint& out) const {
  out = {};
  if (!m_setUp || camera < 0 || camera > 1) return false;
  const Coefficients& a = m_coefficients[static_cast<std::size_t>(camera)];
  // The mapping is a projective transform with the column as x and the row as y. With a0 = a4 = 1
  // and every other coefficient 0, d is 1 and (c, l) maps to (c, l) unchanged. On failure out
  // stays zeroed.
  const double d = a[6] * c + a[7] * l + 1.0;
  if (d == 0.0) return false;
  out = {(a[0] * c + a[1] * l + a[2]) / d, (a[3] * c + a[4] * l + a[5]) / d};
  return fusion::IsFinite(out);
}

// u d = a0 c + a1 l + a2 and v d = a3 c + a4 l + a5 with d = a6 c + a7 l + 1:
// two linear equations in (c, l).
bool CQV_Fusion::PlaneToImage(int camera, double u, double v, double& l, double& c) const {
  l = c = 0.0;
  if (!m_setUp || camera < 0 || camera > 1) return false;
  const Coefficients& a = m_coefficients[static_cast<std::size_t>(camera)];
  // Moving the terms gives (a0 - u a6) c + (a1 - u a7) l = u - a2, and the same form in v. The
  // pair is solved by Cramer's rule below.
  const double m00 = a[0] - u * a[6], m01 = a[1] - u * a[7], r0 = u - a[2];
  const double m10 = a[3] - v * a[6], m11 = a[4] - v * a[7], r1 = v - a[5];
  const double determinant = m00 * m11 - m01 * m10;
  if (determinant == 0.0) return false;
  const double column = (r0 * m11 - m01 * r1) / determinant;
  const double row = (m00 * r1 - r0 * m10) / determinant;
  if (!std::isfinite(column) || !std::isfinite(row)) return false;
  l = row;
  c = column;
  return true;
}

bool CQV_Fusion::SetMapSize(int U, int V, std::span<const FusionMapCell> cells) {
  if (U != 0) m_mapU = U;
  if (V != 0) m_mapV = V;
  const bool inRange = m_mapU >= kMinMapSize && m_mapU <= kMaxMapSize && m_mapV >= kMinMapSize &&
                       m_mapV <= kMaxMapSize;
  const std::size_t count = inRange ? static_cast<std::size_t>(m_mapU) * static_cast<std::size_t>(m_mapV) : 0;
  // Supplied cells must number exactly U times V. Any mismatch or out-of-range size empties the
  // map and zeroes the steps, so CellOf rejects every point afterwards.
  if (!inRange || (!cells.empty() && cells.size() != count)) {
    m_mapU = m_mapV = 0;
    m_map.clear();
    m_radiusStep = m_angleStep = 0.0;
    return false;
  }
  if (cells.empty()) {
    m_map.assign(count, FusionMapCell{});
  } else {
    m_map.assign(cells.begin(), cells.end());
  }
  for (FusionMapCell& cell : m_map) {
    // A cell with a non-finite value or a negative weight restarts as an empty cell, with both gap
    // and weight at 0.
    if (!std::isfinite(cell.gap) || !std::isfinite(cell.weight) || cell.weight < 0.0) cell.gap = cell.weight = 0.0;
  }
  // The radius and angle of every cell, including loaded ones, are recomputed from the current
  // ranges. Those ranges must already be set, which Init does by running ComputeSetup first.
  SetMapCoordinates();
  return true;
}

void CQV_Fusion::SetMapCoordinates() {
  // For example, with rMin 100, rMax 200 and U 11, the step is 10 and cell i = 3 lies at radius
  // 130.
  m_radiusStep = (m_rMax - m_rMin) / (m_mapU - 1);
  m_angleStep = (m_tMax - m_tMin) / (m_mapV - 1);
  for (int j = 0; j < m_mapV; ++j) {
    for (int i = 0; i < m_mapU; ++i) {
      // The cells are stored row by row, with the radius index varying fastest.
      FusionMapCell& cell = m_map[static_cast<std::size_t>(i + j * m_mapU)];
      cell.radius = m_rMin + i * m_radiusStep;
      // This equals tMin + j step, but anchored at the top, so the last row lands exactly on tMax
      // without accumulated rounding.
      cell.angle = m_tMax - (m_mapV - 1 - j) * m_angleStep;
    }
  }
}

const FusionMapCell* CQV_Fusion::GetMap(int& U, int& V) const {
  U = m_mapU;
  V = m_mapV;
  return m_map.empty() ? nullptr : m_map.data();
}

double CQV_Fusion::GetMapFillRate() const {
  if (m_map.empty()) return 0.0;
  double sum = 0.0;
  for (const FusionMapCell& cell : m_map) sum += cell.weight;
  const double mean = sum / static_cast<double>(m_map.size());
  // The mean weight is expressed as a percentage of the weight limit. For example, weights 10, 0,
  // 0 and 30 with a limit of 100 give a mean of 10 and a rate of 10.
  return mean == 0.0 ? 0.0 : mean * 100.0 / m_settings.weightLimit;
}

double CQV_Fusion::GetMapRms() const {
  double sum = 0.0;
  int count = 0;
  for (const FusionMapCell& cell : m_map) {
    // Cells with a zero gap, learned or never touched, are left out of the root mean square.
    if (cell.gap == 0.0) continue;
    sum += cell.gap * cell.gap;
    ++count;
  }
  return count == 0 ? 0.0 : std::sqrt(sum / count);
}

namespace {

// The four cells of a bilinear patch, in the order (i, j), (i, j+1),
// (i+1, j+1), (i+1, j), with their bilinear weights.
struct Patch {
  std::array<std::size_t, 4> index{};
  std::array<double, 4> weight{};
};

bool MakePatch(const std::vector<FusionMapCell>& map, int U, int V, int i, int j, double radius, double angle,
               Patch& patch) {
  // Cell (i, j) must have a neighbour at i + 1 and at j + 1, so the last row and column cannot
  // start a patch.
  if (map.empty() || i < 0 || j < 0 || i + 1 >= U || j + 1 >= V) return false;
  const auto at = [U](int a, int b) { return static_cast<std::size_t>(a + b * U); };
  patch.index = {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)};
  const FusionMapCell& c00 = map[patch.index[0]];
  // s measures the radius between columns i and i + 1, and t measures the angle between rows j and
  // j + 1, each from 0 to 1 across the patch.
  const double s = (radius - c00.radius) / (map[patch.index[2]].radius - c00.radius);
  const double t = (angle - c00.angle) / (map[patch.index[1]].angle - c00.angle);
  if (!std::isfinite(s) || !std::isfinite(t)) return false;
  // The four weights always sum to 1. For example, s = 0.25 and t = 0.5 give 0.375, 0.125, 0.125
  // and 0.375.
  patch.weight = {(1 - s) * (1 - t), (1 - s) * t, s * t, s * (1 - t)};
  return true;
}

}  // namespace

double CQV_Fusion::InterpolateMap(int i, int j, double radius, double angle) const {
  Patch patch;
  if (!MakePatch(m_map, m_mapU, m_mapV, i, j, radius, angle, patch)) return 0.0;
  double gap = 0.0;
  for (int k = 0; k < 4; ++k) gap += patch.weight[k] * m_map[patch.index[k]].gap;
  return gap;
}

void CQV_Fusion::UpdateMap(int i, int j, double radius, double angle, double d) {
  Patch patch;
  if (!std::isfinite(d) || !MakePatch(m_map, m_mapU, m_mapV, i, j, radius, angle, patch)) return;
  for (int k = 0; k < 4; ++k) {
    FusionMapCell& cell = m_map[patch.index[k]];
    // Each cell moves by its share of d divided by one more than its weight, which gives a running
    // mean. For example, with share 0.5 and d = 2, a cell of weight 0 moves by 1 and a cell of
    // weight 3 by 0.25.
    cell.gap += d * patch.weight[k] / (cell.weight + 1.0);
  }
  for (std::size_t index : patch.index)
    if (m_map[index].weight < m_settings.weightLimit) m_map[index].weight += 1.0;
}

#ifdef XELTO_DRIVER_BUILD
void CQV_Fusion::SerializeGrid(platform::Archive& archive) {
  if (m_map.empty()) return;
  if (archive.IsStoring()) {
    // The length counts 4 bytes for the two 16-bit sizes plus 32 bytes per cell for its four
    // doubles.
    archive << kGridBlockType << static_cast<std::uint32_t>(32 * m_map.size() + 4);
    archive << static_cast<std::uint16_t>(m_mapU) << static_cast<std::uint16_t>(m_mapV);
    for (const FusionMapCell& cell : m_map) archive << cell.gap << cell.weight << cell.radius << cell.angle;
    return;
  }
  std::uint16_t type = 0;
  std::uint32_t length = 0;
  archive >> type >> length;
  // A block of another type is passed over whole, using its own length.
  if (type != kGridBlockType) {
    archive.Skip(length);
    return;
  }
  std::uint16_t U = 0;
  std::uint16_t V = 0;
  archive >> U >> V;
  if (U < kMinMapSize || U > kMaxMapSize || V < kMinMapSize || V > kMaxMapSize)
    throw platform::ArchiveException(platform::ArchiveException::badSchema, "fusion grid of an invalid size");
  const std::size_t count = std::size_t{U} * V;
  if (length != 32 * count + 4)
    throw platform::ArchiveException(platform::ArchiveException::generic, "fusion grid of a wrong length");
  archive.Require(count, sizeof(FusionMapCell));
  std::vector<FusionMapCell> cells(count);
  for (FusionMapCell& cell : cells) archive >> cell.gap >> cell.weight >> cell.radius >> cell.angle;
  // The loaded radius and angle values are replaced here by ones recomputed from the current
  // ranges.
  SetMapSize(U, V, cells);
}
#endif
