// A machine where EGL finds no OpenGL driver: the view engine is not made,
// the reason is given, and a view window paints blank without crashing.
#include <gtest/gtest.h>

#include <QColor>

#include <cstdlib>

#include "CQV_GL.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"

namespace {

// Before anything of EGL runs in this program: the vendor library list
// names no driver.
const bool g_noDriver = [] {
  ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/no_egl_vendor.json", 1);
  ::unsetenv("__EGL_VENDOR_LIBRARY_DIRS");
  return true;
}();

TEST(ViewWithoutOpenGLTest, EngineIsNotMadeAndTheReasonIsGiven) {
  ASSERT_TRUE(g_noDriver);
  uitest::PrepareViewTests();
  testing::internal::CaptureStdout();
  uitest::ViewTestHost host(QSize(80, 60));
  const std::string trace = testing::internal::GetCapturedStdout();
  EXPECT_EQ(host.Engine(), nullptr);
  EXPECT_NE(CQV_GL::GetCreateError().find("EGL"), std::string::npos) << CQV_GL::GetCreateError();
  EXPECT_NE(trace.find(CQV_GL::GetCreateError()), std::string::npos) << trace;
  // The window paints nothing of a scene and does not fail.
  const QImage picture = uitest::SaveViewPicture(host, "no_opengl");
  EXPECT_EQ(picture.size(), QSize(80, 60));
}

TEST(ViewWithoutOpenGLTest, EngineWithoutContextIgnoresDrawingCalls) {
  uitest::PrepareViewTests();
  QWidget window;
  window.resize(50, 50);
  CQV_GL engine(&window);  // made directly: no context at all
  EXPECT_FALSE(engine.HasContext());
  EXPECT_FALSE(engine.InitScene(50, 50, 20.0f, true));
  engine.BeginScene(true, false);
  engine.DrawAxes(0, 0, 0, 10, true);
  engine.DrawText("X");
  engine.EndScene();
  EXPECT_TRUE(engine.GetFrame().isNull());
  engine.OnMouseWheel(0, 120, {});
  EXPECT_FLOAT_EQ(engine.m_Scaling, 1.2f);
}

}  // namespace
