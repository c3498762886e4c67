// The display item of one laser line: per point a selection code, a display
// mark and a deleted flag, with the drawing, selection, stepping, thinning
// and filtering of its points. The points come from a bound stripe of a scan
// file, or from the item itself (CQV_StripeXYZGI).
//
// Selection codes: 0 not selected, 2 selected, 4 selected with the whole
// line, 8 the current point (with 2 or 4: 10, 12); any of 2, 4, 8 counts as
// selected. Display marks: 0 shown, 2 hidden by the user, 4 thinned out. A
// point is shown when it is not deleted and has no mark. The arrays stay
// empty until used.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CQV_CameraPoint.h"
#include "CQV_GI.h"
#include "CQV_ListPoint.h"

class CQV_Stripe;

class CQV_StripeGI : public CQV_GI {
 public:
  enum SelectionCode : std::uint8_t { codeNone = 0, codeSelected = 2, codeLine = 4, codeCurrent = 8 };
  enum DisplayMark : std::uint8_t { markShown = 0, markHidden = 2, markThinned = 4 };

  // Colour and point size from the settings record (glStripeColor, glPointSize).
  explicit CQV_StripeGI(CQV_Stripe* stripe = nullptr, void* reference = nullptr);
  ~CQV_StripeGI() override;

  void SetSelected(bool selected) override;
  bool DeleteSelected() override;
  void Draw() override;
  void DrawSelection() override;
  const CQV_BoundingBox* GetBoundingBox(bool recompute) override;
  bool IsHidden() override;
  bool IsHiddenAndSelected() override;
  // With a bound stripe the colour also becomes its file's colour.
  void SetColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) override;
  void SetHidden(bool hidden) override;
  void ShowAll() override;
  bool IsSelected() const override;
  bool IsInsideRect(const CQV_SelectionArea& area) override;
  bool SelectInRegion(CQV_SelectionArea& area) override;
  bool SelectAtPoint(CQV_SelectionArea& area) override;
  bool HasStripe() const override;

  // The shown points in one colour with the item's point size, as one
  // points primitive; answers their count.
  int DrawShown(const float color[3]);
  // While the view moves: every MovingNbPoint-th shown point.
  virtual void DrawThin();
  virtual void DrawThinSelection();
  // Vertices of every point in the item colour or white, inside the
  // caller's points primitive.
  virtual void DrawColored();
  virtual void DrawWhite();
  // Thins out (mark 4) every point but the multiples of step (step 0:
  // every point, step 1: none), only selected ones when asked.
  virtual void ThinPoints(int step, bool onlySelected);
  // Shows only the candidates that belong to runs without gaps wider than
  // `gap` (0: no island filter) and, with a decimation, those kept by the
  // chord simplification (tolerance decimation, distance parameter).
  virtual void FilterPoints(double decimation, double parameter, double gap, bool onlySelected);
  // Moves the current point to the next (previous) shown point, wrapping;
  // false when there is no current point.
  virtual bool SelectNextPoint(bool extend);
  virtual bool SelectPreviousPoint(bool extend);
  // New lists of copies (camera points keeping their flag byte); none
  // when empty.
  virtual std::unique_ptr<CQV_ListPoint> GetShownPoints();
  virtual std::unique_ptr<CQV_ListPoint> GetSelectedPoints();
  virtual int GetPointCount();
  // The bound stripe's points (a new list); none without a stripe.
  virtual std::unique_ptr<CQV_ListPoint> GetStripePoints();
  // x, y, z floats of every point, shown or not; answers the count. The
  // array stays valid until the next call.
  virtual int GetPointArray(const float*& out);

  bool IsPointShown(int index) const;
  // The user deleted the point (a thinned point is only hidden).
  bool IsPointDeleted(int index) const;
  bool IsPointSelected(int index) const;
  void SetColorFloats(float red, float green, float blue);
  CQV_Stripe* GetStripe() const { return m_stripe; }
  const std::vector<std::uint8_t>& GetSelectionCodes() const { return m_selection; }
  const std::vector<std::uint8_t>& GetDisplayMarks() const { return m_marks; }
  const std::vector<std::uint8_t>& GetDeletedFlags() const { return m_deleted; }

 protected:
  // The item's own point list (the bound stripe's, read once); none when
  // there is none.
  virtual const CQV_ListPoint* GetOwnPoints();
  // A copy of the points whose index passes the test.
  template <typename Test>
  std::unique_ptr<CQV_ListPoint> CopyPoints(Test&& test);
  bool AllMarksHidden() const;
  // Steps the current point by +1 or -1.
  bool StepCurrentPoint(int direction, bool extend);

  CQV_Stripe* m_stripe;
  std::vector<std::uint8_t> m_selection;
  std::vector<std::uint8_t> m_marks;
  std::vector<std::uint8_t> m_deleted;

 private:
  std::unique_ptr<CQV_ListPoint> m_stripePoints;
};

template <typename Test>
std::unique_ptr<CQV_ListPoint> CQV_StripeGI::CopyPoints(Test&& test) {
  const CQV_ListPoint* points = GetOwnPoints();
  if (!points) return nullptr;
  auto copies = std::make_unique<CQV_ListPoint>();
  for (int i = 0; i < points->GetSize(); ++i) {
    const CQV_Point* point = points->GetAt(i);
    if (!point || !test(i)) continue;
    const auto* camera = dynamic_cast<const CQV_CameraPoint*>(point);
    copies->Add(std::make_unique<CQV_CameraPoint>(*point, camera ? camera->m_flag : std::uint8_t{0}));
  }
  if (copies->IsEmpty()) return nullptr;
  return copies;
}
