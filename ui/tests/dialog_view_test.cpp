// CQV_DialogView: a dialog's placeholder turned into a view, and the mouse
// and keys it forwards to the engine and the trackball.
#include "CQV_DialogView.h"
#include "MessageBox.h"
#include "TemplateDialog.h"
#include "ViewTestHost.h"
#include "WindowInput.h"

#include <gtest/gtest.h>

#include <QDialog>

namespace {

using ui::ControlKind;

// Id under which SetUp registers the template; the fixture's dialog is built from whatever
// template carries this id.
constexpr unsigned kTemplateId = 9300;
// Control id of the placeholder the view replaces; the view also takes it, as a decimal string,
// for its object name.
constexpr int kViewId = 500;

// Only two controls: the placeholder that MakeView subclasses, and a default OK button beside it.
constexpr ui::ControlTemplate kControls[] = {
    {kViewId, ControlKind::Placeholder, 0, 7, 7, 160, 110},
    {platform::IDOK, ControlKind::PushButton, 0, 7, 122, 50, 14, ui::kDefault},
};
constexpr ui::DialogTemplate kTemplate = {kTemplateId, 0, 174, 142, kControls, ui::kDialogVisible};

class DialogViewTest : public ::testing::Test {
 protected:
  // The template is registered before Create because m_dialog looks its layout up by kTemplateId
  // when its window is made.
  void SetUp() override {
    uitest::PrepareViewTests();
    ui::RegisterDialogTemplate(kTemplate);
    ASSERT_TRUE(m_dialog.Create());
  }

  // A view of the dialog's placeholder.
  CQV_DialogView* MakeView(bool is3D) {
    // Made without a parent; SubclassDlgItem then puts it in the placeholder's slot, so it must
    // end with the placeholder's geometry and be what GetItem returns for kViewId.
    auto* view = new CQV_DialogView(is3D);
    // Read before subclassing, because afterwards GetItem(kViewId) returns the view itself.
    const QRect placeholder = m_dialog.GetItem(kViewId)->geometry();
    EXPECT_TRUE(view->SubclassDlgItem(kViewId, m_dialog));
    EXPECT_EQ(view->geometry(), placeholder);
    EXPECT_EQ(m_dialog.GetItem(kViewId), view);
    // On failure the message carries CQV_GL's create error, so a missing GL context is reported
    // here rather than as a null dereference later in the test.
    EXPECT_NE(view->GetGL(), nullptr) << CQV_GL::GetCreateError();
    return view;
  }

