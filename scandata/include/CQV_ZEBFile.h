// TAZ scan files (".taz"): laser lines stored as 3D points, in the chunked
// container of CQV_File with the tag "TAZ_____________" and version 1.
//
// Blocks: comment (1) and info block (12) of the container; the header (2,
// 36 bytes: box as 6 floats, total points, number of stripes, a float 45.0);
// one block per stripe (3, 130 + 13 n bytes: the pose as 16 doubles, n as
// 16 bits, then n points of x, y, z floats and a flag byte); the calibration
// criteria (4, 7 or 23 bytes) of raw-scan conversions. Readers accept the
// blocks in any order, the header before the first stripe.
//
// Writers: OpenFile(modeCreate) writes the 20-byte header; then the comment,
// the info block, WriteHeaderChunk, the stripes (WriteStripeChunk or
// CopyFrom), UpdateHeaderChunk and CloseFile, which puts the new file in
// place. With the commit flag set, the writing goes to the ".ta~" copy
// beside the file, and Commit puts that copy in place of the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "CQV_File.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"

class ZEBKeptPoints;

class CQV_ZEBFile : public CQV_File {
  XELTO_DECLARE_SERIAL(CQV_ZEBFile)

  static constexpr std::uint16_t kVersion = 1;
  static constexpr std::size_t kHeaderPayloadSize = 36;
  static constexpr std::size_t kStripeFixedSize = 130;  // pose and point count
  static constexpr std::size_t kPointRecordSize = 13;
  static constexpr std::size_t kPoseSize = 128;
  // The point count of a stripe is 16 bits in the file.
  static constexpr int kMaxStripePoints = 65535;
  // Header totals must lie strictly between 0 and this.
  static constexpr std::int32_t kTotalLimit = 0x3FFFFFFF;
  static constexpr float kHeaderMark = 45.0f;

  CQV_ZEBFile();
  CQV_ZEBFile(const std::wstring& name, CQV_ProgressSink* notifyWindow);
  ~CQV_ZEBFile() override;

  // Archive form: the form of CQV_File, then version word 2 and a 32-bit
  // flag (0: no second file). Loading opens the named file for reading;
  // when it is missing, the bare file name is tried in the current folder,
  // and the name is emptied when that fails too.
  void Serialize(platform::Archive& archive) override;

  // The opening of CQV_File; then, for reading, every block is read (the
  // answer is ReadChunks'); with modeCreate the 20-byte header is written.
  bool OpenFile(unsigned flags, int callerValue = 0) override;
  // The box of the header until the reference frame changes; then the
  // union of the stripes' boxes, built once. None without points.
  const CQV_BoundingBox* GetBoundingBox() override;
  // Without the commit flag: true, nothing done. With it: the file is
  // closed and, when its ".ta~" copy exists, the copy takes the file's
  // place. False when a write failed (nothing is replaced), when the file
  // or the copy is read-only, or when the replacement failed.
  bool Commit() override;

  // Block 2 with a zero box, zero totals and 45.0; its place is kept for
  // UpdateHeaderChunk.
  bool WriteHeaderChunk();
  // Rewrites the box and the totals of the header written before; false
  // without one or when the write fails.
  bool UpdateHeaderChunk(const CQV_BoundingBox& box, int totalPoints, int stripes);
  // Block 3 with the pose and the points (flag byte: a camera point's flag,
  // else 0). With a reference frame, the points are first transformed by it,
  // in place in the list. A list of no point, of more than 65535 points or
  // with an empty slot is refused (false, nothing written).
  bool WriteStripeChunk(CQV_ListPoint& points, const CQV_Matrix& matrix);
  // Block 4: the flag 1 and three criteria, then the two doubles unless
  // both are 0.
  bool WriteCrtChunk(std::int16_t worst, std::int16_t best, std::int16_t mean, double fillRate,
                     double meanGap);
  // Copies every stripe of the source that has points, keeping the points
  // 0, N, 2N ... of each (N = keepOneIn, at least 1), then rewrites the
  // header with their box and totals when anything was copied. True when
  // every write succeeded (and at once for a source without stripes).
  bool CopyFrom(CQV_File& source, int keepOneIn);
  // Writes the points' coordinates into the view from the read position
  // on, 13 bytes apart, leaving the flag bytes; points that would pass the
  // end of the file, and those beyond maxPoints, are left out. False when
  // the file is not viewed read-write.
  bool AppendPoints(const CQV_ListPoint& points, int maxPoints = kMaxStripePoints);

  int GetTotalPoints() const { return m_nbPoints; }
  int GetStripeCount() const { return m_nbStripes; }
  // "CRT_CALIB:..." and "CRT_MAP:..." lines of the criteria blocks read.
  const std::wstring& GetCriteriaText() const { return m_criteria; }
  // Set when the file was loaded from an archive while its ".ta~" copy existed.
  bool TemporaryFileExisted() const { return m_tempExisted; }
  // Same folder and name as the file, extension ".ta~".
  std::string GetTemporaryCopyPath() const;

  // Where the stripe positions the in-place rewrite of its points.
  using CQV_File::SetReadPosition;

 protected:
  bool OnZEBHeaderChunk(const Chunk& chunk) override;
  bool OnZEBStripeChunk(const Chunk& chunk) override;
  bool OnCrtChunk(const Chunk& chunk) override;
  std::string GetWritePath() const override;

 private:
  // Fails for a stripe of no point or of more points than its count holds.
  bool CheckStripeSize(std::size_t count);
  bool FailEmptySlot();
  // Block 3 from the points; flag >= 0 replaces every point's own flag.
  bool WriteStripe(const ZEBKeptPoints& points, const CQV_Matrix& matrix, int flag);
  // WriteStripeChunk with a reference frame: the points moved in place.
  bool WriteMovedStripe(CQV_ListPoint& points, const CQV_Matrix& matrix);
  void ResetContents();
  void LoadFromArchive(platform::Archive& archive, std::uint16_t version);

  int m_nbPoints = 0;
  // The header's number of stripes; while the stripe blocks are read, the
  // number of stripes read.
  int m_nbStripes = 0;
  std::wstring m_criteria;
  bool m_tempExisted = false;
  std::uint64_t m_headerPayloadOffset = 0;
  bool m_headerWritten = false;
};
