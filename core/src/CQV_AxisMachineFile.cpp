// CQV_AxisMachine: the machine file, its load with the rotary-axis import,
// base, trailing-rotary matrix and axis-correction plug-in, and its store.
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "AxisImport.h"
#include "CQVVM.h"
#include "CQV_AxisMachine.h"
#include "CQV_GenericAxisCorrection.h"
#include "Files.h"
#include "MachineFileIo.h"
#include "NamedSettings.h"
#include "StringTable.h"
#include "Text.h"

namespace {

// Compared with std::wstring equality, so only this exact spelling and case makes a driver section
// carry a second driver path.
constexpr std::wstring_view kRenishawController = L"Renishaw controller";
// Largest "positionnements.txt" read: six lines of three numbers.
constexpr std::uint64_t kMaxAxisImportBytes = 64 * 1024;

// Converts the message to UTF-8, writes it to standard output and flushes at once.
void TraceImport(std::wstring_view text) {
  std::fputs(platform::WideToUtf8(text).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

// Storing always writes kMachineFileVersion and records it in m_version first. A type other than
// the three known ones writes only the version and the type.
void CQV_AxisMachine::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    m_version = kMachineFileVersion;
    archive << m_version << m_machineType;
    if (m_machineType == MachineTypeAxis) SerializeAxisSection(archive);
    else if (m_machineType == MachineTypeArm) SerializeArmSection(archive);
    else if (m_machineType == MachineTypeDriver) SerializeDriverSection(archive);
    return;
  }
  // Read into a copy: a file that ends early or holds no machine changes nothing.
  CQV_AxisMachine loaded(*this);
  archive >> loaded.m_version;
  if (loaded.m_version != kMachineFileVersion) {
    throw platform::ArchiveException(platform::ArchiveException::badSchema, "machine file of an unknown version");
  }
  archive >> loaded.m_machineType;
  // Each of the three machine types reads its own section into the copy. Any other type throws
  // before the copy is assigned back.
  switch (loaded.m_machineType) {
    case MachineTypeAxis: loaded.SerializeAxisSection(archive); break;
    case MachineTypeArm: loaded.SerializeArmSection(archive); break;
    case MachineTypeDriver: loaded.SerializeDriverSection(archive); break;
    default: throw platform::ArchiveException(platform::ArchiveException::badClass, "unknown machine type");
  }
  *this = loaded;
}

// The store and load branches must keep the same field order. m_flags[3 + i] is paired with
// m_values[i], so i = 1 writes flag 5 and then value 2.
void CQV_AxisMachine::SerializeAxisSection(platform::Archive& archive) {
  if (archive.IsStoring()) {
    for (int i = 0; i < 3; ++i) StoreBool32(archive, m_flags[i]);
    archive.WriteString(m_driverPath);
    for (int i = 0; i < 3; ++i) {
      StoreBool32(archive, m_flags[3 + i]);
      archive << m_values[i];
    }
    StoreBool32(archive, m_flags[6]);
    for (double value : m_machineValues) archive << value;
    for (CQV_Axis& axis : m_axes) axis.Serialize(archive);
    return;
  }
  for (int i = 0; i < 3; ++i) m_flags[i] = LoadBool32(archive);
  m_driverPath = archive.ReadString();
  for (int i = 0; i < 3; ++i) {
    m_flags[3 + i] = LoadBool32(archive);
    archive >> m_values[i];
  }
  m_flags[6] = LoadBool32(archive);
  for (double& value : m_machineValues) archive >> value;
  for (CQV_Axis& axis : m_axes) axis.Serialize(archive);
  // Only a load rebuilds the record, from the axes just read. Storing leaves it as it is.
  FillDriverParameters();
}

void CQV_AxisMachine::SerializeDriverSection(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteString(m_name);
    archive.WriteString(m_driverText);
    // Flag 2 comes before flag 1 in this section, and the load mirrors that order.
    StoreBool32(archive, m_flags[1]);
    StoreBool32(archive, m_flags[0]);
    archive.WriteString(m_driverPath);
    // A load reads the second path only for the same name. For any other name, m_secondDriverPath
    // keeps the value the description already had.
    if (m_name == kRenishawController) archive.WriteString(m_secondDriverPath);
    return;
  }
  m_name = archive.ReadString();
  m_driverText = archive.ReadString();
  m_flags[1] = LoadBool32(archive);
  m_flags[0] = LoadBool32(archive);
  m_driverPath = archive.ReadString();
  if (m_name == kRenishawController) m_secondDriverPath = archive.ReadString();
  FillDriverParameters();
}

void CQV_AxisMachine::SerializeArmSection(platform::Archive& archive) {
  CQV_ArmSection arm{m_name, m_armPositioned, m_armMatrix};
  if (archive.IsStoring()) {
    arm.Store(archive);
    return;
  }
  // On load, the three fields take what the arm section read.
  arm.Load(archive);
  m_name = arm.m_displayName;
  m_armPositioned = arm.m_positioned;
  m_armMatrix = arm.m_matrix;
}

