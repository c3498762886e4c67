// CQV_IndexMachine: one index position of an index head, a named place at
// which a machine scans, with the matrix that maps its scans into the head's
// common frame.
#pragma once

#include <cstdint>
#include <string>

#include "CQV_Matrix.h"

class CQV_IndexMachine {
 public:
  CQV_IndexMachine();
  CQV_IndexMachine(const CQV_IndexMachine& other);
  CQV_IndexMachine& operator=(const CQV_IndexMachine& other);
  ~CQV_IndexMachine();

  // The matrix the index is used with: its own when valid, else the identity.
  CQV_Matrix GetUsedMatrix() const;

  std::wstring m_name;
  double m_values[3] = {};  // copied into the positioning index record
  CQV_Matrix m_matrix;
  std::int32_t m_matrixValid = 0;
};
