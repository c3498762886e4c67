// SNY raw profile files: every laser line (stripe) as a profile already in
// the laser plane: its pose, E extra values and its points as (x, y) pairs
// of the plane. Readers take the points to 3D through the stripe's pose and
// the file's reference frame (CQV_SNYStripe). Read through the file itself
// (no view); written to a new file that takes the target's place when
// closed after success.
//
// Container of CQV_File, tag "SNY_____________", version 1. Blocks as
// written: 60, then one 61 per stripe; EndWrite rewrites 60 in place.
//
// 60, header, E + 32 bytes (at least 33): E (byte), stripe total and point
//   total (u32), box (six f32: minimum x y z, maximum x y z; zero until
//   EndWrite), E - 1 zero bytes.
// 61, stripe, 8 n + 4 E + 128 bytes: pose (16 doubles), E extra values
//   (f32), n points of two f32 (x, y). A block shorter than 4 E + 128 is
//   refused.
//
// Totals: a header with both totals set keeps its point total; the stripe
// total is always recounted from the blocks, and the point total too when
// the header left both at 0 (the recount flag).
//
// Who writes SNY stripes: CQV_SNYStripe's constructor from a pose and plane
// points builds the stripes that AddProfileStripe writes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CQV_Matrix.h"
#include "CQV_RWFile.h"

class CQV_SNYStripe;

class CQV_SNYFile : public CQV_RWFile {
  XELTO_DECLARE_SERIAL(CQV_SNYFile)

  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kHeaderFieldsSize = 33;
  static constexpr std::size_t kPointSize = 8;

  // A plane point of a stripe block: x, y in the laser plane.
  struct PlanePoint {
    float x = 0.0f;
    float y = 0.0f;
  };

  CQV_SNYFile();
  // Stores the name; opens nothing.
  explicit CQV_SNYFile(const std::wstring& name, CQV_ProgressSink* notifyWindow = nullptr);
  ~CQV_SNYFile() override;

  // Archive form: that of CQV_File, then version word 1. Loading version 1
  // opens the named file for reading, else its bare name in the current
  // folder; when both fail the name is kept and the file stays closed.
  void Serialize(platform::Archive& archive) override;

  // With modeCreate: a new file with its 20-byte header. Otherwise reads the
  // file through itself: the header and every block (the answer is the
  // blocks'), registering the stripes without reading their points.
  bool OpenFile(unsigned flags, int callerValue = 0) override;

  // Appends a CQV_SNYStripe (another kind is refused) to the list and,
  // unless writeLater is set, writes its block 61; a stripe without points
  // of its own is listed but not written (false).
  bool AddProfileStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater) override;
  void FreeStripes() override;
  // Block 60 with the totals as held and a zero box.
  bool BeginWrite() override;
  // The totals of the listed stripes and the union of their boxes, into
  // block 60 in place when all three are set; false only when that write fails.
  bool EndWrite() override;
  // A TAZ file at the path: comment, header and the stripes' points (one in
  // keepOneIn), every point flagged 3.
  bool SaveAs(const std::wstring& path, int keepOneIn) override;

  // Copies of SNY points are flagged 3 in a TAZ file.
  int CopiedPointFlag() const override { return 3; }

  // Block 61 from the stripe's pose (its own or read from its block), its
  // extra values (zeros for those it lacks) and its own points.
  bool WriteStripeChunk(CQV_SNYStripe& stripe);

  // The points of a stripe block, in an array shared by the SNY files of
  // this thread (valid until the next call); empty, and the array emptied,
  // when the block does not lie within the file.
  std::span<const PlanePoint> LoadStripePoints(std::int64_t chunkOffset) const;

  // Set when the stripes of a header without totals were counted while read.
  bool IsRecounted() const { return m_recount; }

 protected:
  bool OnSNYHeaderChunk(const Chunk& chunk) override;
  bool OnSNYStripeChunk(const Chunk& chunk) override;

 private:
  std::size_t StripeFixedSize() const { return kPoseSize + 4u * m_extraValueCount; }
  bool WriteHeaderChunk(const std::array<float, 6>& box);

  bool m_recount = false;
};
