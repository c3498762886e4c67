/*
 * Keeps one process-wide record of machine data behind Shared(): the arm flag, the two machine
 * options, the arm plug-in short name and the arm section. Every CQVVM and the static accessors
 * read and write that record. ReadMachineFile checks a machine file's version word and type, then
 * fills the record. SaveToFile and LoadFromFile go through the virtual Serialize, and
 * SerializeArmDescription moves the arm section between an archive and the record. Each load reads
 * into a local first and copies into the record only after every field has been read.
 */
#include "CQVVM.h"

#include <cstdio>
#include <vector>

#include "MachineFileIo.h"
#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CQVVM, platform::Serializable, 1)

namespace {

// The data every machine description shares.
struct ClassWideData {
  // Set by a successful arm read in ReadMachineFile and cleared by every CQVVM constructor; the
  // axis read path never touches it.
  bool isArm = false;
  bool machineOption1 = false;
  bool machineOption2 = false;
  std::wstring armPluginName;
  CQV_ArmSection arm;
};

ClassWideData& Shared() {
  // A function-local static built on the first call, so its fields hold their initialisers until a
  // description or a read changes them.
  static ClassWideData data;
  return data;
}

struct ArmName {
  const wchar_t* displayName;
  const wchar_t* shortName;
  bool normalisedOnLoad;  // also replaced when an axis-machine description loads
};

// Looked up in order and the first match wins. For example, "faro gold" in any case gives "Faro".
constexpr ArmName kArmNames[] = {
    {L"Cimcore 3000i", L"Cimcore", true},     {L"Cimcore Infinite", L"Cimcore", true},
    {L"Cimcore Stinger2", L"Cimcore", true},  {L"Faro Bronze", L"Faro", true},
    {L"Faro Gold", L"Faro", true},            {L"Faro Silver", L"Faro", true},
    {L"Faro Platinum", L"FaroUSB", true},     {L"Faro Titanium", L"FaroUSB", true},
    {L"Faro Advantage", L"FaroUSB", true},    {L"Faro USB", L"FaroUSB", true},
    {L"Romer Ethernet", L"RomerEth", false},  {L"Simulateur", L"Simu", true},
    {L"MQS Simulation Arm", L"ArmMQS", false},
};

std::wstring MapArmName(std::wstring_view displayName, bool onLoadOnly) {
  for (const ArmName& entry : kArmNames) {
    // With onLoadOnly the two rows marked false are skipped, so "Romer Ethernet" and "MQS
    // Simulation Arm" come back unchanged.
    if (onLoadOnly && !entry.normalisedOnLoad) continue;
    if (platform::EqualsNoCase(displayName, entry.displayName)) return entry.shortName;
  }
  // No row matched, so the display name is returned as its own short name.
  return std::wstring(displayName);
}

// The machine type of a machine file's bytes (version 12 and a type field),
// or 0 when they are no machine file.
std::int32_t StoredMachineType(const std::vector<std::uint8_t>& bytes) {
  // Fields are read little-endian, so version 12 must be the bytes 0x0C, 0x00. Fewer than six
  // bytes cannot hold both version and type, and also give 0.
  if (bytes.size() < 6 || (bytes[0] | (bytes[1] << 8)) != kMachineFileVersion) return 0;
  // Byte 5 is widened to unsigned before the 24-bit shift, so a top byte of 0x80 or more does not
  // shift into the sign bit of a promoted int. For example, bytes 02 00 00 00 give type 2.
  return static_cast<std::int32_t>(bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) |
                                   (static_cast<std::uint32_t>(bytes[5]) << 24));
}

}  // namespace

void CQV_ArmSection::Store(platform::Archive& archive) const {
  archive.WriteString(m_displayName);
  archive << std::int32_t{m_positioned ? 1 : 0};
  StoreMatrixElements(archive, m_matrix);
}

void CQV_ArmSection::Load(platform::Archive& archive) {
  // Reading into a temporary and assigning only at the end means an archive exception part-way
  // through leaves this section unchanged.
  CQV_ArmSection read;
  read.m_displayName = archive.ReadString();
  std::int32_t positioned = 0;
  archive >> positioned;
  read.m_positioned = positioned != 0;
  LoadMatrixElements(archive, read.m_matrix);
  *this = read;
}

// Each construction clears the flag and options for all descriptions, since they live in the
// shared record; the plug-in name and arm section keep their values.
CQVVM::CQVVM() {
  ClassWideData& shared = Shared();
  shared.isArm = false;
  shared.machineOption1 = false;
  shared.machineOption2 = false;
}

CQVVM::~CQVVM() = default;

void CQVVM::Serialize(platform::Archive& archive) {
  // Only the version word passes through here. Storing also overwrites m_version with 12 so
  // GetVersion reports what was written, while loading accepts any value.
  if (archive.IsStoring()) {
    m_version = kMachineFileVersion;
    archive << m_version;
  } else {
    archive >> m_version;
  }
}

bool CQVVM::IsConnected() { return false; }
int CQVVM::BeginArm() { return 0; }
int CQVVM::EndArm() { return 0; }
int CQVVM::EndAcquisition() { return 0; }
std::wstring CQVVM::GetArmPluginName() const { return Shared().armPluginName; }
bool CQVVM::GetMachineOption2() const { return Shared().machineOption2; }
bool CQVVM::IsArm() const { return Shared().isArm; }
bool CQVVM::GetMachineOption1() const { return Shared().machineOption1; }
void CQVVM::Reset() {}

