// The machine positions of a touch-probe calibration; the list owns them.
#pragma once

#include <memory>
#include <vector>

#include "CQV_MachinePosition.h"
#include "CQV_Point.h"

class CQV_ListPosition {
public:
  CQV_ListPosition() = default;
  CQV_ListPosition(const CQV_ListPosition&) = delete;
  CQV_ListPosition& operator=(const CQV_ListPosition&) = delete;
  virtual ~CQV_ListPosition();

  int GetSize() const { return static_cast<int>(m_positions.size()); }
  // An index outside the list throws std::out_of_range.
  const CQV_MachinePosition& GetAt(int index) const;
  int Add(const CQV_MachinePosition& position);  // answers the new position's index

  // A new point (X, Y, Z) of the position; an index outside the list throws
  // std::out_of_range.
  std::unique_ptr<CQV_Point> GetPoint(int index) const;
  // Deletes the last position; false when the list is empty.
  bool RemoveLast();
  void RemoveAll();

private:
  std::vector<std::unique_ptr<CQV_MachinePosition>> m_positions;
};
