// The view engine on a real off-screen OpenGL context: pixels read back,
// pictures of scans, projection, standard views, navigation and the archive.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QApplication>
#include <QColor>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "Archive.h"
#include "CQV_GL.h"
#include "CQV_StripeXYZGI.h"
#include "CQV_TrackBall.h"
#include "CVaristaneView.h"
#include "SyntheticSphereScan.h"
#include "ViewInput.h"
#include "ViewPicture.h"
#include "ViewTestHost.h"
#include "WindowInput.h"

namespace {

using namespace view_input;

// Used only to convert between radians and degrees: the trackball's angle comes from an arc cosine
// in radians, and the 30-degree check needs radians for std::sin.
constexpr double kPi = 3.14159265358979323846;

// An exact match to one colour, so it holds only with the gradient off, as the fixture sets. The
// sphere, rubber-band and wireframe tests never set a background, so they count on the view's
// starting background being this colour.
bool IsBackground(QRgb pixel) { return QColor(pixel) == QColor(32, 32, 96); }
// Thresholds rather than an exact colour, so shading or smoothing of the drawn points still counts
// as red.
bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

// Whether a pixel of the 3 x 3 around p has the colour (lines on pixel
// edges may fall on either side).
bool HasColorNear(const QImage& picture, QPoint p, const QColor& color) {
  // The nine pixels from (-1, -1) to (1, 1) around p. Callers pass points at least one pixel
  // inside the picture, so every neighbour exists.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (QColor(picture.pixel(p + QPoint(dx, dy))) == color) return true;
    }
  }
  // Reached only when none of the nine pixels matches the colour exactly.
  return false;
}

// Each test gets its own 160 x 120 host, whose engine starts with the gradient off and the top
// view. Nothing else is carried over from an earlier test.
class ViewEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called before any host is built, as the standalone archive and host tests also do.
    uitest::PrepareViewTests();
    // Every pixel number in these tests rests on this size and a half-size of 20: 120 pixels span
    // 40 units, which is 3 pixels per unit.
    m_host = std::make_unique<uitest::ViewTestHost>(QSize(160, 120));
    // A failed assertion in SetUp ends the test before its body runs. The message carries the
    // engine's creation error.
    ASSERT_NE(m_host->Engine(), nullptr) << CQV_GL::GetCreateError();
    // With the gradient off, the background is flat, so IsBackground can compare it exactly.
    Engine().m_gradient = false;
    // The top view puts model x to the right and model y up in the window, which the projection
    // and pan tests assume: (10, 0, 0) lands at (110, 60).
    Engine().SetStandardView(CQV_GL::viewTop);
  }
  uitest::ViewTestHost& Host() { return *m_host; }
  // The view shown, for input through its window.
  void Show() {
    // Only tests that send input through the window call this. Tests that only read pictures back
    // render off-screen without it.
    m_host->show();
    // Lets the window be shown and laid out before the first mouse or key event arrives.
    QApplication::processEvents();
  }
  // Safe to dereference because SetUp asserted that the engine is not null.
  CQV_GL& Engine() { return *m_host->Engine(); }
  // The window pixel of a model point in the last frame.
  QPoint PixelOf(const CQV_Point& point) { return *Engine().GetViewTransform().Pixel(point); }

  // Owns the host and, through it, the engine. It is destroyed with the fixture, so each test
  // closes its view.
  std::unique_ptr<uitest::ViewTestHost> m_host;
};

TEST_F(ViewEngineTest, BackgroundReadsBackAsItsColour) {
  Engine().SetBackgroundColor(0x20, 0x20, 0x60);  // glBackGround 0x602020
  // Renders a frame and returns the pixels read back from the context.
  const QImage picture = uitest::SaveViewPicture(Host(), "background");
  ASSERT_EQ(picture.size(), QSize(160, 120));
  // Two opposite corners and the centre, so a partly cleared frame would show.
  for (const QPoint p : {QPoint(0, 0), QPoint(159, 119), QPoint(80, 60)}) {
    EXPECT_EQ(QColor(picture.pixel(p)), QColor(32, 32, 96)) << p.x() << "," << p.y();
  }
}

TEST_F(ViewEngineTest, GradientRunsFromTheDividedColourAtTheBottomToTheMultipliedOneAtTheTop) {
  // The gradient is scaled by this factor. With 32, 32, 96: the top reaches 51.2 red and 153.6
  // blue, and the bottom 20 and 60. The tolerance of 3 covers rounding to bytes.
  Engine().m_gradient = true;
  Engine().m_gradientFactor = 1.6f;
  const QImage picture = uitest::SaveViewPicture(Host(), "gradient");
  const QColor top(picture.pixel(80, 0)), bottom(picture.pixel(80, 119));
  EXPECT_NEAR(top.blue(), 96 * 1.6, 3);
  EXPECT_NEAR(top.red(), 32 * 1.6, 3);
  EXPECT_NEAR(bottom.blue(), 96 / 1.6, 3);
  EXPECT_NEAR(bottom.red(), 32 / 1.6, 3);
}

