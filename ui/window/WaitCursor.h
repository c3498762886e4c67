// The wait cursor for the duration of a scope, when the process shows
// windows at all. Scopes nest.
#pragma once

namespace ui {

class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool m_shown = false;
};

}  // namespace ui
