// A touch-probe form without widgets: the controls' texts, lists and states
// in memory. It stands for the window where none is shown.
#pragma once

#include <map>

#include "TouchProbeForm.h"

class TouchProbeFormInMemory : public TouchProbeForm {
 public:
  explicit TouchProbeFormInMemory(const bool& visible) : m_visible(visible) {}

  std::wstring GetText(int id) const override;
  void SetText(int id, const std::wstring& text) override;
  bool IsEnabled(int id) const override;  // true until disabled
  void Enable(int id, bool enable) override;
  void SetItems(int id, const std::vector<std::wstring>& items, int selected) override;
  void ScrollToEnd(int) override {}
  bool IsVisible() const override { return m_visible; }

  // Selects a list item by its position (-1: none).
  void Select(int id, int index);
  const std::vector<std::wstring>& GetItems(int id) const;

 private:
  struct List {
    std::vector<std::wstring> items;
    int selected = -1;
  };
  std::map<int, std::wstring> m_texts;
  std::map<int, bool> m_enabled;
  std::map<int, List> m_lists;
  const bool& m_visible;
};