TEST_F(ViewEngineTest, PictureOfASphereScanShowsTheSphere) {
  // A sphere of radius 25 scanned from the -Y side, seen from the front.
  const synthetic::Sphere sphere{CQV_Point(10.0, 200.0, -30.0), 25.0};
  // Sweeps without rotating, so every pose sees the sphere from the same side.
  synthetic::SweepPlan plan;
  plan.rotate = false;
  const CQV_Matrix mounting;
  // Each scan line carries its points in model space. The last argument is left empty.
  const auto lines = synthetic::ScanSphere(sphere, mounting, synthetic::SweepPoses(sphere, mounting, plan), {});
  std::vector<std::unique_ptr<CQV_StripeXYZGI>> items;
  for (const synthetic::ScanLine& line : lines) {
    auto item = std::make_unique<CQV_StripeXYZGI>();
    // Each point is copied into an item that the stripe owns, one stripe per scan line.
    for (const CQV_Point& point : line.carrierPoints) item->m_points.Add(std::make_unique<CQV_Point>(point));
    // Three-pixel points close the gaps between neighbouring points, so the inner disk can reach
    // 95 percent coverage.
    item->GetPointSizeRef() = 3.0f;
    items.push_back(std::move(item));
  }
  Engine().SetStandardView(CQV_GL::viewFront);
  // A half-size of 40 on a height of 120 gives 1.5 pixels per unit, which is where the existing
  // figure below comes from.
  Engine().InitScene(160, 120, 40.0f, false);
  Host().drawScene = [&](CQV_GL&) {
    // Lighting is off, so the points keep the colour the stripe gives them.
    glDisable(GL_LIGHTING);
    // Moves the sphere's centre to the origin, which projects to the window centre (80, 60).
    glTranslated(-sphere.center.x, -sphere.center.y, -sphere.center.z);
    for (const auto& item : items) item->Draw();
  };
  const QImage picture = uitest::SaveViewPicture(Host(), "sphere_scan");
  // Front view: model x to the right, model z up; 120 pixels span 80 units.
  const double pixelsPerUnit = 120.0 / 80.0;
  // 25 units times 1.5 gives 37.5 pixels.
  const double radius = sphere.radius * pixelsPerUnit;
  int inside = 0, insideLit = 0, outsideLit = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Distance from the pixel's centre, hence the 0.5, to the window centre.
      const double d = std::hypot(x + 0.5 - 80.0, y + 0.5 - 60.0);
      const bool lit = !IsBackground(picture.pixel(x, y));
      // The inner disk has a radius of 0.6 x 37.5 = 22.5 pixels. The ring between 22.5 and 40.5
      // pixels goes unchecked, since near the silhouette the scanned face may be sparse.
      if (d < 0.6 * radius) {
        ++inside;
        insideLit += lit;
      } else if (d > radius + 3.0) {
        outsideLit += lit;
      }
    }
  }
  // A disk of radius 22.5 holds about 1590 pixels, so this only guards against an almost empty
  // count.
  EXPECT_GT(inside, 500);
  EXPECT_GT(insideLit, inside * 95 / 100) << "the scanned face of the sphere is covered";
  EXPECT_EQ(outsideLit, 0) << "nothing outside the sphere's silhouette";
  EXPECT_TRUE(IsRed(picture.pixel(80, 60)));  // glStripeColor 0x1010F0
}

TEST_F(ViewEngineTest, StandardViewsSetTheirRotationAndKeepTranslationAndScale) {
  struct Case {
    int view;
    double xAxis[3];  // where the model's X axis goes in eye space
    double zAxis[3];  // where the model's Z axis goes
  };
  const Case cases[] = {
      {CQV_GL::viewTop, {1, 0, 0}, {0, 0, 1}},    {CQV_GL::viewBottom, {1, 0, 0}, {0, 0, -1}},
      {CQV_GL::viewRight, {0, 0, -1}, {1, 0, 0}}, {CQV_GL::viewLeft, {0, 0, 1}, {-1, 0, 0}},
      {CQV_GL::viewFront, {1, 0, 0}, {0, 1, 0}},  {CQV_GL::viewBack, {1, 0, 0}, {0, -1, 0}},
  };
  // Translation and scale are set before the loop to check that no standard view touches them.
  Engine().m_xTranslation = 3.0f;
  Engine().m_Scaling = 2.0f;
  for (const Case& c : cases) {
    // Set again before each view to check that every standard view resets it to 0.
    Engine().m_axisAngles[1] = 12.0f;
    Engine().SetStandardView(c.view);
    // Per the cases, entries 0 to 2 hold the image of the model's X axis and entries 8 to 10 that
    // of its Z axis.
    const CQV_Matrix& r = Engine().GetRotationMatrix();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r[i], c.xAxis[i], 1e-12) << "view " << c.view;
      EXPECT_NEAR(r[8 + i], c.zAxis[i], 1e-12) << "view " << c.view;
    }
    EXPECT_EQ(Engine().m_axisAngles[1], 0.0f);
  }
  EXPECT_EQ(Engine().m_xTranslation, 3.0f);
  EXPECT_EQ(Engine().m_Scaling, 2.0f);
  // The 3D view looks along -(1, 1, 1): that direction of the model faces the viewer.
  Engine().SetStandardView(CQV_GL::view3D);
  const CQV_Matrix& r = Engine().GetRotationMatrix();
  // Entries 2, 6 and 10 are all 1/sqrt(3), so the model's direction (1, 1, 1) ends up along eye
  // +Z.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[4 * i + 2], 1.0 / std::sqrt(3.0), 1e-12);
  // Another number resets the angles and changes nothing else.
  const CQV_Matrix before(r);
  Engine().SetStandardView(7);
  EXPECT_TRUE(Engine().GetRotationMatrix().IsEqual(before));
}

