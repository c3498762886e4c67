#include "CQV_ObList.h"

#include "Archive.h"

#include <algorithm>
#include <memory>

XELTO_IMPLEMENT_SERIAL(CQV_ObList, platform::Serializable, 1 | platform::VersionableSchema)

CQV_ObList::~CQV_ObList() { RemoveAll(); }

CQV_ObList::Element CQV_ObList::RemoveHead() {
  if (m_elements.empty()) return nullptr;
  Element e = m_elements.front();
  m_elements.pop_front();
  return e;
}

CQV_ObList::Element CQV_ObList::RemoveTail() {
  if (m_elements.empty()) return nullptr;
  Element e = m_elements.back();
  m_elements.pop_back();
  return e;
}

bool CQV_ObList::Detach(Element element) {
  const auto it = std::find(m_elements.begin(), m_elements.end(), element);
  if (it == m_elements.end()) return false;
  m_elements.erase(it);
  return true;
}

void CQV_ObList::RemoveAll() {
  // Elements are taken out before they are deleted, so that a destructor
  // that looks at the list finds a consistent one.
  Container elements;
  elements.swap(m_elements);
  for (Element e : elements) delete e;
}

CQV_ObList::Element CQV_ObList::FindIf(Predicate predicate, void* userData) const {
  if (!predicate) return nullptr;
  for (Element e : m_elements) {
    if (!e) return nullptr;
    if (predicate(e, userData)) return e;
  }
  return nullptr;
}

void CQV_ObList::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive.WriteCount(m_elements.size());
    for (Element e : m_elements) archive.WriteObject(e);
    return;
  }
  const std::uint64_t count = archive.ReadCount();
  archive.Require(count, 2);  // every object takes at least a 16-bit tag
  // The list owns its elements, so an element met twice would be deleted
  // twice: only owned objects are accepted.
  CQV_ObList loaded;
  for (std::uint64_t i = 0; i < count; ++i) loaded.AddTail(archive.ReadOwnedObject(nullptr));
  m_elements.splice(m_elements.end(), loaded.m_elements);
}
