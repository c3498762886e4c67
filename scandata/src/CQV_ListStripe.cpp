/*
 * Owning list of stripes, built differently for each file type. DOJ files get their stripes laid
 * out at once from the file length; HOV lists start from one stripe, SNY lists start empty with
 * reserved room, and ZEB lists start with null slots. Stripes are added by Add or SetAt and read
 * by GetAt, which throws on bad indices. The bounding boxes of all stripes can be united or reset
 * together.
 */
#include "CQV_ListStripe.h"

#include <algorithm>
#include <stdexcept>

#include "CQV_BufferAcq.h"
#include "CQV_DOJFile.h"
#include "CQV_DOJStripe.h"
#include "CQV_HOVStripe.h"

// Slots start null until SetAt fills them.
CQV_ListStripe::CQV_ListStripe(const CQV_ZEBFile&, int count) {
  if (count > 0) m_stripes.resize(static_cast<std::size_t>(count));
}

CQV_ListStripe::CQV_ListStripe(const CQV_HOVFile&, int growth, std::unique_ptr<CQV_HOVStripe> first) {
  if (growth > 0) m_stripes.reserve(static_cast<std::size_t>(growth));
  if (!first) return;
  // The field of view is computed from the first stripe before it joins the list; it sets the
  // file's profile parameters.
  first->ComputeFieldOfView();
  m_stripes.push_back(std::move(first));
}

CQV_ListStripe::CQV_ListStripe(const CQV_SNYFile&, int growth) {
  if (growth > 0) m_stripes.reserve(static_cast<std::size_t>(growth));
}

CQV_ListStripe::CQV_ListStripe(CQV_DOJFile& file, int mode) {
  // r is the byte size of one stripe: records per stripe times the record size.
  const std::int64_t r = std::int64_t{file.GetRecordsPerStripe()} * static_cast<std::int64_t>(CQV_BufferAcq::kRecordSize);
  const auto length = static_cast<std::int64_t>(file.GetLength());
  if (r <= 0 || file.GetDataStart() < 0) return;
  // Mode 1 lays out whole stripes from the data start with indices from 1. For example length
  // 1000, start 100 and r 300 give three stripes at offsets 100, 400 and 700; a tail shorter than
  // r is ignored. Only the first stripe sets up the grid.
  if (mode == 1) {
    const std::int64_t start = file.GetDataStart();
    const std::int64_t count = start < length ? (length - start) / r : 0;
    m_stripes.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
      m_stripes.push_back(std::make_unique<CQV_DOJStripe>(&file, start + r * i, static_cast<int>(i + 1)));
    if (count > 0) static_cast<CQV_DOJStripe&>(*m_stripes.front()).SetupGrid();
  } else if (mode == 16) {
    // Mode 16 takes at most ten stripes from offset 0, all with index 0. Other modes leave the
    // list empty.
    const std::int64_t count = std::min<std::int64_t>(10, length / r);
    for (std::int64_t i = 0; i < count; ++i) m_stripes.push_back(std::make_unique<CQV_DOJStripe>(&file, r * i, 0));
  }
}

CQV_ListStripe::~CQV_ListStripe() = default;

int CQV_ListStripe::Add(std::unique_ptr<CQV_Stripe> stripe) {
  m_stripes.push_back(std::move(stripe));
  return GetSize() - 1;
}

CQV_Stripe* CQV_ListStripe::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) throw std::out_of_range("CQV_ListStripe: index outside the list");
  return m_stripes[static_cast<std::size_t>(index)].get();
}

void CQV_ListStripe::SetAt(int index, std::unique_ptr<CQV_Stripe> stripe) {
  if (index < 0 || index >= GetSize()) throw std::out_of_range("CQV_ListStripe: index outside the list");
  m_stripes[static_cast<std::size_t>(index)] = std::move(stripe);
}

// A negative count empties the list; new slots are null.
void CQV_ListStripe::SetSize(int count) { m_stripes.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

// Null slots and stripes without a box are skipped. Gives null when no stripe has a box.
std::unique_ptr<CQV_BoundingBox> CQV_ListStripe::UniteBoundingBoxes() const {
  std::unique_ptr<CQV_BoundingBox> box;
  for (const std::unique_ptr<CQV_Stripe>& stripe : m_stripes) {
    const CQV_BoundingBox* stripeBox = stripe ? stripe->GetBoundingBox() : nullptr;
    if (!stripeBox) continue;
    if (box) {
      box->Union(*stripeBox);
    } else {
      box = std::make_unique<CQV_BoundingBox>(*stripeBox);
    }
  }
  return box;
}

void CQV_ListStripe::ResetBoundingBoxes() {
  for (const std::unique_ptr<CQV_Stripe>& stripe : m_stripes)
    if (stripe) stripe->ResetBoundingBox();
}