TEST_F(ViewEngineTest, FrameModelViewIsTranslationRotationAndScale) {
  Engine().SetStandardView(CQV_GL::viewRight);
  Engine().m_xTranslation = 5.0f;
  Engine().m_yTranslation = -2.0f;
  Engine().m_Scaling = 1.5f;
  // The last model view is only known after a frame, so a render is needed before reading it.
  Host().Render();
  // The model point (0, 0, 4): Ry(90) takes it to (4, 0, 0), scaled and moved.
  const CQV_Point eye = Engine().GetLastModelView() * CQV_Point(0.0, 0.0, 4.0);
  // 4 x 1.5 + 5 = 11.
  EXPECT_NEAR(eye.x, 4.0 * 1.5 + 5.0, 1e-6);
  EXPECT_NEAR(eye.y, -2.0, 1e-6);
  EXPECT_NEAR(eye.z, 0.0, 1e-6);
}

TEST_F(ViewEngineTest, ShorterSideSpansTwiceTheHalfSize) {
  // Renders a frame so that the view transform used by PixelOf is up to date.
  Host().Render();
  // 160 x 120, half-size 20: 3 pixels per unit both ways, origin at the centre.
  EXPECT_EQ(PixelOf(CQV_Point(0, 0, 0)), QPoint(80, 60));
  EXPECT_EQ(PixelOf(CQV_Point(10, 0, 0)), QPoint(110, 60));
  EXPECT_EQ(PixelOf(CQV_Point(0, 10, 0)), QPoint(80, 30));
  // Taller than wide: the width spans 2 x half-size.
  Host().resize(100, 200);
  Engine().InitScene(100, 200, 20.0f, true);
  Host().Render();
  EXPECT_EQ(PixelOf(CQV_Point(20, 0, 0)), QPoint(100, 100));
  EXPECT_EQ(PixelOf(CQV_Point(0, 20, 0)), QPoint(50, 50));
}

TEST_F(ViewEngineTest, WindowOfNoHeightGetsAValidProjection) {
  // A height of 0 would make the aspect ratio a division by zero.
  Host().resize(100, 0);
  EXPECT_TRUE(Engine().InitScene(100, 0, 20.0f, false));  // empty client area: nothing done
  // Called directly, since InitScene did nothing. The projection must still be finite with a
  // nonzero x scale.
  Engine().SetupProjection(20.0f);
  const CQV_Matrix& projection = Engine().GetProjection();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(projection[i])) << i;
  EXPECT_NE(projection[0], 0.0);
}

TEST_F(ViewEngineTest, WheelZoomsByTwentyPercentWithinTheLimits) {
  Show();
  // One notch of the wheel is an angle delta of 120, sent at the window centre.
  const auto turn = [this](int delta) { uitest::WindowWheel(&Host(), QPoint(80, 60), QPoint(0, delta)); };
  turn(120);
  EXPECT_FLOAT_EQ(Engine().m_Scaling, 1.2f);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorZoomIn);
  // The scale comes back to exactly 1, so zooming out divides by 1.2 rather than multiplying by
  // 0.8.
  turn(-120);
  EXPECT_FLOAT_EQ(Engine().m_Scaling, 1.0f);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorZoomOut);
  // 1.2 to the power 60 is about 56,000, so the scale stops at its upper limit of 10000.
  for (int i = 0; i < 60; ++i) turn(120);
  EXPECT_EQ(Engine().m_Scaling, 10000.0f);
  // 10000 divided by 1.2 to the power 120 is about 3e-6, so the scale stops at its lower limit.
  for (int i = 0; i < 120; ++i) turn(-120);
  EXPECT_EQ(Engine().m_Scaling, 0.0001f);
}

TEST_F(ViewEngineTest, ArchiveOfTheViewIs144BytesWithTheScaleAfterTheRotation) {
  Engine().m_Scaling = 10000.0f;
  Engine().m_xTranslation = 12.5f;
  platform::Archive out;
  Engine().Serialize(out);
  // 130 bytes for the matrix (a 2-byte version and 16 doubles), a 2-byte view version, then three
  // 4-byte floats: 130 + 2 + 12 = 144.
  ASSERT_EQ(out.Bytes().size(), 144u);
  const std::uint8_t* bytes = out.Bytes().data();
  EXPECT_EQ(bytes[0], 1);    // matrix version
  EXPECT_EQ(bytes[130], 1);  // view version
  float scale = 0.0f, x = 0.0f;
  // Offset 132 holds the scale and 136 the x translation. The y translation follows at 140.
  std::memcpy(&scale, bytes + 132, 4);
  std::memcpy(&x, bytes + 136, 4);
  EXPECT_EQ(scale, 10000.0f);
  EXPECT_EQ(x, 12.5f);

  CQV_GL loaded;
  platform::Archive in(out.Bytes());
  // Loading prints a trace to standard output. Capturing it keeps that trace out of the test log.
  testing::internal::CaptureStdout();
  loaded.Serialize(in);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(loaded.m_Scaling, 10000.0f);
  EXPECT_EQ(loaded.m_xTranslation, 12.5f);
  // The rotation must come back equal to the engine's own, not just the scalar fields.
  EXPECT_TRUE(loaded.GetRotationMatrix().IsEqual(Engine().GetRotationMatrix()));
}

