// What the view engine asks of a dialog-hosted view: the window that hosts
// the engine implements this beside QWidget, and the engine finds it there.
// Any other host window picks nothing and steps through nothing.
#pragma once

class CQV_SelectionArea;

class CQV_ViewHost {
 public:
  virtual ~CQV_ViewHost() = default;
  // After a selection gesture; true when the view must be repainted.
  virtual bool Pick(CQV_SelectionArea& area) = 0;
  // The arrow keys in select mode.
  virtual void SelectNextPoint(bool extend) = 0;
  virtual void SelectPreviousPoint(bool extend) = 0;
  virtual void SelectPrevious(bool extend) = 0;
  virtual void SelectNext(bool extend) = 0;
};
