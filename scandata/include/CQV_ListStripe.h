// The stripes of a scan file; the list owns them. Each kind of scan file
// has its own constructor.
#pragma once

#include <memory>
#include <vector>

#include "CQV_Stripe.h"

class CQV_DOJFile;
class CQV_HOVFile;
class CQV_HOVStripe;
class CQV_SNYFile;
class CQV_ZEBFile;

class CQV_ListStripe {
 public:
  // A TAZ file's list: count empty slots, filled by index as the stripe
  // chunks are read (none for a count of 0 or less).
  CQV_ListStripe(const CQV_ZEBFile& file, int count);
  // A HOV file's list, with room for `growth` stripes, holding its first
  // stripe, whose field of view sets the file's profile parameters.
  CQV_ListStripe(const CQV_HOVFile& file, int growth, std::unique_ptr<CQV_HOVStripe> first);
  // A SNY file's list: empty, with room for `growth` stripes.
  CQV_ListStripe(const CQV_SNYFile& file, int growth);
  // A DOJ file's list, built from its fixed records (R per stripe, from the
  // file's data start). Mode 1: every whole stripe after the preamble,
  // numbered from 1, the first one setting up the file's grid. Mode 16: up
  // to ten stripes from the start of the file (those whose records lie
  // within it), numbered 0. Any other mode: empty.
  CQV_ListStripe(CQV_DOJFile& file, int mode);
  CQV_ListStripe(const CQV_ListStripe&) = delete;
  CQV_ListStripe& operator=(const CQV_ListStripe&) = delete;
  virtual ~CQV_ListStripe();

  int GetSize() const { return static_cast<int>(m_stripes.size()); }
  // The stripe in a slot (null for a slot not yet filled); an index outside
  // the list throws std::out_of_range.
  CQV_Stripe* GetAt(int index) const;
  // Takes ownership, deleting the stripe the slot held; an index outside
  // the list throws std::out_of_range.
  void SetAt(int index, std::unique_ptr<CQV_Stripe> stripe);
  // Keeps the first count slots (deleting the stripes beyond); a larger
  // count adds empty slots.
  void SetSize(int count);
  // Appends a stripe; answers its index.
  int Add(std::unique_ptr<CQV_Stripe> stripe);
  // Gives back the room reserved beyond the stripes.
  void FreeExtra() { m_stripes.shrink_to_fit(); }

  // The union of the boxes of the stripes that have one; none when no
  // stripe has one.
  std::unique_ptr<CQV_BoundingBox> UniteBoundingBoxes() const;
  // Every stripe drops its cached bounding box.
  void ResetBoundingBoxes();

 private:
  std::vector<std::unique_ptr<CQV_Stripe>> m_stripes;
};