// An archive of the view with these three values.
std::vector<std::uint8_t> ViewArchive(float scale, float x, float y, std::uint16_t version = 1) {
  // Writes the same layout that Serialize produces. The rotation is a default-constructed matrix.
  platform::Archive out;
  CQV_Matrix rotation;
  rotation.Serialize(out);
  out << version;
  // Only version 1 carries the three floats. Any other version gives a 132-byte archive that ends
  // after the version.
  if (version == 1) out << scale << x << y;
  return out.Bytes();
}

TEST(ViewArchiveTest, DoubtfulValuesLoadAsDefaultsWithTheirTrace) {
  uitest::PrepareViewTests();
  struct Case {
    float scale, x, y;
    float loadedScale, loadedX, loadedY;
    const char* trace;
  };
  // NaN fails every comparison. The cases show it is still caught, both for the scale and for the
  // y translation.
  const float nan = std::nanf("");
  // Per the cases, a doubtful scale loads as 1 and a doubtful translation as 0. The other two
  // values load as written.
  const Case cases[] = {
      {0.0f, 1.0f, 2.0f, 1.0f, 1.0f, 2.0f, "Erreur : m_Scaling contient une valeur douteuse\n"},
      {20000.0f, 1.0f, 2.0f, 1.0f, 1.0f, 2.0f, "Erreur : m_Scaling contient une valeur douteuse\n"},
      {nan, 1.0f, 2.0f, 1.0f, 1.0f, 2.0f, "Erreur : m_Scaling contient une valeur douteuse\n"},
      {2.0f, 60000.0f, 2.0f, 2.0f, 0.0f, 2.0f, "Erreur : m_xTranslation contient une valeur douteuse\n"},
      {2.0f, 1.0f, -50001.0f, 2.0f, 1.0f, 0.0f, "Erreur : m_yTranslation contient une valeur douteuse\n"},
      {2.0f, 1.0f, nan, 2.0f, 1.0f, 0.0f, "Erreur : m_yTranslation contient une valeur douteuse\n"},
  };
  for (const Case& c : cases) {
    CQV_GL view;
    platform::Archive in(ViewArchive(c.scale, c.x, c.y));
    testing::internal::CaptureStdout();
    view.Serialize(in);
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(view.m_Scaling, c.loadedScale) << c.scale;
    EXPECT_EQ(view.m_xTranslation, c.loadedX);
    EXPECT_EQ(view.m_yTranslation, c.loadedY);
    EXPECT_NE(trace.find(c.trace), std::string::npos) << trace;
    // The trace must begin with the method's name: an rfind from position 0 only matches at the
    // start.
    EXPECT_EQ(trace.rfind("CQV_GL::Serialize\n", 0), 0u) << trace;
  }
  // The limits themselves load unchanged, without an error.
  CQV_GL view;
  // The limits are inclusive: a scale of 0.0001 and translations of plus or minus 50000 load
  // unchanged.
  platform::Archive in(ViewArchive(0.0001f, -50000.0f, 50000.0f));
  testing::internal::CaptureStdout();
  view.Serialize(in);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Erreur"), std::string::npos);
  EXPECT_EQ(view.m_Scaling, 0.0001f);
}

TEST(ViewArchiveTest, AnotherVersionLoadsScaleOneWithoutTranslation) {
  uitest::PrepareViewTests();
  CQV_GL view;
  view.m_Scaling = 3.0f;
  view.m_xTranslation = 4.0f;
  // A version-2 archive with nothing after the version.
  platform::Archive in(ViewArchive(0, 0, 0, 2));
  testing::internal::CaptureStdout();
  view.Serialize(in);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(view.m_Scaling, 1.0f);
  EXPECT_EQ(view.m_xTranslation, 0.0f);
  // Loading read the matrix and the version and then stopped, without throwing at the end of the
  // data.
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(ViewArchiveTest, ShortArchiveLeavesTheViewAsItWas) {
  uitest::PrepareViewTests();
  CQV_GL view;
  view.m_Scaling = 3.0f;
  // Entry 12 is given a mark that a loaded default matrix would not keep.
  view.GetRotationMatrix()[12] = 7.0;
  std::vector<std::uint8_t> bytes = ViewArchive(2.0f, 1.0f, 1.0f);
  // Dropping two bytes cuts the last float short, so the read fails only after the matrix was read
  // in full.
  bytes.resize(bytes.size() - 2);
  platform::Archive in(bytes);
  EXPECT_THROW(view.Serialize(in), platform::ArchiveException);
  // The scale and the rotation are both unchanged, so a failed load assigns nothing to the view.
  EXPECT_EQ(view.m_Scaling, 3.0f);
  EXPECT_EQ(view.GetRotationMatrix()[12], 7.0);
}

TEST_F(ViewEngineTest, MiddleButtonPansByTheProjectionUnitsOfAPixel) {
  Show();
  // A middle press at (50, 50) followed by a move to (80, 40) is a shift of 30 pixels right and 10
  // up.
  uitest::WindowPress(&Host(), Qt::MiddleButton, QPoint(50, 50));
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorSizeAll);
  uitest::WindowMove(&Host(), QPoint(80, 40));
  EXPECT_TRUE(Engine().m_moving);
  // A render is needed for the transform to reflect the pan. The origin moves from (80, 60) to
  // (110, 50), which is 10 units right and about 3.3 units up at 3 pixels per unit.
  uitest::RenderView(Host());
  EXPECT_EQ(PixelOf(CQV_Point(0, 0, 0)), QPoint(110, 50));
  uitest::WindowRelease(&Host(), Qt::MiddleButton, QPoint(80, 40));
  EXPECT_FALSE(Engine().m_moving);
}

