/*
 * Owns the host's touch probes in a vector of unique_ptr, so the probe objects that GetAt and Find
 * point to do not move when the vector grows; they live until Clear or destruction. Add stores a
 * copy after refusing a null pointer or a name already present regardless of case, and traces each
 * refusal to standard output.
 */
#include "CQV_TouchProbes.h"

#include <cstdio>
#include <new>

#include "NamedSettings.h"
#include "Text.h"

namespace {

void Trace(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

}  // namespace

CQV_TouchProbes::CQV_TouchProbes() = default;

CQV_TouchProbes::~CQV_TouchProbes() { Clear(); }

CQV_TouchProbe* CQV_TouchProbes::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_probes[static_cast<std::size_t>(index)].get();
}

CQV_TouchProbe* CQV_TouchProbes::Find(std::wstring_view name) const {
  for (const auto& probe : m_probes) {
    if (platform::EqualsNoCase(probe->m_name, name)) return probe.get();
  }
  return nullptr;
}

// On an empty list, and when no name matches, the answer is 0, so a caller must still check the
// index against GetCount before using it.
int CQV_TouchProbes::GetCurrentIndex() const {
  const std::wstring current = GetCurrentProbe();
  for (int i = 0; i < GetCount(); ++i) {
    if (platform::EqualsNoCase(m_probes[static_cast<std::size_t>(i)]->m_name, current)) return i;
  }
  return 0;
}

bool CQV_TouchProbes::Add(const CQV_TouchProbe* probe) {
  if (!probe) {
    Trace("CQV_TouchProbes::Add : NewProbe = NULL !\n");
    return false;
  }
  if (Find(probe->m_name)) {
    Trace("CQV_TouchProbes::Add : Le probe a ajouter existe d\xC3\xA9j\xC3\xA0 !\n");
    return false;
  }
  try {
    // The probe is copied, so the caller keeps its own object. If the allocation fails, the
    // exception is caught and turned into false.
    m_probes.push_back(std::make_unique<CQV_TouchProbe>(*probe));
  } catch (const std::bad_alloc&) {
    Trace("CQV_TouchProbes::Add : Pas assez de m\xC3\xA9moire !\n");
    return false;
  }
  // This is set only after a successful append, and Clear leaves it set.
  m_added = 1;
  return true;
}

void CQV_TouchProbes::Clear() { m_probes.clear(); }
