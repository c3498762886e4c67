// The kit as the host: no application object exists until the kit needs one.
#include "AppHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

#include <cstdlib>

using namespace platform;

TEST(AppHost, MakesAnOffscreenApplicationWhenNoDisplayIsNamed) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  ::unsetenv("QT_QPA_PLATFORM");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_TRUE(IsHeadless());

  QCoreApplication* application = EnsureApplication();
  ASSERT_NE(application, nullptr);
  EXPECT_NE(qobject_cast<QApplication*>(application), nullptr);  // windows can be made
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  EXPECT_TRUE(IsHeadless());
  EXPECT_EQ(EnsureApplication(), application);
}
