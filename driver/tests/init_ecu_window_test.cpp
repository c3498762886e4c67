// The firmware-update window on the window layer, and the driver build's
// switch of all a dialog's controls at once.
#include "AppHost.h"
#include "CQV_DialogInitEcu.h"
#include "DriverStrings.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace {

class InitEcuWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    RegisterDriverStrings();
  }
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(InitEcuWindow, ShowsTheUploadOnTopAndDeletesItselfWhenDestroyed) {
  const QPointer<CQV_DialogInitEcu> progress = new CQV_DialogInitEcu;
  ASSERT_TRUE(progress->Start(5));
  QDialog* window = progress->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Loading E.C.U update"));
  EXPECT_EQ(window->objectName(), QStringLiteral("248"));
  EXPECT_EQ(progress->ProgressBar()->objectName(), QStringLiteral("1226"));
  EXPECT_EQ(progress->ProgressBar()->maximum(), 5);
  EXPECT_EQ(progress->ProgressBar()->value(), 0);
  progress->SetPosition(1);
  progress->StepPosition();
  EXPECT_EQ(progress->ProgressBar()->value(), 2);
  EXPECT_EQ(progress->Bitmap(), CQV_DialogInitEcu::kSendingBitmap);
  const QPixmap sending = progress->Item<QLabel>(CQV_DialogInitEcu::kPictureId)->pixmap();
  progress->ShowBitmap(CQV_DialogInitEcu::kSentBitmap);
  EXPECT_EQ(progress->Bitmap(), CQV_DialogInitEcu::kSentBitmap);
  EXPECT_NE(progress->Item<QLabel>(CQV_DialogInitEcu::kPictureId)->pixmap().toImage(), sending.toImage());
  progress->DestroyWindow();
  EXPECT_TRUE(progress.isNull());
}

TEST_F(InitEcuWindow, GoesWithItsParent) {
  auto* parent = new QWidget;
  const QPointer<CQV_DialogInitEcu> progress = new CQV_DialogInitEcu(parent);
  ASSERT_TRUE(progress->Start(3));
  delete parent;
  EXPECT_TRUE(progress.isNull());
}

TEST_F(InitEcuWindow, AllChildrenAreEnabledAndDisabledAtOnce) {
  const QPointer<CQV_DialogInitEcu> progress = new CQV_DialogInitEcu;
  ASSERT_TRUE(progress->Start(3));
  const QList<QWidget*> children = progress->GetWindow()->findChildren<QWidget*>();
  ASSERT_FALSE(children.isEmpty());
  progress->EnableAllChildren(false);
  for (const QWidget* child : children) EXPECT_FALSE(child->isEnabled()) << child->objectName().toStdString();
  EXPECT_TRUE(progress->GetWindow()->isEnabled());
  progress->EnableAllChildren(true);
  for (const QWidget* child : children) EXPECT_TRUE(child->isEnabled()) << child->objectName().toStdString();
  progress->DestroyWindow();
}

}  // namespace
