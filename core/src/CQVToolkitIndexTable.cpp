/*
 * Keeps positioning records in a vector along with a current position. SetIndex converts client
 * records through ToExtended and passes them to SetIndexExt, which replaces the table and resets
 * the position to 0. AddIndex makes the appended record current, and DelIndex moves the position
 * so that it stays on the same record or on the one before. Names are copied into fixed byte
 * fields cut at a character boundary and read back up to their first zero.
 */
#include "CQVToolkitIndexTable.h"

#include <algorithm>
#include <cstring>

#include "LastError.h"
#include "Text.h"

namespace {

// The field size comes from the client struct; MakeIndex leaves its last byte zero.
constexpr std::size_t kNameBytes = sizeof(QV_INDEX{}.szName);

// The text of a name field, which a host may have left without its zero.
std::string NameOf(const QV_INDEX& index) {
  // strnlen bounds the read to the field, so a name that fills it without a zero reads all its
  // bytes.
  return std::string(index.szName, ::strnlen(index.szName, kNameBytes));
}

// A record array the table can take: a count of 0 or more, and records
// whenever the count is above 0. Otherwise QV_ERR_INVALID_POSITIONING_MATRIX.
bool AreRecordsGiven(const void* records, int count) {
  // A count of 0 with null records is accepted and gives an empty table.
  if (count >= 0 && (records != nullptr || count == 0)) return true;
  SetLastErrorCode(QV_ERR_INVALID_POSITIONING_MATRIX);
  return false;
}

}  // namespace

CQVToolkitIndex CQVToolkitIndexTable::ToExtended(const QV_INDEX& index) {
  CQVToolkitIndex extended{};
  extended.index = index;
  return extended;
}

QV_INDEX CQVToolkitIndexTable::ToClient(const CQVToolkitIndex& index) { return index.index; }

CQVToolkitIndex CQVToolkitIndexTable::MakeIndex(const std::string& name, const CQV_Matrix& matrix) {
  CQVToolkitIndex record{};
  // The record is zero-initialised, so copying at most kNameBytes - 1 bytes always leaves a
  // terminating zero.
  const std::string cut = platform::Utf8Prefix(name, kNameBytes - 1);
  std::memcpy(record.index.szName, cut.data(), cut.size());
  std::memcpy(record.index.matrix, matrix.GetElements(), sizeof record.index.matrix);
  return record;
}

bool CQVToolkitIndexTable::GetIndex(int i, CQVToolkitIndex& out) const {
  if (i < 0 || i >= GetCount()) return false;
  out = m_Indexes[static_cast<std::size_t>(i)];
  return true;
}

CQV_Matrix CQVToolkitIndexTable::GetFirstMatrix() const {
  if (m_Indexes.empty()) return CQV_Matrix();
  return CQV_Matrix(m_Indexes.front().index.matrix);
}

std::string CQVToolkitIndexTable::GetIndexName(int i) const {
  if (i < 0 || i >= GetCount()) return {};
  return NameOf(m_Indexes[static_cast<std::size_t>(i)].index);
}

bool CQVToolkitIndexTable::SetIndexExt(const CQVToolkitIndex* records, int count) {
  if (!AreRecordsGiven(records, count)) return false;
  m_Indexes.assign(records, records + count);
  // The position resets to 0 even when the new table is empty.
  m_nCurrent = 0;
  return true;
}

bool CQVToolkitIndexTable::SetIndex(const QV_INDEX* records, int count) {
  if (!AreRecordsGiven(records, count)) return false;
  std::vector<CQVToolkitIndex> extended;
  extended.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) extended.push_back(ToExtended(records[i]));
  // For a count of 0, extended.data() may be null, which AreRecordsGiven accepts.
  return SetIndexExt(extended.data(), count);
}

void CQVToolkitIndexTable::AddIndex(const CQVToolkitIndex& record) {
  m_Indexes.push_back(record);
  m_nCurrent = GetCount() - 1;
}

void CQVToolkitIndexTable::SetPositioning(int i, const CQV_Matrix& matrix, const double result[3]) {
  if (i < 0 || i >= GetCount()) return;
  CQVToolkitIndex& record = m_Indexes[static_cast<std::size_t>(i)];
  std::memcpy(record.index.matrix, matrix.GetElements(), sizeof record.index.matrix);
  std::copy(result, result + 3, record.result);
  record.bPositioned = 1;
}

bool CQVToolkitIndexTable::DelIndex(const std::string& name) {
  const std::wstring wanted = platform::Utf8ToWide(name);
  const auto found = std::find_if(m_Indexes.begin(), m_Indexes.end(), [&](const CQVToolkitIndex& record) {
    return platform::EqualsNoCase(platform::Utf8ToWide(NameOf(record.index)), wanted);
  });
  if (found == m_Indexes.end()) return false;
  const int position = static_cast<int>(found - m_Indexes.begin());
  m_Indexes.erase(found);
  // Example: with current 3, deleting record 1 gives 2 (the same record), and deleting record 3
  // gives 2 (the record before it). With current 0, deleting record 0 leaves 0, the new first
  // record.
  if (position < m_nCurrent || (position == m_nCurrent && m_nCurrent > 0)) --m_nCurrent;
  return true;
}

bool CQVToolkitIndexTable::SetCurrent(int i) {
  if (i < 0 || i >= GetCount()) return false;
  m_nCurrent = i;
  return true;
}