// Static: it works on the shared record, not on any one description.
bool CQVVM::ReadMachineFile(const std::wstring& name) {
  if (name.empty()) return false;
  std::vector<std::uint8_t> bytes;
  // Anything but a full read (missing, unreadable or empty file) returns false before the record
  // is touched.
  if (ReadMachineFileBytes(HardwareFilePath(name), bytes) != MachineFileRead::Read) return false;
  platform::Archive archive(std::move(bytes));
  try {
    std::uint16_t version = 0;
    std::int32_t type = 0;
    archive >> version;
    if (version != kMachineFileVersion) return false;
    archive >> type;
    ClassWideData& shared = Shared();
    if (type == MachineTypeAxis) {
      const bool flag1 = LoadBool32(archive);
      const bool flag2 = LoadBool32(archive);
      // Read even though its value is unused, so a file that ends before flag 3 throws here,
      // before either option changes.
      LoadBool32(archive);  // flag 3: only the first two matter here
      shared.machineOption1 = flag1;
      shared.machineOption2 = flag2;
      // Only the two options change; the is-arm flag, plug-in name and arm section keep their
      // values.
      return true;
    }
    if (type == MachineTypeArm) {
      CQV_ArmSection arm;
      // Load throws if the bytes run out, so the shared arm section is replaced only after a
      // complete read.
      arm.Load(archive);
      shared.isArm = true;
      // The full table applies here, so "Romer Ethernet" becomes "RomerEth".
      shared.armPluginName = ArmShortName(arm.m_displayName);
      shared.arm = std::move(arm);
      return true;
    }
    // A driver machine (type 3) or any unknown type returns false with nothing changed.
    return false;
  } catch (const platform::ArchiveException&) {
    return false;
  }
}

bool CQVVM::SaveToFile(const std::wstring& name) {
  // An empty name keeps the previous file name, so SaveToFile(L"") writes to the last name used.
  if (!name.empty()) m_fileName = name;
  if (m_fileName.empty()) return false;
  platform::Archive storing;
  // Serialize is virtual, so a derived description writes its own fields after the version word.
  Serialize(storing);
  const std::string path = HardwareFilePath(m_fileName);
  // A machine file of another type (an axis machine under an arm result)
  // keeps its description.
  std::vector<std::uint8_t> existing;
  // A missing or unreadable existing file skips the type check and is written.
  if (ReadMachineFileBytes(path, existing) == MachineFileRead::Read) {
    const std::int32_t existingType = StoredMachineType(existing);
    // The write goes ahead only when the existing file gives type 0 or the same type as the new
    // bytes, both read through StoredMachineType.
    if (existingType != 0 && existingType != StoredMachineType(storing.Bytes())) return false;
  }
  return WriteMachineFile(storing, path, false);
}

bool CQVVM::LoadFromFile(const std::wstring& name) {
  // Set before reading, so the name sticks even when the file cannot be read.
  m_fileName = name;
  std::vector<std::uint8_t> bytes;
  const MachineFileRead read = ReadMachineFileBytes(HardwareFilePath(name), bytes);
  // An unreadable file returns before Reset, so the description keeps its contents; an empty file
  // is Reset first and then refused.
  if (read == MachineFileRead::Unreadable) return false;
  Reset();
  if (read == MachineFileRead::Empty) return false;
  platform::Archive archive(std::move(bytes));
  try {
    Serialize(archive);
  } catch (const platform::ArchiveException&) {
    return false;
  }
  m_fileName = name;
  return true;
}

const std::wstring& CQVVM::GetArmDisplayName() { return Shared().arm.m_displayName; }
bool CQVVM::IsArmPositioned() { return Shared().arm.m_positioned; }
const CQV_Matrix& CQVVM::GetArmPositioningMatrix() { return Shared().arm.m_matrix; }
void CQVVM::SetArmPluginName(std::wstring shortName) { Shared().armPluginName = std::move(shortName); }

// Matrix and flag are set together; ClearArmPositioning undoes both, putting the identity in place
// of the matrix.
void CQVVM::SetArmPositioning(const CQV_Matrix& matrix) {
  Shared().arm.m_matrix = matrix;
  Shared().arm.m_positioned = true;
}

void CQVVM::ClearArmPositioning() {
  Shared().arm.m_matrix.SetIdentity();
  Shared().arm.m_positioned = false;
}

std::wstring CQVVM::ArmShortName(std::wstring_view displayName) { return MapArmName(displayName, false); }

// Uses the same table as ArmShortName, but Romer Ethernet and MQS Simulation Arm keep their
// display names.
std::wstring CQVVM::NormaliseArmName(std::wstring_view displayName) { return MapArmName(displayName, true); }

void CQVVM::SerializeArmDescription(platform::Archive& archive) {
  if (archive.IsStoring()) {
    m_version = kMachineFileVersion;
    // Writes version, type 2, then the section: the layout that ReadMachineFile and the load
    // branch below read back.
    archive << m_version << std::int32_t{MachineTypeArm};
    Shared().arm.Store(archive);
    return;
  }
  std::uint16_t version = 0;
  std::int32_t type = 0;
  archive >> version >> type;
  // Another file's fields would land in the arm positioning matrix.
  if (version != kMachineFileVersion || type != MachineTypeArm) {
    throw platform::ArchiveException(platform::ArchiveException::badClass, "not an arm machine file");
  }
  // Loaded into a local, so a short archive throws with the shared section and m_version
  // unchanged.
  CQV_ArmSection arm;
  arm.Load(archive);
  m_version = version;
  Shared().arm = std::move(arm);
  // Each successful load prints the matrix to stdout.
  std::fputs("Positioning matrix of the arm :\n", stdout);
  Shared().arm.m_matrix.Print();
}
