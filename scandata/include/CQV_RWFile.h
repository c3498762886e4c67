// The common base of the raw scan files (HOV, SNY): the totals and the
// header offset they keep in their header block, and the operations that
// append stripes, write the header, and save the scan as a TAZ file, all
// refused in the base. Its archive form is that of CQV_File.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "CQV_File.h"

class CQV_RWFile : public CQV_File {
  XELTO_DECLARE_SERIAL(CQV_RWFile)

  CQV_RWFile();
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

 protected:
  std::uint8_t m_extraValueCount = 6;  // per-stripe extra values in the stripe blocks
  std::int32_t m_pointTotal = 0;
  std::int32_t m_stripeTotal = 0;
  std::int64_t m_headerOffset = -1;
};
