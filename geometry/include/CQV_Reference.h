// A named reference frame: a transform with the frame's name (the text a
// scan file writes into its comment) and a second text.
//
// Archive form: the matrix's, then a 16-bit version word (1) and the two
// texts in the archive's string form. Loading a version other than 1 reads
// neither text.
#pragma once

#include <string>

#include "CQV_Matrix.h"

class CQV_Reference : public CQV_Matrix {
  XELTO_DECLARE_SERIAL(CQV_Reference)

  CQV_Reference() = default;  // identity, empty texts
  CQV_Reference(const CQV_Matrix& matrix, std::wstring name, std::wstring text);
  CQV_Reference(const CQV_Reference& other) = default;
  CQV_Reference& operator=(const CQV_Reference& other) = default;
  ~CQV_Reference() override;

  void Serialize(platform::Archive& archive) override;

  // True when each element of rows 0 to 2 differs by less than
  // MinimalEpsilon() and both texts are equal (case-sensitive).
  bool operator==(const CQV_Reference& other) const;
  bool operator!=(const CQV_Reference& other) const { return !(*this == other); }

  std::wstring m_name;
  std::wstring m_text;
};
