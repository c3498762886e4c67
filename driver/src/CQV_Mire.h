// CQV_Mire: a calibration target (".mir" file in the calibration folder of
// the hardware folder), the older calibration of the two-camera scanners used
// when the CalibrationMethod setting is not 1: identification values kept
// and written back, the per-camera coefficient table the two-camera fusion
// is set up from, the target's laser lines and the fusion correction grid.
// The current target's file name is the registry value `CurrentMire`.
//
// File (the class library's archive, little-endian): tag "MIRE____________",
// a 0 byte, version (3 written, 1 to 3 read), block type 10, block size
// (u32, written, skipped when read), identifier (i32), date (i64), three
// f32 parameters, the name (archive string), the fourth f32 parameter, the
// target kind (i32), the integer tables T4, T5, T6, T1, T2, T3 (5 x i32
// each), the coefficient count (byte), 16 doubles; from version 2 the
// tolerance (double); in version 3 the ten laser-line lists (group 0 lists
// 0-4, then group 1) and, when the fusion holds a grid, its block 49 (read
// when the set-up fusion holds a grid and the file goes on).
//
// Reading refuses (ArchiveException) an unknown version, a block type other
// than 10 and a coefficient count other than 0 or 8 (the table holds 2 x 8).
#pragma once

#include "CQV_Fusion.h"
#include "CQV_ListLC.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class Archive;
}

class CQV_Mire {
 public:
  static constexpr char kTag[] = "MIRE____________";
  static constexpr std::uint16_t kVersion = 3;
  static constexpr std::uint16_t kBlockType = 10;
  static constexpr int kCameras = 2;
  static constexpr int kCoefficientsPerCamera = 8;
  static constexpr int kTableSize = kCameras * kCoefficientsPerCamera;
  static constexpr int kListsPerGroup = 5;
  static constexpr int kTableCount = 6;
  static constexpr double kDefaultTolerance = 0.05;
  // Bytes of the block without the name and the lists.
  static constexpr std::uint32_t kFixedBlockSize = 289;
  // Offset and length of the date in the file (rewritten by every save).
  static constexpr std::size_t kDateOffset = 29;
  static constexpr std::size_t kDateSize = 8;

  // The constants of a target kind: the two offsets the calibration storage
  // appends to each camera's coefficients, and the stripe width.
  struct Geometry {
    double first;
    double second;
    double stripeWidth;
  };
  static Geometry GeometryOfKind(std::int32_t kind);

  CQV_Mire();
  CQV_Mire(CQV_Mire&&) noexcept;
  CQV_Mire& operator=(CQV_Mire&&) noexcept;
  CQV_Mire(const CQV_Mire&) = delete;
  CQV_Mire& operator=(const CQV_Mire&) = delete;
  virtual ~CQV_Mire();

  // Every field to its reset value: zeros, tolerance 0.05, version 3, empty
  // lists and names, a fusion object without grid.
  void Reset();
  // Reads or writes the file form. Storing stamps the date with the current
  // time. Loading throws ArchiveException for a short or refused file.
  void Serialize(platform::Archive& archive);

  // Reads the target of that name in the calibration folder. False when the
  // name is not a plain file name or the file cannot be read; a file that
  // opens but holds no valid target throws ArchiveException. On success the
  // object is that target (reset first, the name its file name); on any
  // failure it stays as it was.
  bool Load(const std::wstring& name);
  // As Load, catching the archive error: its text goes to *error.
  bool TryLoad(const std::wstring& name, std::string* error = nullptr);
  // Writes the target (a non-empty name replaces the file name) into the
  // calibration folder, created when missing; the old file is replaced only
  // by a whole new one. False with no file name or one that is not a plain
  // file name, or when the write fails.
  bool Save(const std::wstring& name = {});

  // Reads `CurrentMire` into name, the file name and the current name; false
  // when the value is absent or not a plain file name (nothing changed).
  bool GetCurrent(std::wstring& name);
  // Writes the file name into `CurrentMire`; false when it is empty or the
  // write fails.
  bool SetCurrent();

  // True when the count is not 0 and the first 2 x count coefficients are
  // all different from 0.
  bool AreCoefficientsValid() const;
  Geometry GetGeometry() const { return GeometryOfKind(m_nKind); }

  // The calibration folder: <HardWarePath>/CALIBRATION (found without regard
  // to case when it exists), "CALIBRATION" without a hardware folder.
  static std::string Folder();

  std::int32_t GetIdentifier() const { return m_nIdentifier; }
  const std::array<float, 3>& GetParameters() const { return m_fParameters; }
  float GetFourthParameter() const { return m_fFourthParameter; }
  // Table 0 is T1 ... table 5 is T6.
  const std::array<std::int32_t, 5>& GetTable(int index) const { return m_nTables.at(index); }
  const std::wstring& GetName() const { return m_strName; }
  std::int32_t GetKind() const { return m_nKind; }
  std::uint8_t GetCoefficientCount() const { return m_nCoefficients; }
  const std::array<double, kTableSize>& GetCoefficients() const { return *m_pCoefficients; }
  double GetTolerance() const { return m_dTolerance; }
  const CQV_ListLC& GetLaserLine(int group, int index) const;
  std::int64_t GetDate() const { return m_nDate; }
  std::uint16_t GetVersion() const { return m_nVersion; }
  const std::wstring& GetFileName() const { return m_strFileName; }
  const std::wstring& GetCurrentName() const { return m_strCurrentName; }
  CQV_Fusion& GetFusion() { return *m_pFusion; }
  const CQV_Fusion& GetFusion() const { return *m_pFusion; }

 private:
  void Store(platform::Archive& archive);
  void Read(platform::Archive& archive);
  std::uint32_t BlockSize() const;
  bool HasGrid() const;

  std::int32_t m_nIdentifier = 0;
  std::array<float, 3> m_fParameters{};
  float m_fFourthParameter = 0.0f;
  std::array<std::array<std::int32_t, 5>, kTableCount> m_nTables{};
  std::wstring m_strName;
  std::int32_t m_nKind = 0;
  std::uint8_t m_nCoefficients = 0;
  std::unique_ptr<std::array<double, kTableSize>> m_pCoefficients;
  double m_dTolerance = kDefaultTolerance;
  std::array<std::unique_ptr<CQV_ListLC>, kCameras * kListsPerGroup> m_Lines;
  std::int64_t m_nDate = 0;
  std::uint16_t m_nVersion = kVersion;
  std::wstring m_strFileName;
  std::wstring m_strCurrentName;
  std::unique_ptr<CQV_Fusion> m_pFusion;
};
