// The controls of the touch-probe calibration window as its logic sees them:
// addressed by their control ids, with their texts and enabled states. The
// window implements it over its widgets.
#pragma once

#include <string>
#include <vector>

class TouchProbeForm {
 public:
  virtual ~TouchProbeForm() = default;

  // An edit's text; for a drop-down list, the text of its selected item
  // (empty when none is selected).
  virtual std::wstring GetText(int id) const = 0;
  virtual void SetText(int id, const std::wstring& text) = 0;
  virtual bool IsEnabled(int id) const = 0;
  virtual void Enable(int id, bool enable) = 0;
  // Fills a drop-down list and selects an item (-1: none).
  virtual void SetItems(int id, const std::vector<std::wstring>& items, int selected) = 0;
  // Scrolls a multi-line edit to its last line.
  virtual void ScrollToEnd(int id) = 0;
  // The window is shown on the screen.
  virtual bool IsVisible() const = 0;
};
