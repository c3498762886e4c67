// CQV_TouchProbes: the list of the host's touch probes, owned in insertion
// order. Names are unique without regard to case.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "CQV_TouchProbe.h"

class CQV_TouchProbes {
 public:
  CQV_TouchProbes();
  ~CQV_TouchProbes();  // Clear
  CQV_TouchProbes(const CQV_TouchProbes&) = delete;
  CQV_TouchProbes& operator=(const CQV_TouchProbes&) = delete;

  int GetCount() const { return static_cast<int>(m_probes.size()); }
  // The probe at the index, or null when the index is negative or not below
  // the count.
  CQV_TouchProbe* GetAt(int index) const;
  // The first probe whose name equals the text without regard to case.
  CQV_TouchProbe* Find(std::wstring_view name) const;
  // The index of the probe named by the CurrentProbe setting (without regard
  // to case); 0 when none matches.
  int GetCurrentIndex() const;

  // Appends a copy of the probe and sets the added byte. A null probe and a
  // probe whose name is in the list already are refused with a trace on
  // standard output (false).
  bool Add(const CQV_TouchProbe* probe);
  // Deletes every probe.
  void Clear();

  // Set once a probe was added: the list holds the host's probes.
  bool WasAdded() const { return m_added != 0; }

 private:
  std::vector<std::unique_ptr<CQV_TouchProbe>> m_probes;
  std::uint8_t m_added = 0;
};
