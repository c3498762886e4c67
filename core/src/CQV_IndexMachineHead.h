// CQV_IndexMachineHead: an index head, a named list of index positions kept
// in an index-head file of the hardware folder (the CurrentHead setting names
// the current one).
//
// Index-head file, version 2 (texts and matrices in their archive forms):
// version (uint16 2), index count (int32), head value (int32), current index
// (int32, clamped into the list, 0 for an empty one), head mode 1, head
// mode 2 (int32), head flag 1 (int32 1/0), head point (3 doubles), head
// matrix, then each index: name, three values (3 doubles), matrix valid
// (int32), matrix; then head flag 2 (int32 1/0).
// Version 1 (read only): version (uint16 1), index count, head value,
// current index, then each index: name, three values (3 floats), matrix
// valid, matrix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CQV_IndexMachine.h"
#include "CQV_Matrix.h"
#include "CQV_Point.h"
#include "Serializable.h"

class CQV_IndexMachineHead : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_IndexMachineHead)

 public:
  static constexpr std::uint16_t kVersion = 2;

  CQV_IndexMachineHead();  // empty, reset
  CQV_IndexMachineHead(const CQV_IndexMachineHead& other);
  CQV_IndexMachineHead& operator=(const CQV_IndexMachineHead& other);
  ~CQV_IndexMachineHead() override;

  // Stores the version-2 layout after clamping the current index into the
  // list. Loads version 2, or version 1 (head flag 2 then false and head mode
  // 2 then 2), all or nothing: a file that ends early throws
  // ArchiveException and changes nothing. A head flag is true only for a
  // stored 1; a head mode outside 0 to 5 becomes 0 (mode 1) or 2 (mode 2).
  // Another version reads nothing further and leaves the head as it was.
  void Serialize(platform::Archive& archive) override;

  // Empties the list; head value 1; current index -1.
  void Reset();

  // Loads the head file (empty name: the CurrentHead setting; the
  // hardware-folder location rule); the name becomes the file name. True for
  // a head read and for an empty file (an empty head); false, with the head
  // as it was, for no name, a file that cannot be read or a damaged file.
  bool LoadCurrentHead(const std::wstring& name);
  // Stores the head into the file, replacing it atomically. A non-empty name
  // becomes the file name; with no file name the result is false; a file
  // that cannot be written is reported in a message box (false).
  bool SaveHead(const std::wstring& name);

  const std::wstring& GetFileName() const { return m_fileName; }

  std::vector<CQV_IndexMachine> m_indexes;
  std::int32_t m_currentIndex = -1;
  std::int32_t m_headValue = 1;
  std::int32_t m_headMode1 = 0;  // 0 to 5
  std::int32_t m_headMode2 = 2;  // 0 to 5
  bool m_headFlag1 = false;
  CQV_Point m_headPoint;
  CQV_Matrix m_headMatrix;
  bool m_headFlag2 = false;

 private:
  void Store(platform::Archive& archive);
  void LoadVersion2(platform::Archive& archive);
  void LoadVersion1(platform::Archive& archive);
  // The index count, checked against what remains: each index takes at
  // least indexBytes.
  static std::size_t LoadIndexCount(platform::Archive& archive, std::size_t indexBytes);
  static void LoadIndex(platform::Archive& archive, CQV_IndexMachine& index, bool singlePrecision);

  std::wstring m_fileName;
};
