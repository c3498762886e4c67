// The scanner error window, headless.
#include <gtest/gtest.h>

#include "AppHost.h"
#include "CQV_DialogError.h"
#include "Clock.h"
#include "MessagePump.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

namespace {

// Fixture whose destructor restores the time scale, because one test speeds up the clock.
class ErrorWindow : public ::testing::Test {
 protected:
  ErrorWindow() : m_application(platform::EnsureApplication()) {}
  ~ErrorWindow() override { platform::SetTimeScale(1.0); }
  QCoreApplication* m_application;  // before any widget
  CQV_DialogError m_window;
};

// 3000 ms divided into 10 ms steps gives a maximum of 300.
TEST_F(ErrorWindow, ThreeSecondsMakeThreeHundredSteps) {
  m_window.SetMessage(L"\nReconnecting sensor...");
  m_window.SetDuration(3000);
  ASSERT_TRUE(m_window.Create());
  QDialog* window = m_window.GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Scanner error"));
  // The window and its controls carry numeric resource identifiers as object names.
  EXPECT_EQ(window->objectName(), QStringLiteral("11012"));
  EXPECT_EQ(m_window.ProgressBar()->objectName(), QStringLiteral("11016"));
  EXPECT_EQ(m_window.Text()->objectName(), QStringLiteral("11017"));
  EXPECT_EQ(m_window.Text()->text(), QStringLiteral("\nReconnecting sensor..."));
  EXPECT_EQ(m_window.GetSteps(), 300);
  EXPECT_EQ(m_window.ProgressBar()->minimum(), 0);
  EXPECT_EQ(m_window.ProgressBar()->maximum(), 300);
  EXPECT_EQ(m_window.ProgressBar()->value(), 0);
  EXPECT_TRUE(m_window.HasTimer(CQV_DialogError::kTimerId));
  // Each call with the timer id advances the bar by one step.
  for (int tick = 0; tick < 300; ++tick) m_window.OnTimer(CQV_DialogError::kTimerId);
  EXPECT_EQ(m_window.ProgressBar()->value(), 300);  // full after 300 steps of 10 ms
  m_window.OnTimer(CQV_DialogError::kTimerId);
  // A 301st tick is still counted, but the bar stays at its maximum of 300.
  EXPECT_EQ(m_window.GetStepCounter(), 301);
  EXPECT_EQ(m_window.ProgressBar()->value(), 300);
}

TEST_F(ErrorWindow, FiveMillisecondsMakeNoStep) {
  // 5 ms divided by 10 ms truncates to 0 steps, so the bar has a maximum of 0.
  m_window.SetDuration(5);
  ASSERT_TRUE(m_window.Create());
  EXPECT_EQ(m_window.GetSteps(), 0);
  EXPECT_EQ(m_window.ProgressBar()->maximum(), 0);
}

TEST_F(ErrorWindow, TimerTicksOnTheClockAndStopsWithTheWindow) {
  // A scale of 0.1 makes each 10 ms step take about 1 ms of real time.
  platform::SetTimeScale(0.1);
  m_window.SetDuration(3000);
  ASSERT_TRUE(m_window.Create());
  platform::MessagePump& pump = platform::MessagePump::Instance();
  pump.Run(60000, [&] { return m_window.GetStepCounter() >= 3; });
  EXPECT_GE(m_window.GetStepCounter(), 3);
  EXPECT_EQ(m_window.ProgressBar()->value(), m_window.GetStepCounter());
  m_window.DestroyWindow();
  const int steps = m_window.GetStepCounter();
  // The pump runs for 50 more ms, and the counter must not move once the window is destroyed.
  pump.Run(50, [] { return false; });
  EXPECT_EQ(m_window.GetStepCounter(), steps);
  EXPECT_FALSE(m_window.IsWindow());
}

}  // namespace
