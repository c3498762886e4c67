// A list of serialisable objects that owns its elements: RemoveAll and the
// destructor delete every element. It stores as the class library's object
// list: the count, then each object with its tag.
#pragma once

#include "Serializable.h"

#include <list>

class CQV_ObList : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CQV_ObList)

 public:
  using Element = platform::Serializable*;
  using Container = std::list<Element>;
  using Predicate = bool (*)(Element element, void* userData);

  CQV_ObList() = default;
  ~CQV_ObList() override;
  CQV_ObList(const CQV_ObList&) = delete;
  CQV_ObList& operator=(const CQV_ObList&) = delete;

  bool IsEmpty() const { return m_elements.empty(); }
  int GetCount() const { return static_cast<int>(m_elements.size()); }

  // The list takes ownership of what is added.
  void AddHead(Element element) { m_elements.push_front(element); }
  void AddTail(Element element) { m_elements.push_back(element); }
  // Null when the list is empty.
  Element GetHead() const { return m_elements.empty() ? nullptr : m_elements.front(); }
  Element GetTail() const { return m_elements.empty() ? nullptr : m_elements.back(); }
  // Take an element out without deleting it; the caller owns it then. Null
  // when the list is empty.
  Element RemoveHead();
  Element RemoveTail();
  // Takes the first occurrence out without deleting it; false when absent.
  bool Detach(Element element);
  // Deletes every element and empties the list.
  void RemoveAll();

  // The first element, from the head, for which the predicate answers true;
  // the walk stops, answering null, at the end or at the first null element.
  Element FindIf(Predicate predicate, void* userData) const;

  Container::const_iterator begin() const { return m_elements.begin(); }
  Container::const_iterator end() const { return m_elements.end(); }

  // Storing writes the count and the objects; loading appends the objects
  // read. A load that fails leaves the list as it was.
  void Serialize(platform::Archive& archive) override;

 private:
  Container m_elements;
};
