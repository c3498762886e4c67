// CQV_DialogViewPositioning: the 3D view of the positioning and scanning
// windows. It keeps two lists of display items of laser lines: list 0 the
// lines being worked on (red, selectable), list 1 a second copy of each line
// (dark grey, which the owning window may hide). Every acquired line is
// added as an item and drawn at once in white, the line drawn before it
// turning red; a full repaint draws every item with fog, thinned while the
// view moves. The view answers the engine's selection gestures and keys,
// deletes the selected points or lines, and offers context menu 149.
//
// Threads: the lists change only under the view's lock, on the GUI thread.
// AddStripe may be called from any thread: off the GUI thread it builds the
// item there and hands it to the GUI thread (queued), which inserts and
// draws it.
#pragma once

#include "CQV_DialogView.h"
#include "CQV_Matrix.h"
#include "CQV_StripeXYZGI.h"

#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CQV_Stripe;

class CQV_DialogViewPositioning : public CQV_DialogView {
 public:
  // Context menu 149 and its commands.
  static constexpr unsigned kMenuId = 149;
  static constexpr unsigned ID_DELETE = 32770;
  static constexpr unsigned ID_FIT_ALL = 32772;
  static constexpr unsigned ID_SELECT_LASSO = 32773;
  static constexpr unsigned ID_SELECT_RECTANGLE = 32774;
  static constexpr unsigned ID_VIEW_3D = 32776;
  static constexpr unsigned ID_VIEW_TOP = 32777;
  static constexpr unsigned ID_VIEW_BOTTOM = 32778;
  static constexpr unsigned ID_VIEW_LEFT = 32779;
  static constexpr unsigned ID_VIEW_RIGHT = 32780;
  static constexpr unsigned ID_VIEW_FRONT = 32781;
  static constexpr unsigned ID_VIEW_BACK = 32782;
  // SelectMode values of the settings record.
  static constexpr std::uint32_t kSelectRectangle = 0;
  static constexpr std::uint32_t kSelectLasso = 3;

  explicit CQV_DialogViewPositioning(QWidget* parent = nullptr);
  ~CQV_DialogViewPositioning() override;

  // Adds an item of the stripe's points to list 0 or 1: each point p becomes
  // pose x positioningMatrix x p, kept only within size x 0.5 x 1.3 of the
  // origin with the radius filter. The first item of an empty view sets the
  // fit box (its box inflated by half its diagonal) and the projection. With
  // drawNow the item is drawn at once in white and the previous one in red.
  // A stripe without points adds nothing.
  void AddStripe(CQV_Stripe& stripe, const CQV_Matrix& pose, int list, const CQV_Matrix& positioningMatrix,
                 bool drawNow, bool radiusFilter, double size);
  // The item at an index of list 0 or 1; std::invalid_argument outside.
  CQV_StripeXYZGI* GetStripe(int list, int index);
  int GetStripeCount(int list) const;
  // Deletes every item of both lists, shows both lists, forgets the fit box;
  // then repaints.
  void ClearAll();
  // Deletes the items of one list; then repaints.
  void ClearList(int list);
  // The fit box again from the items of the lists that are shown.
  void UpdateBoundingBox();
  // Deletes the selected points of list 0; an item left without points goes.
  void DeleteSelection();
  // Shows menu 149 (not after a right-button drag, nor for the first request)
  // and runs the command chosen; (-1, -1): 5 pixels inside the view.
  void OnContextMenu(QPoint screenPoint) override;
  // Runs a command of the context menu.
  void OnMenuCommand(unsigned command);

  void SetListHidden(int list, bool hidden);
  bool IsListHidden(int list) const;
  // The window invalidated after a selection change.
  void SetOwnerWindow(QWidget* window) { m_pOwnerWnd = window; }
  // The window that receives a Delete key after a deletion by that key.
  void SetScanningWindow(QWidget* window) { m_pScanningWnd = window; }
  void SetAcquisitionState(std::int32_t value);
  std::int32_t GetAcquisitionState() const;
  // The item drawn last by AddStripe, while it exists.
  const CQV_StripeXYZGI* GetLastAdded() const { return m_pLastAdded; }

  bool Pick(CQV_SelectionArea& area) override;
  void SelectNextPoint(bool extend) override;
  void SelectPreviousPoint(bool extend) override;
  void SelectPrevious(bool extend) override;
  void SelectNext(bool extend) override;

 protected:
  void OnPaint() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  using ItemList = std::vector<std::unique_ptr<CQV_StripeXYZGI>>;

  // Steps 1 to 3 of AddStripe, on the caller's thread.
  static std::unique_ptr<CQV_StripeXYZGI> MakeItem(CQV_Stripe& stripe, const CQV_Matrix& pose, int list,
                                                    const CQV_Matrix& positioningMatrix, bool radiusFilter,
                                                    double size);
  // The rest, on the GUI thread.
  void InsertItem(std::unique_ptr<CQV_StripeXYZGI> item, int list, bool drawNow);
  // Draws the new item in white over the frame, the one before in red.
  void DrawAdded(CQV_StripeXYZGI& item);
  // Deletes the items of a list; the caller holds the lock.
  void DeleteItems(int list);
  void InvalidateOwner();
  // List 0 while it takes part in selection, else none.
  ItemList* SelectableList();
  // The last (first) selected item of list 0 that is not entirely hidden.
  CQV_StripeXYZGI* FindSelected(bool last);
  // SelectNext and SelectPrevious: one step of +1 or -1.
  void SelectStep(int direction, bool extend);
  // SelectNextPoint and SelectPreviousPoint on the last selected item.
  void StepPoint(bool forward, bool extend);

  std::array<std::uint8_t, 2> m_bListHidden{};
  std::array<ItemList, 2> m_lists;
  QPointer<QWidget> m_pOwnerWnd;
  std::int32_t m_nAcquisitionState = -1;
  CQV_StripeXYZGI* m_pLastAdded = nullptr;
  QPointer<QWidget> m_pScanningWnd;
  mutable std::mutex m_lock;  // the lists, the last added item, the acquisition state
};
