/*
 * Reads and writes calibration targets in the calibration folder and tracks which one is current.
 * Serialize hands storing archives to Store and loading ones to Read; both walk the same field
 * order, and kTableOrder reorders the integer tables the same way on each side. Read stops early
 * for versions 1 and 2. Load parses into a fresh object and moves it in only after the whole read
 * succeeds. GetCurrent and SetCurrent move the file name between the object and the CurrentMire
 * setting.
 */
#include "CQV_Mire.h"

#include "Archive.h"
#include "EcuTrace.h"
#include "Files.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <algorithm>
#include <ctime>
#include <optional>

namespace {

constexpr const char* kFolderName = "CALIBRATION";
// Far above any real target (the largest grid is about 2 MB); a larger file
// is refused before it is read.
constexpr std::uint64_t kMaxFileBytes = 64ull << 20;
// The order of the integer tables in the file: T4, T5, T6, T1, T2, T3.
constexpr int kTableOrder[CQV_Mire::kTableCount] = {3, 4, 5, 0, 1, 2};
// The fusion of a target: compression 99 %, the laser source as origin.
constexpr double kFusionCompressPercent = 99.0;
constexpr int kFusionSourceMode = 0;

// The file of a plain name in the calibration folder, found without regard
// to case when the exact name is absent.
std::string MirePath(const std::string& folder, const std::string& name) {
  // When nothing matches regardless of case, the plain joined path is returned, so Save creates
  // the file under the name as given.
  const std::optional<std::string> found = platform::ResolveNoCase(folder, name);
  return found ? *found : platform::JoinPath(folder, name);
}

// Every refusal in Read goes through here; TryLoad catches it and Load lets it through.
[[noreturn]] void Refuse(const std::string& what) {
  throw platform::ArchiveException(platform::ArchiveException::badSchema, what);
}

}  // namespace

// Kind 0 has its own constants; every other value, negative ones included, gets the second set.
CQV_Mire::Geometry CQV_Mire::GeometryOfKind(std::int32_t kind) {
  if (kind != 0) return {-31.5, -145.0, 20.0};
  return {-19.0, -79.5, 60.0};
}

CQV_Mire::CQV_Mire() { Reset(); }
CQV_Mire::CQV_Mire(CQV_Mire&&) noexcept = default;
CQV_Mire& CQV_Mire::operator=(CQV_Mire&&) noexcept = default;
CQV_Mire::~CQV_Mire() = default;

void CQV_Mire::Reset() {
  m_nIdentifier = 0;
  m_fParameters = {};
  m_fFourthParameter = 0.0f;
  m_nTables = {};
  m_strName.clear();
  m_nKind = 0;
  m_nCoefficients = 0;
  m_pCoefficients = std::make_unique<std::array<double, kTableSize>>();
  m_dTolerance = kDefaultTolerance;
  for (auto& list : m_Lines) list = std::make_unique<CQV_ListLC>();
  m_nDate = 0;
  m_nVersion = kVersion;
  m_strFileName.clear();
  m_strCurrentName.clear();
  m_pFusion = std::make_unique<CQV_Fusion>(nullptr, kFusionCompressPercent, kFusionSourceMode);
}

// Lists are stored flat, group 0 first: group 1, index 2 is slot 7. at() throws std::out_of_range
// beyond slot 9, but index 5 to 9 in group 0 reaches group 1's lists.
const CQV_ListLC& CQV_Mire::GetLaserLine(int group, int index) const {
  return *m_Lines.at(static_cast<std::size_t>(group * kListsPerGroup + index));
}

bool CQV_Mire::AreCoefficientsValid() const {
  // A count above 8 would run past the 16-entry table, so it fails here. With count 8 all 16
  // doubles are checked; with count 3 only the first 6.
  if (m_nCoefficients == 0 || m_nCoefficients > kCoefficientsPerCamera) return false;
  const auto end = m_pCoefficients->begin() + kCameras * m_nCoefficients;
  return std::none_of(m_pCoefficients->begin(), end, [](double a) { return a == 0.0; });
}

bool CQV_Mire::HasGrid() const {
  int U = 0;
  int V = 0;
  // U and V only receive the map's size; the answer depends only on whether a map pointer comes
  // back.
  return m_pFusion->GetMap(U, V) != nullptr;
}

// --- File form -----------------------------------------------------------------------

void CQV_Mire::Serialize(platform::Archive& archive) {
  if (archive.IsStoring())
    Store(archive);
  else
    Read(archive);
}

std::uint32_t CQV_Mire::BlockSize() const {
  // The name counts one per UTF-16 unit. Each camera group then adds 10 plus 16 per point across
  // its five lists: 3 points in group 0 and none in group 1 give 289 + name + 58 + 10.
  std::uint32_t size = static_cast<std::uint32_t>(platform::WideToUtf16(m_strName).size()) + kFixedBlockSize;
  for (int group = 0; group < kCameras; ++group) {
    std::uint32_t points = 0;
    for (int k = 0; k < kListsPerGroup; ++k) points += static_cast<std::uint32_t>(GetLaserLine(group, k).GetSize());
    size += 10 + 16 * points;
  }
  return size;
}

