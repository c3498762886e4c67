/*
 * A CQV_Matrix that also carries a name and a text. Serialize writes the matrix part, then a
 * version word of 1, then both strings, and reads them back in that order. Equality compares the
 * matrix within a tolerance and the strings exactly.
 */
#include "CQV_Reference.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "Tolerance.h"

XELTO_IMPLEMENT_SERIAL(CQV_Reference, CQV_Matrix, 1 | platform::VersionableSchema)

CQV_Reference::CQV_Reference(const CQV_Matrix& matrix, std::wstring name, std::wstring text)
    : CQV_Matrix(matrix), m_name(std::move(name)), m_text(std::move(text)) {}

CQV_Reference::~CQV_Reference() = default;

void CQV_Reference::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    CQV_Matrix::Serialize(archive);
    archive << std::uint16_t{1};
    archive.WriteString(m_name);
    archive.WriteString(m_text);
    return;
  }
  // Load into a copy, so that a short archive leaves this frame whole.
  CQV_Reference loaded(*this);
  loaded.CQV_Matrix::Serialize(archive);
  std::uint16_t version = 0;
  archive >> version;
  // For any version word other than 1, the name and text this object already had are kept, while
  // the matrix part still comes from the archive.
  if (version == 1) {
    loaded.m_name = archive.ReadString();
    loaded.m_text = archive.ReadString();
  }
  *this = std::move(loaded);
}

bool CQV_Reference::operator==(const CQV_Reference& other) const {
  const double e = MinimalEpsilon();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      // Only rows 0 to 2 of the four columns (index 4·c + r) are compared, so the fourth row never
      // affects equality. The negated test makes a NaN difference count as unequal.
      if (!(std::fabs(m[4 * c + r] - other.m[4 * c + r]) < e)) return false;
    }
  }
  return m_name == other.m_name && m_text == other.m_text;
}