TEST_F(ViewEngineTest, RightDragWithShiftZoomsAndWithTheLeftButtonPans) {
  Show();
  uitest::WindowPress(&Host(), Qt::RightButton, QPoint(50, 50), Qt::ShiftModifier);
  // Moving 50 pixels up with Shift held zooms to 1.5.
  uitest::WindowMove(&Host(), QPoint(50, 0), Qt::ShiftModifier);
  EXPECT_FLOAT_EQ(Engine().m_Scaling, 1.5f);
  uitest::WindowMove(&Host(), QPoint(50, 300), Qt::ShiftModifier);  // below the window: the view keeps the mouse
  EXPECT_EQ(Engine().m_Scaling, 0.0001f);
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorZoomOut);
  // The pointer is brought back inside the window before the next gesture starts.
  uitest::WindowMove(&Host(), QPoint(50, 100), Qt::ShiftModifier);
  // The scale is reset to 1 so that the pan check below starts from the default scale.
  Engine().m_Scaling = 1.0f;
  // A left press while the right button is still held turns the gesture into a pan.
  uitest::WindowPress(&Host(), Qt::LeftButton, QPoint(50, 100));
  EXPECT_EQ(Engine().GetViewCursor(), CQV_GL::cursorSizeAll);
  uitest::WindowMove(&Host(), QPoint(65, 100));
  // 15 pixels times 40 units over 120 pixels gives 5 units.
  EXPECT_NEAR(Engine().m_xTranslation, 15.0 * 40.0 / 120.0, 1e-5);
  EXPECT_NEAR(Engine().m_yTranslation, 0.0, 1e-5);
  EXPECT_EQ(Engine().m_Scaling, 1.0f);
  uitest::WindowRelease(&Host(), Qt::LeftButton, QPoint(65, 100));
  uitest::WindowRelease(&Host(), Qt::RightButton, QPoint(65, 100));
}

TEST_F(ViewEngineTest, TrackballDragWritesTheRotationOfTheView) {
  // The view's trackball writes the engine's rotation matrix on a
  // right-button drag in free rotation: from the centre to the right edge.
  Show();
  uitest::WindowPress(&Host(), Qt::RightButton, QPoint(80, 60));
  // From the centre to the right edge, the drag that the trackball test traces to about 87.78
  // degrees about -Y.
  uitest::WindowMove(&Host(), QPoint(160, 60));
  EXPECT_TRUE(Engine().m_moving);
  uitest::RenderView(Host());
  // The point facing the viewer turns to the right by the drag's angle, about 87.78 degrees.
  const double angle = 2.0 * std::acos(Host().GetTrackBall()->GetQuaternion().w);
  EXPECT_NEAR(angle * 180.0 / kPi, 87.779, 0.001);
  // The point (0, 0, 10) is 30 pixels from the centre at 3 pixels per unit, so it moves right by
  // 30 sin(angle) pixels and stays on the middle row.
  const std::optional<WindowPoint> front = Engine().GetViewTransform().Project(CQV_Point(0, 0, 10));
  ASSERT_TRUE(front);
  EXPECT_NEAR(front->x, 80.0 + 30.0 * std::sin(angle), 1e-3);
  EXPECT_NEAR(front->y, 60.0, 1e-3);
  // A rotation mode other than free turns about its axis by the vertical drag instead.
  Engine().m_rotationMode = CQV_GL::rotateZ;
  const CQV_Matrix turned = Engine().GetRotationMatrix();
  // 15 pixels up sets a Z angle of 15 degrees: one degree per pixel, as the 30-pixel drag below
  // also shows.
  uitest::WindowMove(&Host(), QPoint(160, 45));
  EXPECT_FLOAT_EQ(Engine().m_axisAngles[2], 15.0f);
  EXPECT_TRUE(Engine().GetRotationMatrix().IsEqual(turned)) << "the trackball turns in free rotation only";
  uitest::WindowRelease(&Host(), Qt::RightButton, QPoint(160, 45));
}

