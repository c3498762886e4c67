// The firmware-update window on the window layer, and the driver build's
// switch of all a dialog's controls at once.
#include "AppHost.h"
#include "CQV_DialogInitEcu.h"
#include "CallPointLoop.h"
#include "DriverStrings.h"
#include "DriverTestSupport.h"
#include "Reentry.h"
#include "SessionSlices.h"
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

// The firmware-update window ended every way (Escape, its close box, the
// host's delete, the core's end) at every call point of an update, found by
// the loop: the uploads' waits, the pauses and the unit's restart, the
// reconnection. The session: the host starts the sensor on a unit whose
// program is older than the package beside the driver. The window is only
// the update's progress: the update goes on without it and the sensor
// starts; after the core's end it does not, and once the core is initialised
// again it may (the driver is installed again). Nothing of the window is used
// after it went (ASan) and it is gone once the start returned.
class InitEcuWindowLoop : public drivertest::DriverTest, public ::testing::WithParamInterface<uitest::LoopSlice> {
 protected:
  // The update's pauses (18 s for the unit's restart) pass quickly.
  InitEcuWindowLoop() : DriverTest(0.02) {}
  void SetUp() override {
    InstallCalibration(drivertest::FullFieldCalibration());
    m_firmware.Write("Lavox07.exe", {'M', 'Z', 7});
    m_firmware.Write("TAVREL.BIT", {1, 2, 3});
    StartUnit();
  }
  ~InitEcuWindowLoop() override {
    if (m_app) EndDriver();
  }
};

TEST_P(InitEcuWindowLoop, EveryCallPointOfAnUpdate) {
  std::optional<bool> started;
  uitest::WindowLoop loop{"firmware update", QString::number(CQV_DialogInitEcu::kTemplateId), {
      {"the host starts the sensor", [&] { started = m_app->BeginSensor(false); }},
  }};
  loop.pumpSites = true;
  loop.pointsMayShift = true;  // the simulated unit answers from its own thread
  loop.start = [&] {
    // Each run starts a sensor that ended, on a unit that runs its factory
    // program again.
    if (m_app) EndDriver();
    MakeApp();
    const std::string exec = ":DEBUT\r\nC:\r\nCD\\\r\nLAVOX05.EXE\r\nCALL EXEC2.BAT\r\nGOTO DEBUT\r\n";
    m_sim.PutFile("C:\\EXEC.BAT", drivertest::Bytes(exec.begin(), exec.end()));
    uitest::ReachBoxesOf(m_boxes);
    started.reset();
  };
  loop.endCore = [&] { drivertest::EndCore(*m_app); };
  loop.restartCore = [&] { drivertest::RestartCore(*m_app, m_host.get()); };
  loop.check = [&](std::optional<uitest::WindowEnd> way) {
    m_boxes.WhileShown(nullptr);
    ASSERT_TRUE(started.has_value()) << "the start returned";
    if (way == uitest::WindowEnd::CoreInitialisedAgain) {
      // The driver is installed again: the start may go on on it.
      EXPECT_EQ(*started, m_app->IsConnected()) << "the start answers what it did";
      return;
    }
    if (way && uitest::EndsTheCore(*way)) {
      EXPECT_FALSE(*started) << "no sensor starts once the core ended";
      EXPECT_FALSE(m_app->IsConnected());
      return;
    }
    EXPECT_TRUE(*started) << "the update goes on without its window";
    EXPECT_TRUE(m_app->IsConnected());
  };
  uitest::RunCallPointLoop(loop, GetParam());
}

// No modal window runs in the update.
INSTANTIATE_TEST_SUITE_P(Slices, InitEcuWindowLoop,
                         ::testing::ValuesIn(uitest::LoopSlices(uitest::SessionWays(false, true))),
                         uitest::LoopSliceTestName);

}  // namespace
