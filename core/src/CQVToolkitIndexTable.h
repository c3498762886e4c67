// CQVToolkitIndexTable: the positioning indexes that the core and its windows
// share, in the extended form (CQVToolkitIndex, 208 bytes), with the position
// of the current index. The acquisition converts lines with the matrix of the
// first record.
#pragma once

#include <string>
#include <vector>

#include "CQV_Matrix.h"
#include "XeltoCoreTypes.h"

class CQVToolkitIndexTable {
 public:
  // Client form -> extended form: name, matrix and the three values; not
  // positioned, zero result.
  static CQVToolkitIndex ToExtended(const QV_INDEX& index);
  // Extended form -> client form: the first 176 bytes' fields.
  static QV_INDEX ToClient(const CQVToolkitIndex& index);
  // A record named `name` (cut to 20 bytes at a character boundary) with
  // the matrix, all else zero.
  static CQVToolkitIndex MakeIndex(const std::string& name, const CQV_Matrix& matrix);

  int GetCount() const { return static_cast<int>(m_Indexes.size()); }
  int GetCurrent() const { return m_nCurrent; }
  // Makes record i the current one; false (nothing changed) outside the table.
  bool SetCurrent(int i);
  // Record i; false (out unchanged) outside the table.
  bool GetIndex(int i, CQVToolkitIndex& out) const;
  // The matrix of the first record; identity when the table is empty.
  CQV_Matrix GetFirstMatrix() const;
  // The name of record i (its bytes up to the first zero, at most 21);
  // empty outside the table.
  std::string GetIndexName(int i) const;

  // Replaces the table by `count` records, current index 0. Null records
  // with a count above 0, or a negative count: QV_ERR_INVALID_POSITIONING_MATRIX,
  // false, the table unchanged.
  bool SetIndexExt(const CQVToolkitIndex* records, int count);
  // The same from client-form records.
  bool SetIndex(const QV_INDEX* records, int count);
  // Appends a record, which becomes the current one.
  void AddIndex(const CQVToolkitIndex& record);
  // Stores a positioning result in record i: its matrix, the three values,
  // the positioned flag. Ignored outside the table.
  void SetPositioning(int i, const CQV_Matrix& matrix, const double result[3]);
  // Deletes the first record of that name (compared without regard to
  // case); false when none has it. When it was the current one, the record
  // before it (or the first) becomes current; the current record stays
  // current otherwise.
  bool DelIndex(const std::string& name);

 private:
  std::vector<CQVToolkitIndex> m_Indexes;
  int m_nCurrent = 0;
};
