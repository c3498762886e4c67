// CQVVM: the base of the machine descriptions, with the class-wide arm data
// and the static reader that tells arm files from axis-machine files.
//
// Machine file (".par", in the hardware folder): an archive that begins with
// the version word 12 and the machine type (int32: 1 axis machine, 2 arm,
// 3 driver machine), then the section of that type. The arm section is the
// arm's display name (text), the positioned flag (int32, non-zero = true) and
// the arm positioning matrix (16 bare doubles, the pose layout). The
// axis-machine and driver-machine sections belong to CQV_AxisMachine.
//
// The class-wide data is shared by every machine description for the whole
// process: constructing a CQVVM clears the is-arm flag and the two machine
// options; ReadMachineFile and the arm descriptions fill the rest. All of it
// is used on the host's user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "CQV_Matrix.h"
#include "Serializable.h"

inline constexpr std::uint16_t kMachineFileVersion = 12;

enum MachineType : std::int32_t {
  MachineTypeAxis = 1,
  MachineTypeArm = 2,
  MachineTypeDriver = 3,
};

// The arm section of a machine file.
struct CQV_ArmSection {
  std::wstring m_displayName;
  bool m_positioned = false;
  CQV_Matrix m_matrix;  // the pose of the scanner on the arm's last segment

  void Store(platform::Archive& archive) const;
  // Reads the whole section into this one; throws ArchiveException when the
  // bytes end first (this section is then left as it was).
  void Load(platform::Archive& archive);
};

class CQVVM : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQVVM)

 public:
  // Empty file name; clears the class-wide is-arm flag and machine options.
  CQVVM();
  ~CQVVM() override;

  // Stores the version word 12; loads the version word into the description.
  void Serialize(platform::Archive& archive) override;

  // The arm operations; a description without an arm answers false or 0.
  virtual bool IsConnected();
  virtual int BeginArm();
  virtual int EndArm();
  virtual int EndAcquisition();
  // The class-wide arm plug-in short name, machine options and is-arm flag.
  virtual std::wstring GetArmPluginName() const;
  virtual bool GetMachineOption2() const;
  virtual bool IsArm() const;
  virtual bool GetMachineOption1() const;
  // Called before a description is loaded from a file; the base does nothing.
  virtual void Reset();

  // Reads the machine file (hardware-folder location rule) into the
  // class-wide data. True for a readable axis-machine file (machine options 1
  // and 2 take flags 1 and 2) and for a readable arm file (is-arm set; display
  // name, positioned flag and matrix read; the plug-in short name derived
  // with ArmShortName). False for an empty name, a missing or empty file, a
  // version other than 12, another machine type and a file that ends early;
  // a false result leaves the class-wide data as it was.
  static bool ReadMachineFile(const std::wstring& name);

  // Stores the description through Serialize into the machine file, replacing
  // it atomically. A non-empty name becomes the file name first; with no file
  // name the result is false. An existing machine file of another machine
  // type than the one stored is never replaced (false).
  bool SaveToFile(const std::wstring& name);
  // The name becomes the file name; false when the file cannot be read;
  // Reset; false for an empty file; loads through Serialize (false on an
  // archive error).
  bool LoadFromFile(const std::wstring& name);

  const std::wstring& GetFileName() const { return m_fileName; }
  std::uint16_t GetVersion() const { return m_version; }

  // Class-wide arm data.
  static const std::wstring& GetArmDisplayName();
  static bool IsArmPositioned();
  static const CQV_Matrix& GetArmPositioningMatrix();
  static void SetArmPluginName(std::wstring shortName);
  // Keeps a positioning result as the arm positioning matrix and sets the
  // positioned flag.
  static void SetArmPositioning(const CQV_Matrix& matrix);
  // Clears the positioned flag and sets the matrix to the identity.
  static void ClearArmPositioning();

  // The arm plug-in short name of a display name, through the table of
  // thirteen display names (compared without regard to case); any other
  // display name is its own short name.
  static std::wstring ArmShortName(std::wstring_view displayName);
  // The name an axis-machine load keeps for a display name: as ArmShortName,
  // but only the Cimcore, Faro and "Simulateur" display names are replaced.
  static std::wstring NormaliseArmName(std::wstring_view displayName);

 protected:
  // An arm description: stores the version word 12, machine type 2 and the
  // arm section of the class-wide arm data. Loads the same into the
  // class-wide data, all or nothing, and prints the positioning matrix; a
  // version other than 12 or another machine type throws ArchiveException.
  void SerializeArmDescription(platform::Archive& archive);

 private:
  std::wstring m_fileName;
  std::uint16_t m_version = 0;
};