TEST_F(ViewEngineTest, SpaceFoldsTheAxisRotationSoTheViewDoesNotJump) {
  Show();
  // A click first, so that the key press reaches the view.
  uitest::WindowClick(&Host(), Qt::LeftButton, QPoint(5, 5));  // the view takes the keyboard focus
  // Space cycles the rotation modes in the order X, Y, Z, free and back to X, as the loop below
  // checks.
  uitest::WindowKeyClick(&Host(), Qt::Key_Space);
  ASSERT_EQ(Engine().m_rotationMode, CQV_GL::rotateX);
  uitest::WindowPress(&Host(), Qt::RightButton, QPoint(50, 50));
  // 30 pixels up gives 30 degrees about X.
  uitest::WindowMove(&Host(), QPoint(50, 20));  // 30 degrees about X
  uitest::WindowRelease(&Host(), Qt::RightButton, QPoint(50, 20));
  EXPECT_FLOAT_EQ(Engine().m_axisAngles[0], 30.0f);
  uitest::RenderView(Host());
  const CQV_Matrix rotated(Engine().GetLastModelView());
  const int modes[] = {CQV_GL::rotateY, CQV_GL::rotateZ, CQV_GL::rotateFree, CQV_GL::rotateX};
  for (int mode : modes) {
    uitest::WindowKeyClick(&Host(), Qt::Key_Space);
    EXPECT_EQ(Engine().m_rotationMode, mode);
    // Repaint invalidates the frame. Without it, RenderView would show the old frame and the check
    // would prove nothing.
    Engine().Repaint();
    uitest::RenderView(Host());
    EXPECT_TRUE(Engine().GetLastModelView().IsEqual(rotated)) << "mode " << mode;
  }
  // After a full cycle the angle has been folded into the rotation matrix and reset, yet the model
  // view never changed.
  EXPECT_EQ(Engine().m_axisAngles[0], 0.0f);
  // Rx(30): the model's Y axis turns toward +Z of the eye.
  EXPECT_NEAR(rotated[6], std::sin(30.0 * kPi / 180.0), 1e-6);
}

TEST_F(ViewEngineTest, BoxScreenRectAndFitAll) {
  Host().Render();
  const CQV_BoundingBox box(CQV_Point(-10, -5, 0), CQV_Point(10, 5, 0));
  const ScreenRect rect = Engine().GetBoxScreenRect(box);
  // The box spans plus or minus 10 by plus or minus 5 units at 3 pixels per unit: x from 80 - 30
  // to 80 + 30 and y from 60 - 15 to 60 + 15.
  EXPECT_EQ(rect, (ScreenRect{50, 45, 110, 75}));
  // A box seen edge-on still covers a rectangle.
  const CQV_BoundingBox point(CQV_Point(0, 0, 0), CQV_Point(0, 0, 0));
  // A box of one point still covers a rectangle: one pixel on each side of (80, 60).
  EXPECT_EQ(Engine().GetBoxScreenRect(point), (ScreenRect{79, 59, 81, 61}));

  // Off centre: fit all centres the box and leaves a margin of 1.2.
  const CQV_BoundingBox offset(CQV_Point(0, -5, 0), CQV_Point(20, 5, 0));
  Engine().ZoomToBox(&offset);
  Host().Render();
  const ScreenRect fitted = Engine().GetBoxScreenRect(offset);
  // The 20-unit width fills the 160-pixel window divided by the 1.2 margin, about 133 pixels.
  EXPECT_NEAR(fitted.Width(), 160 / 1.2, 1.5);
  EXPECT_NEAR(fitted.Center().x(), 80, 1.5);
  EXPECT_NEAR(fitted.Center().y(), 60, 1.5);
  const float scale = Engine().m_Scaling;
  // A null box leaves the scale as it was.
  Engine().ZoomToBox(nullptr);
  EXPECT_EQ(Engine().m_Scaling, scale);
}

TEST_F(ViewEngineTest, RubberBandZoomsToItsRectangle) {
  Show();
  uitest::WindowPress(&Host(), Qt::LeftButton, QPoint(90, 45));
  EXPECT_TRUE(Engine().IsGestureRunning());
  uitest::WindowMove(&Host(), QPoint(130, 75));
  const QImage band = uitest::SaveViewPicture(Host(), "rubber_band");
  int outline = 0;
  // Counts the band's left edge in column 90 over its 30 rows. A dotted line covers at least 8 of
  // them.
  for (int y = 45; y < 75; ++y) outline += !IsBackground(band.pixel(90, y));
  EXPECT_GE(outline, 8) << "the band's dotted outline is shown";
  // The middle of the band stays background, so the band is an outline, not a filled area.
  EXPECT_TRUE(IsBackground(band.pixel(110, 60)));
  uitest::WindowRelease(&Host(), Qt::LeftButton, QPoint(130, 75));
  EXPECT_FALSE(Engine().IsGestureRunning());
  // 160 / 40 = 120 / 30 = 4, so both sides of the band fill the window.
  EXPECT_FLOAT_EQ(Engine().m_Scaling, 4.0f);  // 40 x 30 of 160 x 120
  uitest::RenderView(Host());
  // The band's centre (110, 60) comes to the window's centre.
  const CQV_Point bandCenter(10.0, 0.0, 0.0);
  EXPECT_EQ(PixelOf(bandCenter), QPoint(80, 60));
}

