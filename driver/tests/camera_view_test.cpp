// The camera-image view: the optical centre found from the calibration, the
// grey cross-hair there and the red image points, read back from the pixels
// against the frame's geometry; raw mode and a missing calibration draw every
// point and no cross-hair.
#include "CQV_CmdVideoSetup.h"
#include "CQV_DialogVideoSetup.h"
#include "CQV_DialogViewCamera.h"
#include "DriverTestSupport.h"
#include "ViewPicture.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QDialog>

#include <cmath>
#include <vector>

using namespace drivertest;

namespace {

// A calibration whose laser plane has X = 0 at row 239.52 and Y = 0 at
// column 320 (X = -40 + 0.167 l, Y = -48 + 0.15 c): its optical centre is
// row 240, column 320.
calibtest::CalibSpec CentredCalibration() {
  calibtest::CalibSpec spec = FullFieldCalibration();
  spec.quads = {{{-40, 0.167, 0, -48, 0, 0.15, 0, 0}, {0, 0, 0, 0}}};
  return spec;
}

bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }
bool IsGrey(QRgb pixel) {
  return std::abs(qRed(pixel) - 204) < 12 && std::abs(qGreen(pixel) - 204) < 12 && std::abs(qBlue(pixel) - 204) < 12;
}

struct PixelRun {
  int first = -1, last = -1;
  int Length() const { return first < 0 ? 0 : last - first + 1; }
};

// The extent of the pixels of a row (or column) that match.
template <typename Match>
PixelRun RunOf(const QImage& picture, int index, bool row, Match match) {
  PixelRun run;
  const int length = row ? picture.width() : picture.height();
  for (int i = 0; i < length; ++i) {
    const QRgb pixel = row ? picture.pixel(i, index) : picture.pixel(index, i);
    if (!match(pixel)) continue;
    if (run.first < 0) run.first = i;
    run.last = i;
  }
  return run;
}

// The row (or column) with the longest run of matching pixels.
template <typename Match>
int LongestRun(const QImage& picture, bool row, Match match) {
  int best = -1, bestLength = 0;
  const int count = row ? picture.height() : picture.width();
  for (int i = 0; i < count; ++i) {
    const int length = RunOf(picture, i, row, match).Length();
    if (length > bestLength) {
      best = i;
      bestLength = length;
    }
  }
  return best;
}

int CountPixels(const QImage& picture, bool (*match)(QRgb)) {
  int count = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) count += match(picture.pixel(x, y)) ? 1 : 0;
  return count;
}

class CameraViewTest : public DriverTest {
 protected:
  CameraViewTest() {
    uitest::EnsureApplication();
    m_window.resize(400, 320);
    m_view = new CQV_DialogViewCamera;
    m_view->setParent(&m_window);
    m_view->setGeometry(0, 0, 400, 320);
    m_view->InitView();
  }

  QWidget m_window;
  CQV_DialogViewCamera* m_view = nullptr;
};

TEST_F(CameraViewTest, StartsOnTheWholeImageFrame) {
  ASSERT_NE(m_view->GetFitBox(), nullptr);
  EXPECT_EQ(m_view->GetFitBox()->m_min, CQV_Point(-14, -14, 0));
  EXPECT_EQ(m_view->GetFitBox()->m_max, CQV_Point(660, 500, 0));
  m_view->Setup(1, 640, 1, 480, L"Tavrel RQC");
  EXPECT_EQ(m_view->GetFitBox()->m_min, CQV_Point(-14, -14, 0));
  EXPECT_EQ(m_view->GetFitBox()->m_max, CQV_Point(660, 500, 0));
}

