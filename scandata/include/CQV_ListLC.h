// A laser line as image points: row l and column c in pixels (sub-pixel).
#pragma once

#include <cstdint>
#include <vector>

#include "Serializable.h"

struct _S_point_lc {
  float l;  // image row
  float c;  // image column
};
static_assert(sizeof(_S_point_lc) == 8);

// Archive form: the element count in the count form, then each element as
// l then c, 32-bit floats. Loading checks the count against the bytes that
// remain before it allocates.
class CQV_ListLC : public platform::Serializable {
public:
  // count <= 0: empty; otherwise count elements copied from items, or zero
  // when items is null.
  explicit CQV_ListLC(int count = 0, const _S_point_lc* items = nullptr);
#ifdef XELTO_DRIVER_BUILD
  CQV_ListLC(const CQV_ListLC& other);  // the size and every element
#else
  CQV_ListLC(const CQV_ListLC&) = delete;
#endif
  CQV_ListLC& operator=(const CQV_ListLC&) = delete;
  ~CQV_ListLC() override;

  void Serialize(platform::Archive& archive) override;

  int GetSize() const { return static_cast<int>(m_points.size()); }
  bool IsEmpty() const { return m_points.empty(); }
  // Element access; an index outside the list throws std::out_of_range.
  const _S_point_lc& GetAt(int index) const;
  void SetAt(int index, const _S_point_lc& point);
  int Add(const _S_point_lc& point);  // answers the new element's index
  void RemoveAll() { m_points.clear(); }
  const _S_point_lc* GetData() const { return m_points.data(); }

private:
  std::vector<_S_point_lc> m_points;
};