TEST_F(ViewEngineTest, RubberBandOfFivePixelsOrEscapeDoesNothing) {
  Show();
  uitest::WindowPress(&Host(), Qt::LeftButton, QPoint(10, 10));
  uitest::WindowMove(&Host(), QPoint(15, 50));
  uitest::WindowRelease(&Host(), Qt::LeftButton, QPoint(15, 50));  // 5 x 40: not wider than 5
  EXPECT_FALSE(Engine().IsGestureRunning());
  EXPECT_EQ(Engine().m_Scaling, 1.0f);
  uitest::WindowPress(&Host(), Qt::LeftButton, QPoint(10, 10));
  uitest::WindowMove(&Host(), QPoint(100, 100));
  // Escape ends the gesture while the button is still down. The later release then zooms nothing
  // and pans nothing.
  uitest::WindowKeyClick(&Host(), Qt::Key_Escape);
  EXPECT_FALSE(Engine().IsGestureRunning());
  uitest::WindowRelease(&Host(), Qt::LeftButton, QPoint(100, 100));
  EXPECT_EQ(Engine().m_Scaling, 1.0f);
  EXPECT_EQ(Engine().m_xTranslation, 0.0f);
}

TEST_F(ViewEngineTest, AxesAreDrawnInTheirColoursWithLabels) {
  Engine().InitScene(160, 120, 20.0f, false);
  // Drawn at the origin, the X axis ends 60 pixels right of the centre at x = 140, and the Y axis
  // ends 60 pixels above it at y = 0. The checked points (110, 60) and (80, 30) lie halfway along
  // each.
  Host().drawScene = [](CQV_GL& gl) { gl.DrawAxes(0, 0, 0, 400, false); };  // axes 20 long: 60 pixels
  QImage picture = uitest::SaveViewPicture(Host(), "axes");
  EXPECT_TRUE(HasColorNear(picture, QPoint(110, 60), QColor(255, 0, 0)));
  EXPECT_TRUE(HasColorNear(picture, QPoint(80, 30), QColor(0, 255, 0)));
  int labelPixels = 0;
  for (int y = 45; y < 75; ++y) {
    // Columns 143 to 159 lie past the X axis's end at x = 140.
    for (int x = 143; x < 160; ++x) labelPixels += IsRed(picture.pixel(x, y));
  }
  EXPECT_GT(labelPixels, 5) << "the \"X\" beyond the end of the X axis";
  // The axis of the rotation mode is white.
  Engine().m_rotationMode = CQV_GL::rotateX;
  // The mode change only shows after the frame is invalidated.
  Engine().Repaint();
  picture = uitest::RenderView(Host());
  EXPECT_TRUE(HasColorNear(picture, QPoint(110, 60), QColor(255, 255, 255)));
  EXPECT_FALSE(HasColorNear(picture, QPoint(110, 60), QColor(255, 0, 0)));
}

TEST_F(ViewEngineTest, AxesSeenFromTheSideAreDashedWhenTheDepthIsKept) {
  Engine().InitScene(160, 120, 20.0f, false);
  Host().drawScene = [](CQV_GL& gl) { gl.DrawAxes(0, 0, 0, 400, true); };
  const QImage picture = uitest::SaveViewPicture(Host(), "axes_dashed");
  int red = 0;
  // Columns 82 to 137 make 56 pixels, half of which is 28.
  for (int x = 82; x < 138; ++x) red += IsRed(picture.pixel(x, 60));
  EXPECT_NEAR(red, 28, 3) << "every other pixel of the X axis, which is not turned toward the viewer";
}

TEST_F(ViewEngineTest, WireframeModeDrawsPolygonOutlinesOnly) {
  const auto quad = [](CQV_GL&) {
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, 1);
    glVertex3f(-10, -10, 0);
    glVertex3f(10, -10, 0);
    glVertex3f(10, 10, 0);
    glVertex3f(-10, 10, 0);
    glEnd();
  };
  Host().drawScene = quad;
  // The quad spans plus or minus 10 units, which is x from 50 to 110 and y from 30 to 90 in
  // pixels.
  Engine().InitScene(160, 120, 20.0f, false);
  EXPECT_FALSE(IsBackground(uitest::RenderView(Host()).pixel(80, 60)));
  Engine().m_renderMode = CQV_GL::renderWireframe;
  // The scene is set up again and the frame invalidated after the mode change, so the next picture
  // is drawn anew rather than shown from the previous frame.
  Engine().InitScene(160, 120, 20.0f, false);
  Engine().Repaint();
  const QImage wire = uitest::SaveViewPicture(Host(), "wireframe");
  EXPECT_TRUE(IsBackground(wire.pixel(80, 60)));
  EXPECT_TRUE(HasColorNear(wire, QPoint(50, 60), QColor(255, 255, 255)));  // the left edge at x = -10
}