bool CQV_AxisMachine::Load(const std::wstring& name) {
  const std::wstring machine = name.empty() ? GetCurrentMachine() : name;
  if (machine.empty()) return false;
  const std::string path = HardwareFilePath(machine);
  std::vector<std::uint8_t> bytes;
  // Any result other than Read fails before a copy is made, so the description stays unchanged.
  if (ReadMachineFileBytes(path, bytes) != MachineFileRead::Read) return false;
  CQV_AxisMachine loaded(*this);
  try {
    platform::Archive archive(std::move(bytes));
    loaded.Serialize(archive);
  } catch (const platform::ArchiveException&) {
    return false;
  }
  // The path is set before the import because the Save(L"") below writes back to this same file.
  loaded.m_fileName = platform::Utf8ToWide(path);
  if (loaded.m_machineType == MachineTypeAxis && loaded.ImportAxisCalibration()) {
    // The record is rebuilt from the calibrated axes before the file is stored.
    loaded.FillDriverParameters();
    loaded.Save(L"");
  }
  // The base, the trailing-rotary matrix and the name rule are applied for every machine type,
  // from whatever axes the copy holds.
  loaded.ComputeBase();
  loaded.ComputeTrailingRotary();
  loaded.m_name = CQVVM::NormaliseArmName(loaded.m_name);
  *this = loaded;
  // Runs after the assignment, so the plug-in is given this object with its final content.
  CQV_GenericAxisCorrection::ReloadKept(this);
  return true;
}

bool CQV_AxisMachine::Save(const std::wstring& name) {
  // The resolved path is kept as the file name even when the write below fails.
  if (!name.empty()) m_fileName = platform::Utf8ToWide(HardwareFilePath(name));
  if (m_fileName.empty()) return false;
  platform::Archive storing;
  Serialize(storing);
  return WriteMachineFile(storing, platform::WideToUtf8(m_fileName), true);
}

bool CQV_AxisMachine::ImportAxisCalibration() {
  // Looks for the file in the current folder. When there is no match, there is no import and no
  // message.
  const std::optional<std::string> path = platform::ResolveNoCase(".", kAxisImportFile);
  if (!path) return false;
  CQV_Axis& fourth = m_axes[3];
  CQV_Axis& fifth = m_axes[4];
  // The points calibrate rotary fourth and fifth axes; any other machine
  // keeps its axes.
  if (!fourth.IsPresent() || fourth.IsLinear() || !fifth.IsPresent() || fifth.IsLinear()) return false;
  std::vector<std::uint8_t> bytes;
  std::string error;
  std::wstring reason;
  std::optional<AxisImportPoints> points;
  // The read is capped at kMaxAxisImportBytes. A read error becomes the reason, and otherwise the
  // parser supplies the reason when it fails.
  if (!platform::ReadWholeFile(*path, bytes, kMaxAxisImportBytes, &error))
    reason = platform::Utf8ToWide(error);
  else
    points = ParseAxisImport(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), reason);
  // Either failure prints one line, such as "positionnements.txt ignored: <reason>", and leaves
  // the axes unchanged.
  if (!points) {
    TraceImport(platform::FormatMessage(L"%s ignored: %s\n", kAxisImportFile, reason));
    return false;
  }
  // This answer decides whether Load rebuilds the record and stores the file.
  return CalibrateRotaryAxes(fourth, fifth, *points);
}

void CQV_AxisMachine::ComputeBase() {
  // For each leading non-linear axis, the inverse frame one axis further on
  // (the last one wins); no axis follows the sixth.
  m_base.SetIdentity();
  // The loop tests only IsLinear, not IsPresent. Example: axes 0 and 1 are rotary and axis 2 is
  // linear. At i = 0 the base is the inverse frame of axis 1, at i = 1 it is the inverse frame of
  // axis 2, and the loop stops at i = 2.
  for (int i = 0; i < kAxisCount && !m_axes[i].IsLinear(); ++i) {
    if (i + 1 < kAxisCount) m_base = m_axes[i + 1].GetInverseFrame();
  }
}

void CQV_AxisMachine::ComputeTrailingRotary() {
  m_trailingRotary.SetIdentity();
  // When GetPembrel() is not 0, the matrix stays the identity.
  if (GetPembrel() == 0) {
    // Walks from the sixth axis backward, skipping absent axes and stopping at the first present
    // linear axis. Example: axis 5 is absent, axes 4 and 3 are rotary and axis 2 is linear. Axis 5
    // is skipped, the inverse frames of 4 and then 3 are multiplied in, and the walk stops at 2.
    for (int i = kAxisCount - 1; i >= 0; --i) {
      const CQV_Axis& axis = m_axes[i];
      if (!axis.IsPresent()) continue;
      if (axis.IsLinear()) break;
      m_trailingRotary *= axis.GetInverseFrame();
    }
  }
  // Elements 12 to 14 are set to zero after either branch.
  m_trailingRotary[12] = m_trailingRotary[13] = m_trailingRotary[14] = 0.0;
}
