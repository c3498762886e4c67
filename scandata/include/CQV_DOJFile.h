// DOJ raw-record files: the raw acquisition records of the two-camera NDS
// scanners (CQV_BufferAcq, 2280 bytes each) back to back from offset 0, with
// no header and no blocks. Only read: the whole file is viewed read-only.
//
// The first records form a preamble (a non-zero preamble byte); the stripes
// start at the data start, R records each (R = records per stripe, the
// largest camera byte of the records read by the preamble scan: one record
// per camera). The stripes that fit entirely in the file are listed
// (CQV_DOJStripe); a second list holds up to ten stripes from the start of
// the file.
//
// The first stripe sets up the grid: the profile axis (x of the laser plane
// when |a1| > |a4| of its first record's homography, else y), the bins of
// the profile over the field of its records, and the fusion from the
// homographies of its first two records (one per camera).
//
// A file with R = 1 has one camera: no fusion is set up and its points come
// from the profile of that record. With R > 2 the fusion takes the first two
// records of each stripe, the profile all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CQV_BufferAcq.h"
#include "CQV_File.h"
#include "CQV_Fusion.h"

class CameraPointBlock;

class CQV_DOJFile : public CQV_File {
  XELTO_DECLARE_SERIAL(CQV_DOJFile)

  static constexpr std::size_t kRecordSize = CQV_BufferAcq::kRecordSize;
  // Fusion of a DOJ file: compression 98 %, sampling from the laser source.
  static constexpr double kCompressPercent = 98.0;

  explicit CQV_DOJFile(CQV_ProgressSink* notifyWindow = nullptr);
  ~CQV_DOJFile() override;

  // Archive form: that of CQV_File, then version word 1, the comment and
  // attribute 1. Loading reads them only for version 1; the file is not
  // reopened.
  void Serialize(platform::Archive& archive) override;

  // Views the file read-only and scans its preamble (see the .cpp); on
  // success reads the fusion settings ("VFUSION.INI"), lists the stripes
  // (mode 1, setting up the grid) and the second list (mode 16) and answers
  // true. A file that cannot be viewed, is too short for its preamble, has
  // no valid mask word after it, a largest camera byte outside 1..127, or
  // not one whole stripe after the preamble is refused: false, the cause in
  // *error (and GetLastError), the file closed.
  bool Open(const std::wstring& path, std::string* error = nullptr);

  // Decodes n consecutive records from the offset (-1: the read position)
  // into records[0..n-1]; the read position then follows them. False, the
  // records and the position left as they were, when the bytes are not all
  // in the file.
  bool ReadRecords(std::span<CQV_BufferAcq> records, std::int64_t offset = -1);
  // The decoded records of the stripe whose first record lies at
  // firstRecord, kept for the last stripe asked until another is asked or
  // the file is opened again (the readings of one stripe decode them many
  // times in a row). StripeRecords: all R of them, none unless all are in
  // the file; StripeRecord: record k (0-based), null when it is not in the
  // file. The read position then follows what was asked, as after
  // ReadRecords. Valid until the next call.
  std::span<const CQV_BufferAcq> StripeRecords(std::int64_t firstRecord);
  const CQV_BufferAcq* StripeRecord(std::int64_t firstRecord, int k);

  // The union of the stripes' boxes, built once.
  const CQV_BoundingBox* GetBoundingBox() override;
  // A TAZ file at the path: comment, header and the stripes' points (one in
  // keepOneIn), the poses reoriented when the axis flag is clear.
  bool ExportTo(const std::wstring& path, int keepOneIn);
  bool ReorientsCopiedPoses() const override { return !m_grid.axisFlag; }

  // Set by CQV_DOJStripe::SetupGrid.
  struct Grid {
    bool axisFlag = false;       // the profile runs along x when set, along y when clear
    bool directionFlag = false;  // nearest resampling keeps the larger (set) or smaller other coordinate
    double step = 0.0;           // bin width: 0.1, or 0.2 for a field wider than 75
    double origin = 0.0;         // profile coordinate of bin 0's centre
    double end = 0.0;            // end of the field along the profile axis
  };
  void SetGrid(const Grid& grid);
  const Grid& GetGrid() const { return m_grid; }

  int GetRecordsPerStripe() const { return m_recordsPerStripe == 255 ? 0 : m_recordsPerStripe; }
  std::int64_t GetDataStart() const { return m_dataStart; }
  CQV_ListStripe* GetSecondListStripe() const { return m_secondList.get(); }
  CQV_Fusion& GetFusion() { return *m_fusion; }

  // The smoothed profile last made of a stripe (CQV_DOJStripe, whose
  // readings make it several times in a row), kept with the display it was
  // made under until another is kept, the grid is set or the file is opened
  // again. KeptProfile: the points kept for the stripe at firstRecord under
  // the current display, else null.
  const CameraPointBlock* KeptProfile(std::int64_t firstRecord) const;
  void KeepProfile(std::int64_t firstRecord, const CameraPointBlock& points);

 private:
  void ResetContents();
  // The scan of the preamble; false with the cause recorded.
  bool ScanPreamble();
  // The flags of the record at the read position, which then follows it;
  // false, the position left, when the record is not all in the file.
  bool ReadFlags(CQV_BufferAcq::Flags& flags);
  bool Refuse(const std::string& reason, std::string* error);
  // The stripe's records that lie in the file (at most R), decoded once.
  std::span<const CQV_BufferAcq> DecodedStripe(std::int64_t firstRecord);

  std::uint8_t m_recordsPerStripe = 255;  // 255: not found
  std::int64_t m_dataStart = -1;
  std::unique_ptr<CQV_ListStripe> m_secondList;
  Grid m_grid;
  std::unique_ptr<CQV_Fusion> m_fusion;
  // The records of the stripe last decoded by DecodedStripe, and its first record's offset.
  std::int64_t m_recordsOffset = -1;
  std::vector<CQV_BufferAcq> m_records;
  // The profile of KeepProfile, its stripe's first record and its display.
  std::int64_t m_profileStripe = -1;
  _S_drawing_parameters m_profileDisplay;
  std::unique_ptr<CameraPointBlock> m_profile;
};
