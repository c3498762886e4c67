// The point records of a TAZ stripe kept as the file stores them (x, y, z as
// little-endian floats, then the flag byte: 13 bytes a point), in one block.
// They are the deferred points of the lists read from TAZ files: the points
// become CQV_CameraPoint objects only when a caller asks for one, and a list
// written back to a TAZ file is serialised by one copy of the block. Private
// to the scan-file sources.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CQV_ListPoint.h"

class ZEBPointRecords : public CQV_ListPoint::DeferredPoints {
 public:
  static constexpr std::size_t kRecordSize = 13;

  // Takes the records (a whole number of them).
  explicit ZEBPointRecords(std::vector<std::uint8_t> records) : m_records(std::move(records)) {}

  int Count() const override { return static_cast<int>(m_records.size() / kRecordSize); }
  void Build(std::vector<std::unique_ptr<CQV_Point>>& points) const override;

  std::span<const std::uint8_t> Records() const { return m_records; }

  // The records of a list whose points are still these deferred records,
  // else none.
  static const ZEBPointRecords* Of(const CQV_ListPoint& points) {
    return dynamic_cast<const ZEBPointRecords*>(points.GetDeferredPoints());
  }

 private:
  std::vector<std::uint8_t> m_records;
};
