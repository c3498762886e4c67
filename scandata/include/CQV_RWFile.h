// The common base of the raw scan files (HOV, SNY): the totals and the
// header offset they keep in their header block, and the operations that
// append stripes, write the header, and save the scan as a TAZ file, all
// refused in the base. Its archive form is that of CQV_File. Both kinds read
// through the file itself (no view) and write a new file that takes the
// target's place when closed after success.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "CQV_File.h"
#include "CQV_Matrix.h"

class CQV_RWFile : public CQV_File {
  XELTO_DECLARE_SERIAL(CQV_RWFile)

  static constexpr std::size_t kPoseSize = 128;

  CQV_RWFile();
  // Stores the name; opens nothing.
  CQV_RWFile(const std::wstring& name, CQV_ProgressSink* notifyWindow);
  ~CQV_RWFile() override;

  // The base opens nothing: false.
  bool OpenFile(unsigned flags, int callerValue = 0) override;

  // Appending a stripe (the list takes it in any case), unless writeLater
  // is set also writing its block: a stripe of 3D points (SNY) or of raw
  // words (HOV). False in the base.
  virtual bool AddProfileStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater);
  virtual bool AddRawStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater);
  // Deletes the stripe list and its stripes; nothing in the base.
  virtual void FreeStripes();
  // The leading blocks of a new file, and their final contents once the
  // stripes are written; false in the base.
  virtual bool BeginWrite();
  virtual bool EndWrite();
  // Writes the scan as a TAZ file at the path, keeping one point in N of
  // every stripe; false in the base.
  virtual bool SaveAs(const std::wstring& path, int keepOneIn);

  std::uint8_t GetExtraValueCount() const { return m_extraValueCount; }
  std::int32_t GetPointTotal() const { return m_pointTotal; }
  std::int32_t GetStripeTotal() const { return m_stripeTotal; }
  // The file offset of the header block's payload; -1 until written or read.
  std::int64_t GetHeaderOffset() const { return m_headerOffset; }

  // The pose (16 doubles) that starts a stripe block's payload; the
  // identity when it cannot be read.
  CQV_Matrix LoadStripeMatrix(std::int64_t chunkOffset) const;

 protected:
  // No stripes, no box, totals 0, no header offset, six extra values.
  void ResetContents();
  // A stripe block's start: the pose (16 doubles) and the file's count of
  // extra values (f32; zeros for those the stripe lacks).
  void AppendStripeStart(std::vector<std::uint8_t>& payload, const CQV_Matrix& pose,
                         std::span<const float> extraValues) const;
  // A block of the type with the payload, at the end of what was written.
  bool WriteChunk(std::uint16_t type, const std::vector<std::uint8_t>& payload);
  // A block written at the end the first time (its payload offset and
  // length recorded), rewritten in place with the same length afterwards.
  bool WriteBlock(std::uint16_t type, const std::vector<std::uint8_t>& payload, std::int64_t& offset,
                  std::size_t& length);
  // The archive form of CQV_File, then the version word written; loading
  // versions oldest to written reopens the file (ReopenFromArchive).
  void SerializeReopening(platform::Archive& archive, std::uint16_t written, std::uint16_t oldest);
  // With modeCreate: a new file with the kind's 20-byte header. Otherwise
  // reads the file through itself: the header and every block, the stripe
  // list trimmed afterwards; the answer is the blocks'.
  bool OpenRawFile(unsigned flags, int callerValue, int kind, std::uint16_t version);
  // After an archive load: opens the stored name for reading, else its bare
  // name in the current folder; when both fail the stored name is kept and
  // the file stays closed.
  void ReopenFromArchive();

  std::uint8_t m_extraValueCount = 6;  // per-stripe extra values in the stripe blocks
  std::int32_t m_pointTotal = 0;
  std::int32_t m_stripeTotal = 0;
  std::int64_t m_headerOffset = -1;
  std::size_t m_headerLength = 0;  // the header block's payload, once written
};
