#include "CQV_ListStripe.h"

#include <stdexcept>

#include "CQV_HOVStripe.h"

CQV_ListStripe::CQV_ListStripe(const CQV_ZEBFile&, int count) {
  if (count > 0) m_stripes.resize(static_cast<std::size_t>(count));
}

CQV_ListStripe::CQV_ListStripe(const CQV_HOVFile&, int growth, std::unique_ptr<CQV_HOVStripe> first) {
  if (growth > 0) m_stripes.reserve(static_cast<std::size_t>(growth));
  if (!first) return;
  first->ComputeFieldOfView();
  m_stripes.push_back(std::move(first));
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

void CQV_ListStripe::SetSize(int count) { m_stripes.resize(count > 0 ? static_cast<std::size_t>(count) : 0); }

void CQV_ListStripe::ResetBoundingBoxes() {
  for (const std::unique_ptr<CQV_Stripe>& stripe : m_stripes)
    if (stripe) stripe->ResetBoundingBox();
}