void CQV_Mire::Store(platform::Archive& archive) {
  // Version and date are set before writing, so the object keeps the stamp it saved. The tag goes
  // out without its terminating NUL.
  m_nVersion = kVersion;
  m_nDate = static_cast<std::int64_t>(std::time(nullptr));
  archive.Write(kTag, sizeof kTag - 1);
  archive << std::uint8_t{0} << m_nVersion << kBlockType << BlockSize();
  archive << m_nIdentifier << m_nDate;
  for (float parameter : m_fParameters) archive << parameter;
  archive.WriteString(m_strName);
  archive << m_fFourthParameter << m_nKind;
  for (int table : kTableOrder)
    for (std::int32_t value : m_nTables[table]) archive << value;
  archive << m_nCoefficients;
  for (double coefficient : *m_pCoefficients) archive << coefficient;
  archive << m_dTolerance;
  for (auto& list : m_Lines) list->Serialize(archive);
  // The grid block is written only when the fusion has one; Read copes with its absence by
  // checking for remaining bytes.
  if (HasGrid()) m_pFusion->SerializeGrid(archive);
}

void CQV_Mire::Read(platform::Archive& archive) {
  // 16 tag bytes plus the 0 byte, so 17 bytes are skipped.
  archive.Skip(sizeof kTag - 1 + 1);  // the tag and the byte after it, not compared
  archive >> m_nVersion;
  if (m_nVersion < 1 || m_nVersion > kVersion)
    Refuse("calibration target of unknown version " + std::to_string(m_nVersion));
  std::uint16_t blockType = 0;
  std::uint32_t blockSize = 0;
  archive >> blockType >> blockSize;
  if (blockType != kBlockType) Refuse("calibration target block of type " + std::to_string(blockType));
  archive >> m_nIdentifier >> m_nDate;
  for (float& parameter : m_fParameters) archive >> parameter;
  m_strName = archive.ReadString();
  archive >> m_fFourthParameter >> m_nKind;
  for (int table : kTableOrder)
    for (std::int32_t& value : m_nTables[table]) archive >> value;
  archive >> m_nCoefficients;
  // A count of 0 passes here but never makes the coefficients valid, so the fusion is then left
  // uninitialised.
  if (m_nCoefficients != 0 && m_nCoefficients != kCoefficientsPerCamera)
    Refuse("calibration target with " + std::to_string(m_nCoefficients) + " coefficients per camera");
  for (double& coefficient : *m_pCoefficients) archive >> coefficient;
  // A version-1 file ends here, keeping the tolerance the object already had (0.05 after Reset)
  // and an uninitialised fusion.
  if (m_nVersion < 2) return;
  archive >> m_dTolerance;
  if (AreCoefficientsValid()) m_pFusion->Init(m_nCoefficients, m_pCoefficients->data());
  if (m_nVersion < 3) return;
  for (auto& list : m_Lines) list->Serialize(archive);
  // A writer without a grid writes no block: a file that ends here keeps
  // the grid of the set-up.
  if (HasGrid() && archive.Remaining() != 0) m_pFusion->SerializeGrid(archive);
}

// --- Files and the current target --------------------------------------------------

std::string CQV_Mire::Folder() {
  const std::string hardware = GetHardwareFolder();
  // With no hardware folder this is a bare relative name, resolved against the working directory.
  if (hardware.empty()) return kFolderName;
  const std::optional<std::string> found = platform::ResolveNoCase(hardware, kFolderName);
  return found ? *found : platform::JoinPath(hardware, kFolderName);
}

bool CQV_Mire::Load(const std::wstring& name) {
  const std::string fileName = platform::WideToUtf8(name);
  // Names that IsCalibrationFileName refuses never reach the file system.
  if (!IsCalibrationFileName(fileName)) return false;
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadWholeFile(MirePath(Folder(), fileName), bytes, kMaxFileBytes)) return false;
  // Parsing into a separate object means an exception from Serialize leaves *this as it was; the
  // move happens only after the whole read.
  CQV_Mire loaded;
  loaded.m_strFileName = name;
  platform::Archive archive(std::move(bytes));
  loaded.Serialize(archive);
  *this = std::move(loaded);
  return true;
}

bool CQV_Mire::TryLoad(const std::wstring& name, std::string* error) {
  try {
    return Load(name);
  } catch (const platform::ArchiveException& exception) {
    // Only archive errors are caught; any other exception passes to the caller.
    EcuTrace(L"CQV_Mire::Load(%s) : %s\n", name, platform::Utf8ToWide(exception.what()));
    if (error) *error = exception.what();
  }
  return false;
}

bool CQV_Mire::Save(const std::wstring& name) {
  // The new name is kept even when a later check or the write fails.
  if (!name.empty()) m_strFileName = name;
  const std::string fileName = platform::WideToUtf8(m_strFileName);
  if (!IsCalibrationFileName(fileName)) return false;
  const std::string folder = Folder();
  if (!platform::MakeDirectories(folder)) return false;
  platform::Archive archive;
  Serialize(archive);
  return platform::SaveArchive(archive, MirePath(folder, fileName));
}

bool CQV_Mire::GetCurrent(std::wstring& name) {
  std::wstring current;
  if (!ReadConfigString(kProductName, kSectionConfig, L"CurrentMire", L"", current)) return false;
  // An empty value passes this check and clears all three names.
  if (!current.empty() && !IsCalibrationFileName(platform::WideToUtf8(current))) {
    EcuTrace(L"CQV_Mire::GetCurrent : %s n'est pas un nom de fichier du dossier Calibration\n", current);
    return false;
  }
  name = current;
  m_strFileName = current;
  m_strCurrentName = current;
  return true;
}

// An empty file name returns false before the setting is touched.
bool CQV_Mire::SetCurrent() { return !m_strFileName.empty() && SetCurrentMire(m_strFileName); }
