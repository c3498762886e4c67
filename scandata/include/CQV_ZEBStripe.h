// A stripe of a TAZ file, read lazily from its block: the pose at payload
// offset 0, the point count at 128, the 13-byte point records from 130.
// Its identifier is the payload's offset in the file, its index its
// position among the file's stripes counted from 1.
//
// Every read leaves out the points whose flag lacks a bit of the display
// record's SmoothCamera byte (when that byte is not 0). A block that no
// longer lies within the file yields no points.
#pragma once

#include <span>

#include "CQV_Stripe.h"

class CQV_ZEBFile;

class CQV_ZEBStripe : public CQV_Stripe {
 public:
  CQV_ZEBStripe(CQV_ZEBFile* file, std::int64_t payloadOffset, int pointCount, int index);
  ~CQV_ZEBStripe() override;

  // The points (CQV_CameraPoint, with their flags) in the file's reference
  // frame when it has one; the progress sink is told first. Without a
  // reference frame the list keeps the stripe's records in one block and
  // makes its point objects only when they are asked for.
  std::unique_ptr<CQV_ListPoint> GetListPoint() override;
  // As GetListPoint, the reference frame applied only when asked.
  std::unique_ptr<CQV_ListPoint> ReadListLC(bool applyReference) override;
  // GetListPoint's points moved by the rigid inverse of the pose: the
  // points in the stripe's own frame.
  std::unique_ptr<CQV_ListPoint> BuildListPoint() override;
  // The addresses of the point records in the view; none when the file has
  // a reference frame or is read without a view.
  std::unique_ptr<std::vector<const std::uint8_t*>> GetFlaggedListPoint() override;
  // The points as floats (transformed in doubles by the reference frame),
  // in a buffer shared by the TAZ stripes of this thread.
  int GetPointsFloat(const float*& out) override;
  // Positions the file's read position at the points and, with a list,
  // rewrites at most the stripe's n points from it (AppendPoints).
  bool LoadPoints(const CQV_ListPoint* points) override;
  // The stored pose; the identity when the block cannot be read.
  void GetMatrix(CQV_Matrix& out) override;
  // The count comes from the block: nothing to reset.
  void ResetPointCount() override;

 private:
  // The point records of the block (n x 13 bytes); empty when the block
  // does not lie within the file.
  std::span<const std::uint8_t> ReadRecords(std::vector<std::uint8_t>& scratch) const;
  bool Keeps(std::uint8_t flag) const;
  // The records whose flags the display record keeps, copied.
  std::vector<std::uint8_t> KeptRecords(std::span<const std::uint8_t> records) const;
  CQV_ZEBFile& ZEBFile() const;
};