  // Has no parent; SetUp creates its window, so every test starts with a live dialog.
  ui::TemplateDialog m_dialog{kTemplateId, nullptr};
};

TEST_F(DialogViewTest, AThreeDViewTakesThePlaceholdersPlaceWithItsTrackball) {
  CQV_DialogView* view = MakeView(true);
  ASSERT_NE(view->GetGL(), nullptr);
  EXPECT_EQ(view->parentWidget(), m_dialog.GetWindow());
  EXPECT_EQ(view->objectName(), QString::number(kViewId));
  ASSERT_NE(view->GetTrackBall(), nullptr);
  // Only the x and w parts of the trackball's starting quaternion are checked, against fixed
  // values.
  const CQV_TrackBall::Quaternion& q = view->GetTrackBall()->GetQuaternion();
  EXPECT_DOUBLE_EQ(q.x, 0.165155);
  EXPECT_DOUBLE_EQ(q.w, 0.310697);
  EXPECT_EQ(view->GetGL()->m_renderMode, CQV_GL::renderFlat);
  EXPECT_FLOAT_EQ(view->GetGL()->m_halfSize, CQV_DialogView::kInitialHalfSize);
  EXPECT_FALSE(view->GetGL()->m_waitCursor);
  // The standard 3D orientation.
  CQV_GL reference;
  reference.SetStandardView(CQV_GL::view3D);
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(view->GetGL()->GetRotationMatrix()[i], reference.GetRotationMatrix()[i], 1e-12) << i;
  EXPECT_EQ(view->GetFitBox(), nullptr);
}

TEST_F(DialogViewTest, ATwoDViewHasNoTrackballAndDrawsWireframe) {
  CQV_DialogView* view = MakeView(false);
  ASSERT_NE(view->GetGL(), nullptr);
  EXPECT_EQ(view->GetTrackBall(), nullptr);
  EXPECT_EQ(view->GetGL()->m_renderMode, CQV_GL::renderWireframe);
}

TEST_F(DialogViewTest, ARightDragTurnsTheViewThroughTheTrackball) {
  CQV_DialogView* view = MakeView(true);
  CQV_GL& engine = *view->GetGL();
  const CQV_Matrix before = engine.GetRotationMatrix();
  // A right-button drag from (40, 60) to (100, 55) in two moves, then the release.
  uitest::WindowPress(view, Qt::RightButton, QPoint(40, 60));
  uitest::WindowMove(view, QPoint(70, 60));
  uitest::WindowMove(view, QPoint(100, 55));
  uitest::WindowRelease(view, Qt::RightButton, QPoint(100, 55));
  // The matrix is the trackball's quaternion after the drag.
  double expected[16];
  // The expected matrix is rebuilt from the trackball's final quaternion, so the test checks that
  // the engine follows the trackball, not that it reaches particular angles.
  CQV_TrackBall::BuildRotationMatrix(expected, view->GetTrackBall()->GetQuaternion());
  double change = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_NEAR(engine.GetRotationMatrix()[i], expected[i], 1e-12);
    change += std::abs(engine.GetRotationMatrix()[i] - before[i]);
  }
  // Matching the quaternion alone would also pass if nothing moved; the summed change over all 16
  // entries must exceed 0.01 so that the drag is seen to turn the view.
  EXPECT_GT(change, 0.01);
}

TEST_F(DialogViewTest, ARightDragWithShiftZoomsAndLeavesTheRotation) {
  CQV_DialogView* view = MakeView(true);
  CQV_GL& engine = *view->GetGL();
  const CQV_Matrix before = engine.GetRotationMatrix();
  uitest::WindowPress(view, Qt::RightButton, QPoint(40, 60), Qt::ShiftModifier);
  uitest::WindowMove(view, QPoint(40, 40), Qt::ShiftModifier);
  uitest::WindowRelease(view, Qt::RightButton, QPoint(40, 40), Qt::ShiftModifier);
  // Exact equality: with Shift held, the drag must leave the rotation untouched to the last bit.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(engine.GetRotationMatrix()[i], before[i]);
  EXPECT_FLOAT_EQ(engine.m_Scaling, 1.2f);  // 20 pixels up: + 0.2
}

TEST_F(DialogViewTest, TheWheelAndTheKeysReachTheEngine) {
  CQV_DialogView* view = MakeView(true);
  CQV_GL& engine = *view->GetGL();
  // One upward wheel notch of 120 gives the same 1.2 scaling as the 20-pixel Shift drag.
  uitest::WindowWheel(view, QPoint(50, 50), QPoint(0, 120));
  EXPECT_FLOAT_EQ(engine.m_Scaling, 1.2f);
  uitest::WindowClick(view, Qt::LeftButton, QPoint(5, 5));  // the view takes the keyboard focus
  // Space, once the view has focus, switches the engine's rotation mode to rotateX.
  uitest::WindowKeyClick(view, Qt::Key_Space);
  EXPECT_EQ(engine.m_rotationMode, CQV_GL::rotateX);
  // Select mode follows the Shift key: on while it is held, off once it is released.
  uitest::WindowKeyPress(view, Qt::Key_Shift);
  EXPECT_TRUE(engine.m_selectMode);
  uitest::WindowKeyRelease(view, Qt::Key_Shift);
  EXPECT_FALSE(engine.m_selectMode);
}

}  // namespace
