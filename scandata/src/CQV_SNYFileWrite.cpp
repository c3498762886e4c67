// CQV_SNYFile: writing the blocks, the final rewrite of the header, and the
// copy into a TAZ file.
#include <algorithm>

#include "CQV_SNYFile.h"
#include "CQV_SNYStripe.h"
#include "ScanBytes.h"
#include "TazCopy.h"

using scanbytes::Append;

// Payload: the extra value count, the two totals and six box floats, zero-padded to at least
// kHeaderFieldsSize and 32 + count bytes. WriteBlock rejects a rewrite of a different length, so
// m_extraValueCount must not change between writes.
bool CQV_SNYFile::WriteHeaderChunk(const std::array<float, 6>& box) {
  std::vector<std::uint8_t> payload;
  Append(payload, m_extraValueCount);
  Append(payload, static_cast<std::uint32_t>(m_stripeTotal));
  Append(payload, static_cast<std::uint32_t>(m_pointTotal));
  for (float value : box) Append(payload, value);
  payload.resize(std::max<std::size_t>(kHeaderFieldsSize, 32u + m_extraValueCount), 0);
  return WriteBlock(chunkSNYHeader, payload, m_headerOffset, m_headerLength);
}

bool CQV_SNYFile::WriteStripeChunk(CQV_SNYStripe& stripe) {
  // Only stripes holding their own points can be written; file-backed stripes are refused.
  if (!stripe.HasOwnPoints()) return Fail(GetPath() + ": a SNY stripe is written from points of its own");
  const std::vector<PlanePoint>& points = stripe.GetOwnPoints();
  CQV_Matrix pose;
  stripe.GetMatrix(pose);
  std::vector<std::uint8_t> payload;
  payload.reserve(StripeFixedSize() + kPointSize * points.size());
  AppendStripeStart(payload, pose, stripe.GetExtraValues());
  for (const PlanePoint& p : points) {
    Append(payload, p.x);
    Append(payload, p.y);
  }
  return WriteChunk(chunkSNYStripe, payload);
}

// A stripe that is not a SNY stripe is refused and destroyed with its pointer. Ownership moves to
// the list before the index is set. With writeLater the block is not written now and the call
// succeeds.
bool CQV_SNYFile::AddProfileStripe(std::unique_ptr<CQV_Stripe> stripe, bool writeLater) {
  auto* profile = dynamic_cast<CQV_SNYStripe*>(stripe.get());
  if (!profile) return Fail("a SNY file takes only SNY stripes");
  stripe.release();
  if (!m_listStripe) m_listStripe = std::make_unique<CQV_ListStripe>(*this, 1000);
  profile->GetIndexRef() = m_listStripe->GetSize();
  m_listStripe->Add(std::unique_ptr<CQV_Stripe>(profile));
  return writeLater || WriteStripeChunk(*profile);
}

bool CQV_SNYFile::BeginWrite() {
  // Reserves the header block with a zero box so EndWrite can rewrite it in place.
  return WriteHeaderChunk({});
}

bool CQV_SNYFile::EndWrite() {
  const int stripes = m_listStripe ? m_listStripe->GetSize() : 0;
  std::unique_ptr<CQV_BoundingBox> box = m_listStripe ? m_listStripe->UniteBoundingBoxes() : nullptr;
  std::int64_t points = 0;
  // The totals are recounted from the stripes, and the point sum is clamped to INT32_MAX.
  for (int k = 0; k < stripes; ++k) points += m_listStripe->GetAt(k)->GetPointCount();
  m_stripeTotal = stripes;
  m_pointTotal = static_cast<std::int32_t>(std::min<std::int64_t>(points, INT32_MAX));
  // Without stripes, points or a box the header written by BeginWrite is kept and the call
  // succeeds.
  if (m_stripeTotal == 0 || m_pointTotal == 0 || !box) return true;
  m_boundingBox = std::move(box);
  if (m_headerOffset < 0) return Fail(GetPath() + ": no SNY header block to update");
  std::array<float, 6> corners{};
  m_boundingBox->m_min.GetFloats(corners.data());
  m_boundingBox->m_max.GetFloats(corners.data() + 3);
  return WriteHeaderChunk(corners);
}

bool CQV_SNYFile::SaveAs(const std::wstring& path, int keepOneIn) { return tazcopy::CopyToTaz(*this, path, keepOneIn); }