// A view takes the context of a view that closed: it draws what a view on
// a new context draws, whatever state the closed view's drawing left
// (switches, colours, the line width, a matrix), and a context left with
// attributes on the stacks is not taken.
TEST_F(ViewEngineTest, AViewAfterAClosedOneDrawsAsOnANewContext) {
  const auto quad = [](CQV_GL&) {
    glColor3f(1, 1, 1);
    glBegin(GL_LINE_LOOP);
    glVertex3f(-10, -10, 0);
    glVertex3f(10, -10, 0);
    glVertex3f(10, 10, 0);
    glVertex3f(-10, 10, 0);
    glEnd();
  };
  // Resets the per-view state that the fixture sets, so both views draw under the same settings.
  const auto picture = [&](uitest::ViewTestHost& host) {
    host.drawScene = quad;
    host.Engine()->m_gradient = false;
    host.Engine()->SetStandardView(CQV_GL::viewTop);
    host.Engine()->InitScene(160, 120, 20.0f, false);
    return uitest::RenderView(host);
  };
  const QImage fresh = picture(Host());
  // Leaves fog on, a line width of 7, a red clear colour, green as the current colour and a scaled
  // projection, without restoring any of them.
  const auto odd = [](CQV_GL&) {
    glEnable(GL_FOG);
    glLineWidth(7.0f);
    glClearColor(0.9f, 0.1f, 0.1f, 1.0f);
    glColor3f(0, 1, 0);
    glMatrixMode(GL_PROJECTION);
    glScaled(0.2, 3.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
  };
  // One pass leaves only switched state behind. The other also leaves an attribute block pushed
  // and never popped.
  for (const bool pushed : {false, true}) {
    SCOPED_TRACE(pushed ? "attributes left on the stack" : "state left switched");
    {
      uitest::ViewTestHost closing(QSize(160, 120));
      ASSERT_NE(closing.Engine(), nullptr);
      closing.drawScene = [&](CQV_GL& engine) {
        odd(engine);
        if (pushed) glPushAttrib(GL_ENABLE_BIT);
      };
      closing.Engine()->InitScene(160, 120, 20.0f, false);
      uitest::RenderView(closing);
    }
    uitest::ViewTestHost next(QSize(160, 120));
    ASSERT_NE(next.Engine(), nullptr);
    // The whole picture must equal the one from the fixture's fresh view.
    EXPECT_TRUE(picture(next) == fresh) << "the next view draws as on a new context";
  }
}

TEST_F(ViewEngineTest, LightsArePlacedFromTheHalfSize) {
  Engine().InitScene(160, 120, 20.0f, false);
  // The light distance is 12 times the half-size: 240.
  const double d = 12.0 * 20.0;
  EXPECT_FLOAT_EQ(Engine().GetLight(0).m_position[2], 3 * d);
  EXPECT_FLOAT_EQ(Engine().GetLight(1).m_position[0], -3 * d);
  EXPECT_FLOAT_EQ(Engine().GetLight(1).m_position[1], 3 * d);
  EXPECT_FLOAT_EQ(Engine().GetLight(1).m_position[2], d);
  // A w of 1 makes light 1 a positional light, placed at (-720, 720, 240).
  EXPECT_FLOAT_EQ(Engine().GetLight(1).m_position[3], 1.0f);
}

TEST_F(ViewEngineTest, FramePresentedOutsidePaintingIsShownWithoutDrawingAgain) {
  Show();
  int draws = 0;
  Host().drawScene = [&](CQV_GL&) { ++draws; };
  // Repaint invalidates the frame, so the next render calls the draw callback once.
  Engine().Repaint();
  uitest::RenderView(Host());
  EXPECT_EQ(draws, 1);
  // Nothing was invalidated, so the stored frame is shown again without drawing.
  uitest::RenderView(Host());
  EXPECT_EQ(draws, 1) << "nothing invalidated the view";
  // A frame begun and ended outside painting is presented, and the next paint shows it without
  // calling the draw callback.
  Engine().BeginScene(false, true);
  Engine().EndScene();
  uitest::RenderView(Host());
  EXPECT_EQ(draws, 1);
  Engine().Repaint();
  uitest::RenderView(Host());
  EXPECT_EQ(draws, 2);
  // A resize alone marks the view as needing a new render.
  Host().resize(100, 100);
  EXPECT_TRUE(Engine().NeedsRender());
}

TEST(ViewHostTest, PlainViewWindowRunsSelectionGesturesButPicksNothing) {
  uitest::PrepareViewTests();
  CVaristaneView window;
  window.resize(100, 100);
  // An off-screen engine on a plain view window, driven directly through its mouse handlers rather
  // than through window events.
  std::unique_ptr<CQV_GL> engine = CQV_GL::Create(&window, CQV_GL::targetOffscreen, true);
  ASSERT_NE(engine, nullptr);
  engine->InitScene(100, 100, 20.0f, false);
  // A left drag with Shift is a selection gesture, not a rubber-band zoom.
  engine->OnLButtonDown(mkLButton | mkShift, QPoint(10, 10));
  engine->OnMouseMove(mkLButton | mkShift, QPoint(60, 60));
  // On release only Shift is still reported, since the left button is up.
  engine->OnLButtonUp(mkShift, QPoint(60, 60));
  EXPECT_EQ(engine->GetSelectionArea().GetKind(), CQV_SelectionArea::kindRectangle);
  // The rectangle runs from the press point to the release point in window pixels.
  EXPECT_EQ(engine->GetSelectionArea().GetRect(), (ScreenRect{10, 10, 60, 60}));
  EXPECT_TRUE(engine->m_selectMode);
  EXPECT_EQ(engine->m_Scaling, 1.0f);  // a selection, not a zoom
}

}  // namespace
