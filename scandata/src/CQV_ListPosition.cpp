/*
 * Owning list of machine positions, each kept in its own heap allocation so references from GetAt
 * stay valid while the list grows. Add stores a copy and returns its index; GetPoint turns a
 * position's X, Y and Z into a new point.
 */
#include "CQV_ListPosition.h"

CQV_ListPosition::~CQV_ListPosition() { RemoveAll(); }

// A bad index throws std::out_of_range.
const CQV_MachinePosition& CQV_ListPosition::GetAt(int index) const { return *m_positions.at(index); }

int CQV_ListPosition::Add(const CQV_MachinePosition& position) {
  m_positions.push_back(std::make_unique<CQV_MachinePosition>(position));
  return GetSize() - 1;
}

std::unique_ptr<CQV_Point> CQV_ListPosition::GetPoint(int index) const {
  const CQV_MachinePosition& position = GetAt(index);
  return std::make_unique<CQV_Point>(position.X, position.Y, position.Z);
}

bool CQV_ListPosition::RemoveLast() {
  if (m_positions.empty()) return false;
  m_positions.pop_back();
  return true;
}

void CQV_ListPosition::RemoveAll() { m_positions.clear(); }