TEST_F(CameraViewTest, TheCrossHairMarksTheOpticalCentreAndRedPointsTheLine) {
  InstallCalibration(CentredCalibration());
  MakeApp();  // the driver's calibration settings
  m_view->Setup(1, 640, 1, 480, L"Tavrel RQC");
  ASSERT_TRUE(m_view->HasCalibration());
  EXPECT_EQ(m_view->GetCentreRow(), 240);
  EXPECT_EQ(m_view->GetCentreColumn(), 320);
  // A line down column 500 from row 100 to 380; one point outside the
  // calibrated grid is left out.
  std::vector<ImagePoint> line;
  for (int row = 100; row <= 380; ++row) line.push_back({float(row), 500.0f});
  line.push_back({490.0f, 300.0f});
  m_view->SetLine(&line);
  ASSERT_NE(m_view->GetGL(), nullptr) << "no OpenGL";
  const QImage picture = uitest::SaveViewPicture(*m_view, "camera_view");

  // The grey cross-hair: its horizontal arm is 120 image pixels long, which
  // gives the scale; its vertical arm runs from row 51 to row 430.
  const int crossRow = LongestRun(picture, true, IsGrey);
  const int crossColumn = LongestRun(picture, false, IsGrey);
  ASSERT_GE(crossRow, 0);
  ASSERT_GE(crossColumn, 0);
  const PixelRun arm = RunOf(picture, crossRow, true, IsGrey);
  const double scale = arm.Length() / 120.0;
  EXPECT_NEAR((arm.first + arm.last) / 2.0, crossColumn, 1.5);
  const PixelRun vertical = RunOf(picture, crossColumn, false, IsGrey);
  EXPECT_NEAR(vertical.Length(), (430 - 51) * scale, 3.0);
  EXPECT_NEAR(crossRow - vertical.first, (240 - 51) * scale, 3.0) << "rows grow downward";

  // The red line: 180 image columns right of the centre, rows 100 to 380.
  const int redColumn = LongestRun(picture, false, IsRed);
  EXPECT_NEAR(redColumn - crossColumn, 180 * scale, 2.0);
  const PixelRun red = RunOf(picture, redColumn, false, IsRed);
  EXPECT_NEAR(red.first, crossRow - 140 * scale, 2.0);
  EXPECT_NEAR(red.last, crossRow + 140 * scale, 2.0);
  EXPECT_EQ(CountPixels(picture, IsRed), RunOf(picture, redColumn, false, IsRed).Length())
      << "the point outside the grid is not drawn";

  m_view->SetLine(nullptr);
  EXPECT_EQ(CountPixels(uitest::RenderView(*m_view), IsRed), 0) << "cleared at once";
}

TEST_F(CameraViewTest, RawModeAndAMissingCalibrationDrawEveryPointAndNoCrossHair) {
  const std::vector<ImagePoint> line = {{240.0f, 320.0f}, {490.0f, 300.0f}};
  struct Case {
    bool calibration;
    const wchar_t* model;
  };
  MakeApp();
  for (const Case c : {Case{false, L"Tavrel RQC"}, Case{true, L"Production"}}) {
    SCOPED_TRACE(c.calibration);
    if (c.calibration) InstallCalibration(CentredCalibration());
    m_view->Setup(1, 640, 1, 480, c.model);
    EXPECT_EQ(m_view->IsRaw(), c.calibration);
    EXPECT_EQ(m_view->HasCalibration(), c.calibration);
    m_view->SetLine(&line);
    ASSERT_NE(m_view->GetGL(), nullptr) << "no OpenGL";
    const QImage picture = uitest::RenderView(*m_view);
    EXPECT_EQ(CountPixels(picture, IsGrey), 0);
    // Both points, the one outside the grid too (each at least a pixel).
    EXPECT_GE(CountPixels(picture, IsRed), 2);
  }
}

TEST_F(CameraViewTest, TheVideoWindowShowsTheUnitsLineInItsCameraView) {
  InstallCalibration(CentredCalibration());
  MakeApp();
  StartUnit();
  StartSensor();
  QV_HWND window = nullptr;
  ASSERT_TRUE(m_app->VideoSetup(true, &window, nullptr, nullptr));
  CQV_DialogVideoSetup* dialog = m_app->GetVideoCommand()->GetVideoDialog();
  ASSERT_NE(dialog, nullptr);
  CQV_DialogViewCamera* view = dialog->GetCameraView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetCentreRow(), 240);
  // The calibration's usable field: its columns across, its rows down.
  const CQV_DialogVideoSetup::CameraFrame frame = dialog->GetCameraFrame();
  EXPECT_GT(frame.lastX - frame.firstX, frame.lastY - frame.firstY);
  EXPECT_LE(frame.lastX, 641);
  EXPECT_LE(frame.lastY, 481);
  ASSERT_TRUE(PumpUntil([&] { return view->GetLine() != nullptr && !view->GetLine()->empty(); }));
  ASSERT_NE(view->GetGL(), nullptr) << "no OpenGL";
  const QImage picture = uitest::SaveViewPicture(*view, "video_window_camera");
  EXPECT_GT(CountPixels(picture, IsRed), 10);
  EXPECT_GT(CountPixels(picture, IsGrey), 100);
  uitest::Screenshot(*dialog, "video_settings_with_line");
  m_app->CloseVideoSetup();
  EndSensorAndWaitForClose();
  m_app->Uninstall();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
